/*
 * Joins a 0 and the scan code after it into one extended key.
 */
#include "ui/ui.h"

namespace plume {

Key read_key(Keyboard& keyboard) {
    const std::uint8_t code = keyboard.read_code();
    if (code == 0) {
        return Key{keyboard.read_code(), true};
    }
    return Key{code, false};
}

}  // namespace plume
