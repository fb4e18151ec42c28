#include "support/text_helpers.h"

namespace plume {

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
