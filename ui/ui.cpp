#include "ui/ui.h"

namespace plume {

Key read_key(Keyboard& keyboard) {
    const std::uint8_t code = keyboard.read_key();
    if (code == 0) {
        return Key{keyboard.read_key(), true};
    }
    return Key{code, false};
}

}  // namespace plume
