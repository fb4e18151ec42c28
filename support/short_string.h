// Length-prefixed text of at most Capacity characters (code page 437 bytes):
// one length byte, then the characters. Assigning a longer text keeps its
// first Capacity characters. The stored form is exactly those 1 + Capacity
// bytes, so a record of that shape can be read straight into one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace plume {

template <std::size_t Capacity = 255>
struct ShortString {
    static_assert(Capacity >= 1 && Capacity <= 255, "the length is one byte");
    static constexpr std::size_t capacity = Capacity;

    std::uint8_t length = 0;
    char characters[Capacity] = {};

    constexpr ShortString() = default;
    ShortString(std::string_view text) { assign(text); }  // NOLINT: cutting conversion is the point
    template <std::size_t Other>
    explicit ShortString(const ShortString<Other>& other) {
        assign(other.view());
    }

    void assign(std::string_view text) {
        length = static_cast<std::uint8_t>(std::min(text.size(), Capacity));
        std::memcpy(characters, text.data(), length);
    }
    void append(std::string_view text) {
        const std::size_t room = Capacity - length;
        const std::size_t count = std::min(text.size(), room);
        std::memcpy(characters + length, text.data(), count);
        length = static_cast<std::uint8_t>(length + count);
    }
    void push_back(char ch) { append(std::string_view(&ch, 1)); }

    std::string_view view() const { return std::string_view(characters, length); }
    std::string to_string() const { return std::string(view()); }
    std::size_t size() const { return length; }
    bool empty() const { return length == 0; }
    char operator[](std::size_t index) const { return characters[index]; }

    friend bool operator==(const ShortString& a, std::string_view b) { return a.view() == b; }
    template <std::size_t Other>
    friend bool operator==(const ShortString& a, const ShortString<Other>& b) {
        return a.view() == b.view();
    }
};

using Text = ShortString<255>;

}  // namespace plume
