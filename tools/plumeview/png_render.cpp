#include "tools/plumeview/png_render.h"

#include <sys/mman.h>
#include <unistd.h>

#include <ansilove.h>

#include <cerrno>

#include "platform/file_system.h"

#include "platform/pc_colors.h"
#include "tools/plumeview/pc_palette.h"

namespace plume {
namespace {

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
bool load_picture(ansilove_ctx& context, const std::string& bytes, std::string& problem, int& error) {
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
    if (loaded && ansilove_loadfile(&context, path.c_str()) != 0) {
        problem = std::string("libansilove: ") + ansilove_error(&context);
        loaded = false;
    }
    ::close(fd);
    return loaded;
}

}  // namespace

bool render_png(const TextScreen& screen, std::string& png, std::string& problem, int& error) {
    error = 0;
    ansilove_ctx context{};
    ansilove_options options{};
    if (ansilove_init(&context, &options) != 0) {
        problem = "libansilove did not start";
        return false;
    }
    bool rendered = load_picture(context, xbin_of(screen), problem, error);
    if (rendered && ansilove_xbin(&context, &options) != 0) {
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
