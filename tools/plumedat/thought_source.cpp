#include "tools/plumedat/thought_source.h"

#include <cstdint>
#include <cstdio>

#include "platform/cp437.h"

namespace plume {
namespace {

struct SourceLine {
    int number;
    std::string_view text;
};

// Splits at LF, dropping the CR of a CR LF line end.
std::vector<SourceLine> split_lines(std::string_view bytes) {
    std::vector<SourceLine> lines;
    int number = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) {
            end = bytes.size();
        }
        std::string_view text = bytes.substr(start, end - start);
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
        }
        lines.push_back({++number, text});
        start = end + 1;
    }
    return lines;
}

bool is_blank(std::string_view text) {
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

std::string_view trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

constexpr char kEndOfFile = 26;

std::string describe(char32_t code_point) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(code_point));
    return buffer;
}

// A character that a terminal would act on or that reorders or breaks the
// line it stands in: a C1 control, a bidirectional control, a line or
// paragraph separator, an invisible format character. A report names it
// by its number alone, so that the line on the terminal stays as written.
bool acts_on_a_terminal(char32_t code_point) {
    return (code_point >= 0x80 && code_point <= 0x9F) || (code_point >= 0x200B && code_point <= 0x200F) ||
           (code_point >= 0x2028 && code_point <= 0x202E) || (code_point >= 0x2060 && code_point <= 0x2069) ||
           code_point == 0xFEFF || (code_point >= 0xFFF9 && code_point <= 0xFFFB);
}

// "U+20AC '€'", or "U+202E" alone for a character a terminal would act on.
std::string quoted(char32_t code_point) {
    if (acts_on_a_terminal(code_point)) {
        return describe(code_point);
    }
    std::string character;
    append_utf8(character, code_point);
    return describe(code_point) + " '" + character + "'";
}

// Translates one line to code page 437; every character that cannot be
// held is reported, with its column counted in characters.
std::string translate_line(SourceLine line, bool utf8, std::vector<SourceProblem>& problems) {
    std::string out;
    int column = 0;
    std::size_t position = 0;
    while (position < line.text.size()) {
        ++column;
        if (!utf8) {
            const auto byte = static_cast<std::uint8_t>(line.text[position++]);
            if (is_control_byte(byte)) {
                problems.push_back({line.number, column, "control character " + describe(byte) + " in a thought"});
            }
            out.push_back(static_cast<char>(byte));
            continue;
        }
        char32_t code_point = 0;
        if (!decode_utf8(line.text, position, code_point)) {
            problems.push_back({line.number, column, "not valid UTF-8 (use --cp437 for code page 437 text)"});
            continue;
        }
        std::uint8_t byte = 0;
        if (!cp437_from_unicode(code_point, byte)) {
            problems.push_back({line.number, column, quoted(code_point) + " is not in code page 437"});
        } else if (is_control_byte(byte)) {
            problems.push_back({line.number, column, "control character " + describe(code_point) + " in a thought"});
        } else {
            out.push_back(static_cast<char>(byte));
        }
    }
    if (static_cast<std::size_t>(column) > kMaxThoughtLength) {
        problems.push_back(
            {line.number, 0, std::to_string(column) + " characters, at most " + std::to_string(kMaxThoughtLength)});
    }
    return out;
}

void parse_lines(const std::vector<SourceLine>& lines, bool utf8, ParsedSource& parsed) {
    for (const SourceLine& line : lines) {
        if (is_blank(line.text)) {
            continue;
        }
        std::string thought = translate_line(line, utf8, parsed.problems);
        parsed.thoughts.push_back(std::move(thought));
    }
}

void add_fortune_entry(const std::vector<std::string_view>& entry_lines, int first_line, ParsedSource& parsed) {
    std::string joined;
    for (std::string_view text : entry_lines) {
        const std::string_view part = trim(text);
        if (part.empty()) {
            continue;
        }
        if (!joined.empty()) {
            joined.push_back(' ');
        }
        joined.append(part);
    }
    if (joined.empty()) {
        return;
    }
    for (char& ch : joined) {
        ch = ch == '\t' ? ' ' : ch;
    }
    std::vector<SourceProblem> problems;
    std::string thought = translate_line(SourceLine{first_line, joined}, true, problems);
    if (!problems.empty()) {
        ++parsed.skipped;
        return;
    }
    parsed.thoughts.push_back(std::move(thought));
}

void parse_fortunes(const std::vector<SourceLine>& lines, ParsedSource& parsed) {
    std::vector<std::string_view> entry;
    int first_line = 1;
    for (const SourceLine& line : lines) {
        if (line.text == "%") {
            add_fortune_entry(entry, first_line, parsed);
            entry.clear();
            first_line = line.number + 1;
        } else {
            entry.push_back(line.text);
        }
    }
    add_fortune_entry(entry, first_line, parsed);
}

}  // namespace

ParsedSource parse_thought_source(std::string_view bytes, SourceFormat format, std::optional<std::size_t> limit) {
    ParsedSource parsed;
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (format != SourceFormat::Cp437 && bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        bytes.remove_prefix(kByteOrderMark.size());
    }
    if (format != SourceFormat::Utf8) {
        bytes = bytes.substr(0, bytes.find(kEndOfFile));
    }
    const std::vector<SourceLine> lines = split_lines(bytes);
    if (format == SourceFormat::Fortune) {
        parse_fortunes(lines, parsed);
    } else {
        parse_lines(lines, format == SourceFormat::Utf8, parsed);
    }
    if (limit && parsed.thoughts.size() > *limit) {
        parsed.left_out = static_cast<int>(parsed.thoughts.size() - *limit);
        parsed.thoughts.resize(*limit);
    }
    if (parsed.thoughts.size() > kMaxThoughts) {
        parsed.problems.push_back({0, 0,
                                   std::to_string(parsed.thoughts.size()) + " thoughts, a database holds at most " +
                                       std::to_string(kMaxThoughts) + " (--limit " + std::to_string(kMaxThoughts) +
                                       " keeps the first of them)"});
    } else if (parsed.thoughts.empty() && parsed.problems.empty()) {
        parsed.problems.push_back({0, 0, "no thoughts to write"});
    }
    return parsed;
}

}  // namespace plume
