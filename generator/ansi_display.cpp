#include "generator/ansi_display.h"

#include <array>
#include <string>

#include "generator/bbs_codes.h"
#include "platform/text_file.h"
#include "support/text_helpers.h"

namespace plume {
namespace {

constexpr std::array<ColorLayout, 4> kRandomLayouts = {ColorLayout::Blue, ColorLayout::White, ColorLayout::Blue,
                                                       ColorLayout::Red};

std::string field_text(TemplateField field, const ThoughtRecord& thought, std::string_view version) {
    switch (field) {
        case TemplateField::Version:
            return std::string(version);
        case TemplateField::Thought:
            return pad_to_width(Text(thought.view()), kThoughtFieldWidth, ' ').to_string();
        case TemplateField::None:
            break;
    }
    return {};
}

bool write_picture(OutputFile& file, ColorLayout layout, const ThoughtRecord& thought, std::string_view version,
                   int& error) {
    std::string line;
    for (const TemplateLine& entry : layout_template(layout)) {
        line.assign(entry.before);
        line += field_text(entry.field, thought, version);
        line += entry.after;
        if (!write_text_line(file, line, error)) {
            return false;
        }
    }
    return write_text_line(file, " ", error);
}

}  // namespace

std::optional<ColorLayout> resolve_color_scheme(ColorScheme scheme, RandomGenerator& random) {
    switch (scheme) {
        case ColorScheme::White:
            return ColorLayout::White;
        case ColorScheme::Blue:
            return ColorLayout::Blue;
        case ColorScheme::Red:
            return ColorLayout::Red;
        case ColorScheme::Purple:
            return ColorLayout::Purple;
        case ColorScheme::Random:
            return kRandomLayouts[random_below(random, kRandomLayouts.size())];
        case ColorScheme::None:
            break;
    }
    return std::nullopt;
}

bool write_ansi_display(OutputFile& file, const GeneratorConfig& config, const ThoughtRecord& thought,
                        std::string_view version, RandomGenerator& random, Console& console, int& error) {
    const BbsType type = bbs_type_from_code(config.bbs_code);
    if (!write_text_line(file, " ", error) || !write_bbs_start_code(file, type, error)) {
        return false;
    }
    const std::optional<ColorLayout> layout = resolve_color_scheme(color_scheme_from_code(config.color_code), random);
    if (layout && !write_picture(file, *layout, thought, version, error)) {
        return false;
    }
    if (!write_bbs_end_code(file, type, error)) {
        return false;
    }
    show_bbs_status_line(console, type);
    return file.commit(error);
}

}  // namespace plume
