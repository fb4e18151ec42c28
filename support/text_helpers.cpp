#include "support/text_helpers.h"

#include "platform/cp437.h"

namespace plume {
namespace {

constexpr std::uint8_t kFirstC1Control = 0x80;
constexpr std::uint8_t kLastC1Control = 0x9F;

// A control byte, or one that an 8-bit terminal takes as a C1 control (0x9B
// is CSI there): shown escaped in a message. A file name may hold such a
// byte as part of a UTF-8 character, so only is_control_byte refuses one.
bool is_terminal_control(std::uint8_t byte) {
    return is_control_byte(byte) || (byte >= kFirstC1Control && byte <= kLastC1Control);
}

}  // namespace

std::string printable(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    for (char ch : name) {
        const auto byte = static_cast<std::uint8_t>(ch);
        if (is_terminal_control(byte)) {
            shown += "\\x";
            shown.push_back(kHex[byte >> 4]);
            shown.push_back(kHex[byte & 15]);
        } else {
            shown.push_back(ch);
        }
    }
    return shown;
}

Text trim_leading_blanks(const Text& text) {
    std::string_view rest = text.view();
    while (!rest.empty() && rest.front() == ' ') {
        rest.remove_prefix(1);
    }
    return Text(rest);
}

Text trim_trailing_blanks(const Text& text) {
    std::string_view rest = text.view();
    while (!rest.empty() && rest.back() == ' ') {
        rest.remove_suffix(1);
    }
    return Text(rest);
}

Text upper_case_copy(const Text& text) {
    Text result = text;
    for (std::size_t i = 0; i < result.size(); ++i) {
        char& ch = result.characters[i];
        if (ch >= 'a' && ch <= 'z') {
            ch = static_cast<char>(ch - 32);
        }
    }
    return result;
}

Text pad_to_width(const Text& text, std::uint8_t width, char fill) {
    Text result(text.view().substr(0, width));
    while (result.size() < width) {
        result.push_back(fill);
    }
    return result;
}

}  // namespace plume
