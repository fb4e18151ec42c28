// The key decoder: any characters with silences between them. No key is a
// plain 0 (that would read as the start of an extended key), every
// extended key has a scan code, and silence always closes a sequence.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plume::KeyDecoder decoder;
    std::vector<plume::DecodedKey> keys;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF) {
            plume::feed_silence(decoder, keys);
        } else if (data[i] >= 0xF0 && i + 1 < size) {
            // A character beyond ASCII, from the next byte.
            plume::feed_character(decoder, 0x80 + static_cast<char32_t>(data[++i]) * 0x40, keys);
        } else {
            plume::feed_character(decoder, data[i], keys);
        }
    }
    plume::feed_silence(decoder, keys);
    if (plume::is_in_sequence(decoder)) {
        std::abort();
    }
    for (const plume::DecodedKey& key : keys) {
        if (key.code == 0) {
            std::abort();
        }
    }
    return 0;
}
