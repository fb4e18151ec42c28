// The four pictures of the ANSI display, as template lines.
//
// Each picture is drawn with absolute positions row by row; a row that
// goes on in the next file line breaks with "\e[40m\e[s" and goes on with
// "\e[u", so the CR LF between them moves nothing and is always sent on a
// black background. Each line may carry one field: the 4-character version
// text or the 69-column thought, put between `before` and `after`.
#pragma once

#include <span>
#include <string_view>

namespace plume {

enum class ColorLayout { White, Blue, Red, Purple };

enum class TemplateField { None, Version, Thought };

struct TemplateLine {
    constexpr TemplateLine(std::string_view text) : before(text) {}  // NOLINT: plain line
    constexpr TemplateLine(std::string_view text_before, TemplateField put_in, std::string_view text_after)
        : before(text_before), field(put_in), after(text_after) {}

    std::string_view before;
    TemplateField field = TemplateField::None;
    std::string_view after;
};

inline constexpr std::size_t kThoughtFieldWidth = 69;

std::span<const TemplateLine> layout_template(ColorLayout layout);

}  // namespace plume
