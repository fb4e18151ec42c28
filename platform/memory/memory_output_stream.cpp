/*
 * Appends the bytes of a write to a string and, where a screen is attached, draws them through one
 * interpreter kept from write to write.
 */
#include "platform/memory/memory_output_stream.h"

namespace plume {

bool MemoryOutputStream::write(std::string_view bytes, int& error) {
    // 0 stands for no failure, so fail_writes(0) lets writes through again.
    if (failure_ != 0) {
        error = failure_;
        return false;
    }
    bytes_.append(bytes);
    if (screen_ != nullptr) {
        feed_ansi(*screen_, interpreter_, bytes);
    }
    return true;
}

}  // namespace plume
