#include "tools/plumeview/png_render.h"

#include <sys/mman.h>
#include <unistd.h>

#include <ansilove.h>

#include "tools/plumeview/display_view.h"

namespace plume {
namespace {

constexpr std::int16_t kColumns = 80;
constexpr std::uint8_t kGlyphBits = 8;  // 8 pixels a column, as the PC font is drawn

// libansilove reads a file: the screen goes to one in memory, which no
// other program can see and nothing has to remove.
bool load_screen(ansilove_ctx& context, const std::string& bytes, std::string& problem) {
    const int fd = ::memfd_create("plumeview", MFD_CLOEXEC);
    if (fd < 0) {
        problem = "cannot make a file in memory";
        return false;
    }
    bool loaded = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    loaded = loaded && ansilove_loadfile(&context, path.c_str()) == 0;
    ::close(fd);
    if (!loaded) {
        problem = "cannot hand the screen to libansilove";
    }
    return loaded;
}

}  // namespace

bool render_png(const TextScreen& screen, std::string& png, std::string& problem) {
    ansilove_ctx context{};
    ansilove_options options{};
    if (ansilove_init(&context, &options) != 0) {
        problem = "libansilove did not start";
        return false;
    }
    options.columns = kColumns;
    options.font = ANSILOVE_FONT_CP437;
    options.bits = kGlyphBits;
    bool rendered = load_screen(context, screen_for_pc(screen), problem);
    if (rendered && ansilove_ansi(&context, &options) != 0) {
        problem = std::string("libansilove: ") + ansilove_error(&context);
        rendered = false;
    }
    if (rendered) {
        png.assign(reinterpret_cast<const char*>(context.png.buffer), static_cast<std::size_t>(context.png.length));
    }
    ansilove_clean(&context);
    return rendered;
}

}  // namespace plume
