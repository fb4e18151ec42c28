/*
 * Builds the ANSI display as a string in memory and leaves opening and writing the file to the
 * caller. A scheme is first resolved to a layout, then the layout's template lines are joined with
 * the version and the thought between the package's codes. Resolve once per display, since a
 * second call for Random draws again and may give another layout.
 */
#include "generator/ansi_display.h"

#include <array>
#include <string>

#include "generator/bbs_codes.h"
#include "platform/text_file.h"
#include "support/text_helpers.h"

namespace plume {
namespace {

// Indexed by the number drawn: Blue stands at 0 and 2 and so takes two of the four values, while
// Purple is not among them.
constexpr std::array<ColorLayout, 4> kRandomLayouts = {ColorLayout::Blue, ColorLayout::White, ColorLayout::Blue,
                                                       ColorLayout::Red};

std::string field_text(TemplateField field, const ThoughtRecord& thought, std::string_view version) {
    switch (field) {
        case TemplateField::Version:
            return std::string(version);
        case TemplateField::Thought:
            // Blanks fill the rest of the field, so what follows it on the row keeps its column: a
            // thought of 20 characters gets 49 of them.
            return pad_to_width(Text(thought.view()), kThoughtFieldWidth, ' ').to_string();
        case TemplateField::None:
            break;
    }
    return {};
}

void append_picture(std::string& bytes, ColorLayout layout, const ThoughtRecord& thought, std::string_view version) {
    std::string line;
    for (const TemplateLine& entry : layout_template(layout)) {
        line.assign(entry.before);
        line += field_text(entry.field, thought, version);
        line += entry.after;
        append_text_line(bytes, line);
    }
    append_text_line(bytes, " ");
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

std::string ansi_display_bytes(BbsType type, std::optional<ColorLayout> layout, const ThoughtRecord& thought,
                               std::string_view version) {
    std::string bytes;
    append_text_line(bytes, " ");
    append_bbs_start_code(bytes, type);
    // ColorScheme::None arrives as an empty layout; the picture is then left out together with the
    // blank line that append_picture puts after it.
    if (layout) {
        append_picture(bytes, *layout, thought, version);
    }
    append_bbs_end_code(bytes, type);
    return bytes;
}

}  // namespace plume
