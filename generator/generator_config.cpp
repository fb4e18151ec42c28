/*
 * Reads the generator's four values and turns codes into enumerators. The values are kept as text;
 * the two conversions are separate calls that need no file and give None for a code their tables
 * lack.
 */
#include "generator/generator_config.h"

#include <array>
#include <string>

#include "generator/bbs_codes.h"
#include "platform/text_file.h"
#include "support/text_helpers.h"

namespace plume {
namespace {

// The generator reads one line past the four it uses; it means nothing.
constexpr int kLinesRead = 5;

struct ColorSchemeCode {
    std::string_view code;
    ColorScheme scheme;
};

constexpr std::array<ColorSchemeCode, 5> kColorSchemeCodes = {{
    {"1", ColorScheme::White},
    {"2", ColorScheme::Blue},
    {"3", ColorScheme::Red},
    {"4", ColorScheme::Purple},
    {"5", ColorScheme::Random},
}};

}  // namespace

bool read_generator_config(InputFile& file, GeneratorConfig& config, int& error) {
    TextLineReader reader = make_text_line_reader(file);
    // Collected apart from config, so a failed read leaves the caller's record as it was.
    std::array<Text, kLinesRead> values;
    std::string line;
    for (Text& value : values) {
        if (!read_text_line(reader, line, error)) {
            return false;
        }
        // Only the ends are cut: " 5 " becomes "5", while a name keeps the blanks inside it.
        value = trim_leading_blanks(trim_trailing_blanks(Text(line)));
    }
    config = GeneratorConfig{values[0], values[1], values[2], values[3]};
    return true;
}

BbsType bbs_type_from_code(const Text& code) {
    // Only the value from the file is upper-cased, so a dialect's code has to be stored in upper
    // case to match.
    const Text upper = upper_case_copy(code);
    for (const BbsDialect& dialect : bbs_dialects()) {
        // A dialect without a code cannot be selected, and an empty value therefore ends up as
        // None.
        if (!dialect.config_code.empty() && upper == dialect.config_code) {
            return dialect.type;
        }
    }
    return BbsType::None;
}

ColorScheme color_scheme_from_code(const Text& code) {
    for (const ColorSchemeCode& entry : kColorSchemeCodes) {
        if (code == entry.code) {
            return entry.scheme;
        }
    }
    return ColorScheme::None;
}

}  // namespace plume
