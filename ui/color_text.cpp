/*
 * Recognises five-character colour codes inside texts and applies them to the screen, and converts
 * between texts and 32-bit numbers. color_code_at is the single test of what a code is: measuring,
 * fitting and writing all step through a text with it, so they agree on which characters take a
 * column. A "%" that starts no complete code counts as an ordinary character throughout. Number
 * parsing runs convert_whole over the text and, where that stops at a bad character, once more
 * over the part before it.
 */
#include "ui/color_text.h"

#include <string>

#include "platform/pc_colors.h"

namespace plume {
namespace {

bool is_digit(char ch) {
    return ch >= '0' && ch <= '9';
}

// Gives -1 for a character that is no hexadecimal digit; convert_whole takes a negative digit as
// the place to stop.
int hex_value(char ch) {
    if (is_digit(ch)) {
        return ch - '0';
    }
    if (ch >= 'a' && ch <= 'f') {
        return ch - 'a' + 10;
    }
    if (ch >= 'A' && ch <= 'F') {
        return ch - 'A' + 10;
    }
    return -1;
}

// The standard conversion of a whole text. On failure `bad` is the 0-based
// index of the first character that does not fit.
bool convert_whole(std::string_view text, std::int64_t& value, std::size_t& bad) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The "$" is looked for after the sign, so "-$10" gives -16.
    const bool hexadecimal = i < text.size() && text[i] == '$';
    if (hexadecimal) {
        ++i;
    }
    const std::size_t first_digit = i;
    std::int64_t number = 0;
    for (; i < text.size(); ++i) {
        const int digit = hexadecimal ? hex_value(text[i]) : (is_digit(text[i]) ? text[i] - '0' : -1);
        if (digit < 0) {
            bad = i;
            return false;
        }
        // Past the 32-bit range the value wraps as a 32-bit register would.
        number = static_cast<std::int64_t>(static_cast<std::uint32_t>(number * (hexadecimal ? 16 : 10) + digit));
    }
    // A text with no digit after the blanks, sign and "$" fails here, with `bad` at its end; for
    // an empty text that is 0.
    if (i == first_digit) {
        bad = i;
        return false;
    }
    // The number lies within 0 to 4294967295 here, so negating it in 64 bits cannot overflow.
    value = negative ? -number : number;
    return true;
}

}  // namespace

std::optional<ColorCode> color_code_at(std::string_view text, std::size_t index) {
    if (index + kColorCodeLength > text.size()) {
        return std::nullopt;
    }
    const std::string_view s = text.substr(index, kColorCodeLength);
    if (s[0] != '%' || s[4] != '%' || !is_digit(s[1]) || !is_digit(s[2]) || !is_digit(s[3])) {
        return std::nullopt;
    }
    return ColorCode{(s[1] - '0') * 10 + (s[2] - '0'), s[3] - '0'};
}

std::uint8_t color_code_attribute(ColorCode code) {
    constexpr int kBlinkOffset = pc::kColorCount;  // 16 to 31: 0 to 15 blinking
    const int background = code.background < pc::kBackgroundCount ? code.background : pc::kBlack;
    int foreground = code.foreground;
    // Foreground 20, for example, becomes colour 4 with the blink bit.
    bool blink = false;
    if (foreground >= kBlinkOffset && foreground < kBlinkOffset + pc::kColorCount) {
        foreground -= kBlinkOffset;
        blink = true;
    } else if (foreground >= kBlinkOffset + pc::kColorCount) {
        foreground = pc::kLightGrey;
    }
    return pc::attribute_of(foreground, background, blink);
}

std::size_t visible_length(std::string_view text) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (color_code_at(text, i)) {
            i += kColorCodeLength;
        } else {
            ++length;
            ++i;
        }
    }
    return length;
}

Text fit_visible_width(const Text& text, std::size_t width) {
    Text result = text;
    while (visible_length(result.view()) < width && result.size() < Text::capacity) {
        result.push_back(' ');
    }
    // Only a text that is too wide loses its trailing codes: at width 2, "ab%140%" comes back
    // whole, while "ab%140%c" becomes "ab".
    if (visible_length(result.view()) <= width) {
        return result;
    }
    const std::string_view source = result.view();
    Text cut;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < source.size() && kept < width;) {
        if (color_code_at(source, i)) {
            cut.append(source.substr(i, kColorCodeLength));
            i += kColorCodeLength;
        } else {
            cut.push_back(source[i++]);
            ++kept;
        }
    }
    return cut;
}

void write_color_coded(TextScreen& screen, std::string_view text) {
    std::string_view rest = text;
    std::size_t percent = rest.find('%');
    while (!rest.empty() && percent != std::string_view::npos) {
        if (const std::optional<ColorCode> code = color_code_at(rest, percent)) {
            write_text(screen, rest.substr(0, percent));
            screen.attribute = color_code_attribute(*code);
            rest.remove_prefix(percent + kColorCodeLength);
        } else {
            // The "%" is written along with the text before it, so the next search starts behind
            // it. In "%%140%" the first "%" is shown and the second one starts the code.
            write_text(screen, rest.substr(0, percent + 1));
            rest.remove_prefix(percent + 1);
        }
        percent = rest.find('%');
    }
    write_text(screen, rest);
}

std::int32_t text_to_int(std::string_view text) {
    std::int64_t value = 0;
    std::size_t bad = 0;
    if (convert_whole(text, value, bad)) {
        return static_cast<std::int32_t>(value);
    }
    // For "12ab" the first pass stops with `bad` at 2 and the second converts "12". For "-x" the
    // second pass sees only "-", fails too, and the result is 0.
    if (bad == 0 || !convert_whole(text.substr(0, bad), value, bad)) {
        return 0;
    }
    return static_cast<std::int32_t>(value);
}

Text int_to_text(std::int32_t number) {
    return Text(std::to_string(number));
}

}  // namespace plume
