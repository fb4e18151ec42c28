#include "platform/key_decoder.h"

#include <array>
#include <cwchar>
#include <optional>
#include <string_view>

#include "platform/cp437.h"
#include "platform/keyboard.h"

namespace plume {
namespace {

constexpr char32_t kEscape = 27;

constexpr DecodedKey extended(std::uint8_t scan_code) {
    return DecodedKey{.extended = true, .code = scan_code};
}
constexpr DecodedKey plain(std::uint8_t code) {
    return DecodedKey{.extended = false, .code = code};
}

struct SequenceKey {
    std::string_view sequence;  // after the Esc
    DecodedKey key;
};

// What terminals send in normal and application modes (xterm, tmux and
// screen, the Linux console, rxvt, VT220).
constexpr std::array<SequenceKey, 71> kSequences = {{
    {"[A", extended(scan::kUp)},
    {"[B", extended(scan::kDown)},
    {"[C", extended(scan::kRight)},
    {"[D", extended(scan::kLeft)},
    {"OA", extended(scan::kUp)},
    {"OB", extended(scan::kDown)},
    {"OC", extended(scan::kRight)},
    {"OD", extended(scan::kLeft)},
    {"[H", extended(scan::kHome)},
    {"[F", extended(scan::kEnd)},
    {"OH", extended(scan::kHome)},
    {"OF", extended(scan::kEnd)},
    {"[1~", extended(scan::kHome)},
    {"[4~", extended(scan::kEnd)},
    {"[7~", extended(scan::kHome)},
    {"[8~", extended(scan::kEnd)},
    {"[2~", extended(scan::kInsert)},
    {"[3~", extended(scan::kDelete)},
    {"[5~", extended(scan::kPageUp)},
    {"[6~", extended(scan::kPageDown)},
    {"OP", extended(scan::kF1)},
    {"OQ", extended(scan::kF2)},
    {"OR", extended(scan::kF3)},
    {"OS", extended(scan::kF4)},
    {"[11~", extended(scan::kF1)},
    {"[12~", extended(scan::kF2)},
    {"[13~", extended(scan::kF3)},
    {"[14~", extended(scan::kF4)},
    {"[15~", extended(scan::kF5)},
    {"[17~", extended(scan::kF6)},
    {"[18~", extended(scan::kF7)},
    {"[19~", extended(scan::kF8)},
    {"[20~", extended(scan::kF9)},
    {"[21~", extended(scan::kF10)},
    {"[23~", extended(scan::kF11)},
    {"[24~", extended(scan::kF12)},
    {"[[A", extended(scan::kF1)},
    {"[[B", extended(scan::kF2)},
    {"[[C", extended(scan::kF3)},
    {"[[D", extended(scan::kF4)},
    {"[[E", extended(scan::kF5)},
    {"[1;5D", extended(scan::kCtrlLeft)},
    {"[1;5C", extended(scan::kCtrlRight)},
    {"[1;5F", extended(scan::kCtrlEnd)},
    {"[4;5~", extended(scan::kCtrlEnd)},
    {"[8^", extended(scan::kCtrlEnd)},
    {"Od", extended(scan::kCtrlLeft)},
    {"Oc", extended(scan::kCtrlRight)},
    {"[5D", extended(scan::kCtrlLeft)},
    {"[5C", extended(scan::kCtrlRight)},
    {"OM", plain(kKeyEnter)},
    {"Oj", plain('*')},
    {"Ok", plain('+')},
    {"Ol", plain(',')},
    {"Om", plain('-')},
    {"On", plain('.')},
    {"Oo", plain('/')},
    {"Op", plain('0')},
    {"Oq", plain('1')},
    {"Or", plain('2')},
    {"Os", plain('3')},
    {"Ot", plain('4')},
    {"Ou", plain('5')},
    {"Ov", plain('6')},
    {"Ow", plain('7')},
    {"Ox", plain('8')},
    {"Oy", plain('9')},
    {"OX", plain('=')},
    {"[E", plain('5')},
    {"OE", plain('5')},
    {"[G", plain('5')},  // the Linux console's keypad centre
}};

std::optional<DecodedKey> typed_key(char32_t character) {
    if (character == '\r' || character == '\n') {
        return plain(kKeyEnter);
    }
    if (character == 127 || character == 8) {
        return plain(kKeyBackspace);  // most terminals send DEL for Backspace
    }
    if (character >= 1 && character <= 27) {
        return plain(static_cast<std::uint8_t>(character));  // Ctrl-A to Ctrl-Z, Esc
    }
    std::uint8_t byte = 0;
    if (character < 32 || !cp437_from_unicode(character, byte)) {
        return std::nullopt;
    }
    return plain(byte);
}

bool is_final_byte(char32_t character) {
    return character >= 0x40 && character <= 0x7E;
}

// True once the sequence after the Esc is whole: "[" parameters and a final
// byte (or "[[" and one more, as the Linux console sends F1 to F5), "O" and
// one byte, one byte of Alt with a key, or another Esc and one of these.
bool is_complete(std::string_view after_escape) {
    if (after_escape.empty()) {
        return false;
    }
    const char first = after_escape[0];
    if (first == '\x1b') {
        return is_complete(after_escape.substr(1));  // Alt with a key that is a sequence itself
    }
    if (first == '[') {
        if (after_escape.size() >= 2 && after_escape[1] == '[') {
            return after_escape.size() == 3;
        }
        return after_escape.size() >= 2 && is_final_byte(static_cast<unsigned char>(after_escape.back()));
    }
    if (first == 'O') {
        return after_escape.size() == 2;
    }
    return true;
}

void clear_sequence(KeyDecoder& decoder) {
    decoder.sequence.clear();
    decoder.overlong = false;
}

void finish_sequence(KeyDecoder& decoder, std::vector<DecodedKey>& keys) {
    const std::string_view after_escape = std::string_view(decoder.sequence).substr(1);
    for (const SequenceKey& entry : kSequences) {
        if (!decoder.overlong && entry.sequence == after_escape) {
            keys.push_back(entry.key);
            break;
        }
    }
    clear_sequence(decoder);  // known or not, the whole sequence is taken
}

// Esc, or Esc Esc (which Alt with a sequence key starts): Escs that no
// sequence has followed yet.
bool holds_only_escapes(const KeyDecoder& decoder) {
    return !decoder.sequence.empty() && decoder.sequence.size() <= 2 &&
           decoder.sequence.find_first_not_of('\x1b') == std::string::npos;
}

void drop_unfinished_character(KeyDecoder& decoder) {
    decoder.character_state = std::mbstate_t{};
    decoder.in_character = false;
}

}  // namespace

void feed_byte(KeyDecoder& decoder, std::uint8_t byte, std::vector<DecodedKey>& keys) {
    constexpr std::uint8_t kFirstBeyondAscii = 0x80;
    if (byte < kFirstBeyondAscii) {
        drop_unfinished_character(decoder);  // a character cut short is no character
        feed_character(decoder, byte, keys);
        return;
    }
    const char in = static_cast<char>(byte);
    for (int attempt = 0; attempt < 2; ++attempt) {
        wchar_t character = 0;
        const std::size_t result = std::mbrtowc(&character, &in, 1, &decoder.character_state);
        if (result == static_cast<std::size_t>(-2)) {
            decoder.in_character = true;
            return;
        }
        if (result != static_cast<std::size_t>(-1)) {
            decoder.in_character = false;
            feed_character(decoder, static_cast<char32_t>(character), keys);
            return;
        }
        // Not in this encoding: dropped; a byte that broke a character
        // off may still start one of its own.
        const bool broke_one_off = decoder.in_character;
        drop_unfinished_character(decoder);
        if (!broke_one_off) {
            return;
        }
    }
}

void feed_character(KeyDecoder& decoder, char32_t character, std::vector<DecodedKey>& keys) {
    if (decoder.sequence.empty()) {
        if (character == kEscape) {
            decoder.sequence.push_back('\x1b');
        } else if (const std::optional<DecodedKey> key = typed_key(character)) {
            keys.push_back(*key);
        }
        return;
    }
    if (character == kEscape) {
        if (decoder.sequence == "\x1b\x1b") {
            keys.push_back(plain(kKeyEscape));  // a third Esc: the first started nothing
            return;
        }
        if (decoder.sequence != "\x1b") {
            clear_sequence(decoder);  // a sequence broken off by a new one: dropped
        }
        decoder.sequence.push_back('\x1b');
        return;
    }
    if (character > 0x7E || character < 0x20) {
        // Alt with a control key or a letter beyond ASCII: taken whole and
        // dropped.
        clear_sequence(decoder);
        return;
    }
    constexpr std::size_t kLongestSequence = 16;
    if (decoder.sequence.size() >= kLongestSequence) {
        // No terminal sends one this long: its start is kept only to find
        // its end, and then it is dropped whole.
        decoder.sequence.resize(2);
        decoder.overlong = true;
    }
    decoder.sequence.push_back(static_cast<char>(character));
    if (is_complete(std::string_view(decoder.sequence).substr(1))) {
        finish_sequence(decoder, keys);
    }
}

void feed_silence(KeyDecoder& decoder, std::vector<DecodedKey>& keys) {
    if (holds_only_escapes(decoder)) {
        keys.insert(keys.end(), decoder.sequence.size(), plain(kKeyEscape));
    }
    clear_sequence(decoder);  // a broken sequence is dropped whole
    drop_unfinished_character(decoder);
}

bool is_in_sequence(const KeyDecoder& decoder) {
    return !decoder.sequence.empty();
}

}  // namespace plume
