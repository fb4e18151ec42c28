#include "tools/plumeview/png_render.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <ansilove.h>

#include <cerrno>
#include <string>
#include <type_traits>

#include "platform/file_system.h"

#include "platform/pc_colors.h"
#include "tools/plumeview/pc_palette.h"

namespace plume {
namespace {

// The library's soname and its Debian package, as the build names them
// (the package's Depends holds the same name).
constexpr const char* kAnsiloveLibrary = PLUME_ANSILOVE_SONAME;
constexpr const char* kAnsilovePackage = PLUME_ANSILOVE_PACKAGE;

// The screen goes to libansilove as an XBin picture: every cell's byte and
// attribute as they are, and the palette in its header, so that the PNG
// has the colours of the one palette. Layout of the header:
// "XBIN" 0x1A, width and height (16-bit, little end first), the font's
// height, the flags; then the palette, 16 times red, green and blue of 6
// bits; then a character and an attribute for each cell.
constexpr std::string_view kXbinId = "XBIN\x1A";
constexpr std::uint8_t kXbinFontHeight = 16;
constexpr std::uint8_t kXbinHasPalette = 0x01;
constexpr int kXbinColorShift = 2;  // 8 bits a colour to the format's 6

void append_16_bits(std::string& out, int value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

std::string xbin_of(const TextScreen& screen) {
    std::string out(kXbinId);
    append_16_bits(out, kScreenColumns);
    append_16_bits(out, kScreenRows);
    out.push_back(static_cast<char>(kXbinFontHeight));
    out.push_back(static_cast<char>(kXbinHasPalette));
    for (const Rgb& color : kPcPalette) {
        for (std::uint8_t part : {color.red, color.green, color.blue}) {
            out.push_back(static_cast<char>(part >> kXbinColorShift));
        }
    }
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            const Cell cell = read_cell(screen, column, row);
            out.push_back(static_cast<char>(cell.character));
            // A still picture does not blink.
            out.push_back(static_cast<char>(cell.attribute & ~pc::kBlinkBit));
        }
    }
    return out;
}

// libansilove reads a file: the picture goes to one in memory, which no
// other program can see and nothing has to remove.
bool load_picture(const PngRenderer& renderer, ansilove_ctx& context, const std::string& bytes, std::string& problem,
                  int& error) {
    const int fd = ::memfd_create("plumeview", MFD_CLOEXEC);
    if (fd < 0) {
        error = errno;
        problem = "cannot make a file in memory: " + error_text(error);
        return false;
    }
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    bool loaded = written == static_cast<ssize_t>(bytes.size());
    if (!loaded) {
        // A file in memory counts against the file-size limit too.
        error = written < 0 ? errno : EFBIG;
        problem = "cannot write the picture to memory: " + error_text(error);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (loaded && renderer.loadfile(&context, path.c_str()) != 0) {
        problem = std::string("libansilove: ") + renderer.error(&context);
        loaded = false;
    }
    ::close(fd);
    return loaded;
}

// One function of the library, of the type its header gives it.
template <typename Function>
bool find_function(void* library, const char* name, Function& function, std::string& missing) {
    function = reinterpret_cast<Function>(::dlsym(library, name));  // NOLINT: dlsym's address is the function's
    if (function == nullptr && missing.empty()) {
        missing = name;
    }
    return function != nullptr;
}

}  // namespace

bool open_png_renderer(PngRenderer& renderer, std::string& problem) {
    renderer = PngRenderer{};
    // Never unmapped: what the library keeps in its own globals (its fonts'
    // caches) stays reachable, as it was when it was linked.
    renderer.library = ::dlopen(kAnsiloveLibrary, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (renderer.library == nullptr) {
        const char* reason = ::dlerror();
        problem = std::string("--png needs ") + kAnsiloveLibrary + " (Debian package " + kAnsilovePackage +
                  "): " + (reason != nullptr ? reason : "it cannot be loaded");
        return false;
    }
    std::string missing;
    // Each assigned to the type of the header's declaration, so that a
    // library of another interface cannot be called wrongly.
    static_assert(std::is_same_v<decltype(renderer.init), decltype(&ansilove_init)>);
    static_assert(std::is_same_v<decltype(renderer.loadfile), decltype(&ansilove_loadfile)>);
    static_assert(std::is_same_v<decltype(renderer.error), decltype(&ansilove_error)>);
    static_assert(std::is_same_v<decltype(renderer.xbin), decltype(&ansilove_xbin)>);
    static_assert(std::is_same_v<decltype(renderer.clean), decltype(&ansilove_clean)>);
    find_function(renderer.library, "ansilove_init", renderer.init, missing);
    find_function(renderer.library, "ansilove_loadfile", renderer.loadfile, missing);
    find_function(renderer.library, "ansilove_error", renderer.error, missing);
    find_function(renderer.library, "ansilove_xbin", renderer.xbin, missing);
    find_function(renderer.library, "ansilove_clean", renderer.clean, missing);
    if (!missing.empty()) {
        problem = std::string("--png needs ") + kAnsiloveLibrary + " (Debian package " + kAnsilovePackage +
                  "), and this one has no " + missing;
        close_png_renderer(renderer);
        return false;
    }
    return true;
}

void close_png_renderer(PngRenderer& renderer) {
    if (renderer.library != nullptr) {
        ::dlclose(renderer.library);
    }
    renderer = PngRenderer{};
}

bool render_png(const PngRenderer& renderer, const TextScreen& screen, std::string& png, std::string& problem,
                int& error) {
    error = 0;
    ansilove_ctx context{};
    ansilove_options options{};
    if (renderer.init(&context, &options) != 0) {
        problem = "libansilove did not start";
        return false;
    }
    bool rendered = load_picture(renderer, context, xbin_of(screen), problem, error);
    if (rendered && renderer.xbin(&context, &options) != 0) {
        problem = std::string("libansilove: ") + renderer.error(&context);
        rendered = false;
    }
    if (rendered) {
        png.assign(reinterpret_cast<const char*>(context.png.buffer), static_cast<std::size_t>(context.png.length));
    }
    renderer.clean(&context);
    return rendered;
}

}  // namespace plume
