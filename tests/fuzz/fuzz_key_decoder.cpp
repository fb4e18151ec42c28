// The key decoder: any bytes, in UTF-8 or in the C locale, and any
// characters, with silences between them. No key is a plain 0 (that would
// read as the start of an extended key), every extended key has a scan
// code, and silence always closes a sequence and a character begun.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/key_decoder.h"

namespace {

// Two byte values stand for what is not a byte: silence, and a character
// decoded before it reached the decoder.
constexpr std::uint8_t kSilence = 0xFE;
constexpr std::uint8_t kCharacter = 0xFD;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    // The first byte picks the terminal's encoding.
    std::setlocale(LC_CTYPE, (data[0] & 1) != 0 ? "C" : "C.UTF-8");
    plume::KeyDecoder decoder;
    std::vector<plume::DecodedKey> keys;
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == kSilence) {
            plume::feed_silence(decoder, keys);
        } else if (data[i] == kCharacter && i + 2 < size) {
            // A character decoded already, from the next two bytes.
            plume::feed_character(decoder, static_cast<char32_t>(data[i + 1]) << 8 | data[i + 2], keys);
            i += 2;
        } else {
            plume::feed_byte(decoder, data[i], keys);
        }
    }
    plume::feed_silence(decoder, keys);
    if (plume::is_in_sequence(decoder) || decoder.in_character) {
        std::abort();
    }
    for (const plume::DecodedKey& key : keys) {
        if (key.code == 0) {
            std::abort();
        }
    }
    return 0;
}
