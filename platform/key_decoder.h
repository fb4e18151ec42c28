// Keys from the bytes a terminal sends, as the PC keyboard gives them: a
// typed character as its code page 437 byte, an extended key as 0 and its
// scan code. One table of escape sequences, decoded without a terminal.
//
// An Esc that more bytes follow within kSequenceGapMs starts a sequence:
// a known one is its key (keypad Enter is Enter, keypad digits and
// operators are their characters, as on the PC with Num Lock on); Alt with
// a key and every unknown sequence are taken whole and dropped, never
// typed as letters and never Esc. An Esc with silence after it is Esc, and
// so is each Esc that starts no sequence: Esc pressed twice, or held, is
// Esc each time.
//
// The bytes come in the encoding of the locale (UTF-8 or another): a byte
// that does not decode there is dropped, and the next key works.
#pragma once

#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

namespace plume {

// Bytes of one key arrive at most this far apart, also over a slow link;
// a lone Esc acts after this much silence.
inline constexpr int kSequenceGapMs = 100;

struct DecodedKey {
    bool extended = false;
    std::uint8_t code = 0;
    bool operator==(const DecodedKey&) const = default;
};

struct KeyDecoder {
    std::string sequence;   // an Esc and what followed it so far
    bool overlong = false;  // longer than any terminal sends: dropped at its end
    // A character of the locale's encoding begun and not yet ended.
    std::mbstate_t character_state{};
    bool in_character = false;
};

// A byte the terminal sent, decoded in the locale's encoding (LC_CTYPE);
// the keys it completes are appended to `keys`.
void feed_byte(KeyDecoder& decoder, std::uint8_t byte, std::vector<DecodedKey>& keys);
// A character the terminal sent, already decoded.
void feed_character(KeyDecoder& decoder, char32_t character, std::vector<DecodedKey>& keys);
// kSequenceGapMs passed without a byte: a lone Esc (or two) acts, and a
// sequence or a character left unfinished is dropped.
void feed_silence(KeyDecoder& decoder, std::vector<DecodedKey>& keys);
// True while a sequence is open: read the next character within
// kSequenceGapMs, else feed the silence.
bool is_in_sequence(const KeyDecoder& decoder);

}  // namespace plume
