/*
 * Tells colour from monochrome by the screen's video mode alone.
 */
#include "support/display_info.h"

namespace plume {

DisplayInfo detect_display(const TextScreen& screen) {
    return DisplayInfo{screen.video_mode != kVideoModeMonochrome};
}

void reset_mouse_driver() {}

}  // namespace plume
