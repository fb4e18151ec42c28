// A screen rendered to a PNG in the PC's 8x16 font, 80 columns wide, by
// libansilove.
#pragma once

#include <string>

#include "platform/text_screen.h"

// libansilove's own records (ansilove.h).
struct ansilove_ctx;
struct ansilove_options;

namespace plume {

// libansilove, opened only for a PNG: every other use of plumeview starts
// without its image libraries (gd, png, jpeg, tiff, fontconfig, freetype).
struct PngRenderer {
    void* library = nullptr;
    int (*init)(::ansilove_ctx*, ::ansilove_options*) = nullptr;
    int (*loadfile)(::ansilove_ctx*, const char*) = nullptr;
    char* (*error)(::ansilove_ctx*) = nullptr;
    int (*xbin)(::ansilove_ctx*, ::ansilove_options*) = nullptr;
    int (*clean)(::ansilove_ctx*) = nullptr;
};

// False with a reason naming the package where the library or one of its
// functions is missing.
bool open_png_renderer(PngRenderer& renderer, std::string& problem);
void close_png_renderer(PngRenderer& renderer);

// The PNG's bytes, or false with a reason; `error` is the errno where a
// write of the operating system failed (a file-size limit), else 0.
bool render_png(const PngRenderer& renderer, const TextScreen& screen, std::string& png, std::string& problem,
                int& error);

}  // namespace plume
