// Pictures of plumecfg for the README: the main screen and the
// configuration editor, drawn by the program on the memory backends and
// rendered as PNG in the PC font.
//   screen_images MENU.png EDITOR.png
#include <cstdio>
#include <map>
#include <string>

#include "platform/memory/memory_file_system.h"
#include "platform/memory/memory_keyboard.h"
#include "platform/memory/memory_speaker.h"
#include "platform/posix/posix_file_system.h"
#include "setup/setup_run.h"
#include "tools/plumeview/png_render.h"

namespace {

bool write_png(const plume::TextScreen& screen, const std::string& path) {
    std::string png;
    std::string problem;
    int error = 0;
    plume::PngRenderer renderer;
    const bool rendered =
        plume::open_png_renderer(renderer, problem) && plume::render_png(renderer, screen, png, problem, error);
    plume::close_png_renderer(renderer);
    if (!rendered) {
        std::fprintf(stderr, "screen_images: %s\n", problem.c_str());
        return false;
    }
    plume::PosixFileSystem files(plume::NameMatching::Exact);
    auto file = files.create_output(path, error);
    if (!file || !file->write(png, error) || !file->commit(error)) {
        std::fprintf(stderr, "screen_images: %s: %s\n", path.c_str(), plume::error_text(error).c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: screen_images MENU.png EDITOR.png\n");
        return 64;
    }
    plume::TextScreen screen;
    plume::MemoryKeyboard keyboard;
    plume::MemorySpeaker speaker;
    plume::MemoryFileSystem files;
    files.add_file("PLUME.CFG", "/HOME/BBS/TEXT/PLUME.ANS\r\n/HOME/BBS/TEXT/PLUME.ASC\r\nPCB\r\n5\r\n");
    plume::Ui ui{screen, keyboard, speaker, {}, {}};
    std::map<int, plume::TextScreen> seen;
    keyboard.on_key([&](int keys) { seen[keys] = screen; });
    keyboard.press(plume::kKeyEnter);   // 0: the main menu; into the editor
    keyboard.press(plume::kKeyEscape);  // 1: the editor; out of it
    keyboard.press(plume::kKeyEscape);  // 2: the main menu; the end
    plume::run_setup(ui, files);
    return write_png(seen.at(0), argv[1]) && write_png(seen.at(1), argv[2]) ? 0 : 1;
}
