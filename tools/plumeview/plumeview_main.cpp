// plumeview: shows a display file written by plume as a caller sees it, on
// this terminal or as a PNG.
#include <sysexits.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/fd_output_stream.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/tool_start.h"
#include "support/command_line.h"
#include "support/input_file.h"
#include "support/text_helpers.h"
#include "tools/plumeview/display_view.h"
#include "tools/plumeview/html_render.h"
#include "tools/plumeview/png_render.h"

namespace plume {
namespace {

constexpr ToolText kTool{
    .name = "plumeview",
    .usage =
        "usage: plumeview FILE\n"
        "       plumeview --png OUT.png FILE\n"
        "       plumeview --html [--fragment [--style STYLE.html]] OUT.html FILE\n",
    .help =
        "Shows a display file that plume wrote (ANSI or ASCII) as a caller's terminal\n"
        "shows it: the BBS package's codes left out, the rest drawn in 80x25 cells.\n"
        "On a terminal in its colours, elsewhere as plain text; with --png as a PNG\n"
        "picture in the PC's 8x16 font; with --html as a web page of text in its own\n"
        "font that loads nothing (--fragment: the block alone, for a page that\n"
        "includes it; --style: its style apart, for that page's head; OUT - for\n"
        "standard output). See plumeview(1).\n",
};

// Larger than any display plume writes, with room to spare.
constexpr InputFileKind kDisplayFile{.max_bytes = kMaxDisplayBytes,
                                     .too_large = "not a display file of plume (over 64 KiB)"};

// An output name that means standard output.
constexpr std::string_view kStandardOutputName = "-";

struct Streams {
    FdOutputStream out{STDOUT_FILENO, StreamText::Raw};
    FdOutputStream err{STDERR_FILENO, StreamText::Raw};
};

int complain(Streams& io, int exit_code, const std::string& text) {
    return plume::complain(kTool, io.err, exit_code, text);
}

// The display's bytes; anything but EX_OK comes after saying why.
int read_display(Streams& io, FileSystem& files, const std::string& name, std::string& bytes) {
    std::string problem;
    if (const int status = read_input_file(files, name, kDisplayFile, bytes, problem); status != EX_OK) {
        return complain(io, status, problem);
    }
    if (!looks_like_display(bytes)) {
        return complain(io, EX_DATAERR, printable(name) + ": not a display file of plume");
    }
    return EX_OK;
}

// Text for standard output, or why it could not be written.
int answer(Streams& io, const std::string& text) {
    int error = 0;
    if (!io.out.write(text, error)) {
        return complain(io, EX_IOERR, "standard output: " + error_text(error));
    }
    return EX_OK;
}

int show(Streams& io, FileSystem& files, const std::string& name) {
    std::string bytes;
    if (const int status = read_display(io, files, name, bytes); status != EX_OK) {
        return status;
    }
    const TextScreen screen = view_display(bytes);
    return answer(io, ::isatty(STDOUT_FILENO) == 1 ? screen_for_terminal(screen) : screen_as_text(screen));
}

// A rendering of the display, written complete or not at all, and never
// over the display itself.
int write_rendering(Streams& io, FileSystem& files, const std::string& out, const std::string& name,
                    const std::string& rendering) {
    if (files.same_file(out, name)) {
        return complain(io, EX_CANTCREAT, printable(out) + ": is the display file itself; nothing written");
    }
    int error = 0;
    std::unique_ptr<OutputFile> file = files.create_output(out, error);
    if (!file) {
        return complain(io, EX_CANTCREAT, printable(out) + ": " + error_text(error));
    }
    if (!file->write(rendering, error) || !file->commit(error)) {
        return complain(io, EX_IOERR, printable(out) + ": cannot write: " + error_text(error));
    }
    return EX_OK;
}

int write_png(Streams& io, FileSystem& files, const std::string& out, const std::string& name) {
    std::string bytes;
    if (const int status = read_display(io, files, name, bytes); status != EX_OK) {
        return status;
    }
    std::string png;
    std::string problem;
    PngRenderer renderer;
    if (!open_png_renderer(renderer, problem)) {
        return complain(io, EX_UNAVAILABLE, problem);
    }
    int error = 0;
    const bool rendered = render_png(renderer, view_display(bytes), png, problem, error);
    close_png_renderer(renderer);
    if (!rendered) {
        // A write that failed (a file-size limit, no memory) is told as
        // such; only a fault of the renderer itself is EX_SOFTWARE.
        return complain(io, error != 0 ? EX_IOERR : EX_SOFTWARE, problem);
    }
    return write_rendering(io, files, out, name, png);
}

int write_text_output(Streams& io, FileSystem& files, const std::string& out, const std::string& name,
                      const std::string& text) {
    return out == kStandardOutputName ? answer(io, text) : write_rendering(io, files, out, name, text);
}

// The page or the fragment; with `style`, the fragment's style goes there
// first, and the fragment without it.
int write_html(Streams& io, FileSystem& files, const std::string& out, const std::string& name, HtmlForm form,
               const std::optional<std::string>& style = std::nullopt) {
    std::string bytes;
    if (const int status = read_display(io, files, name, bytes); status != EX_OK) {
        return status;
    }
    if (style) {
        if (*style == out) {
            return complain(io, EX_USAGE, printable(*style) + ": the style and the fragment need two files");
        }
        if (const int status = write_text_output(io, files, *style, name, fragment_style()); status != EX_OK) {
            return status;
        }
    }
    return write_text_output(io, files, out, name, screen_as_html(view_display(bytes), form));
}

int write_outputs(Streams& io, FileSystem& files, const std::vector<std::string>& args) {
    if (args.size() == 3 && args[0] == "--png") {
        return write_png(io, files, args[1], args[2]);
    }
    if (args.size() == 3 && args[0] == "--html") {
        return write_html(io, files, args[1], args[2], HtmlForm::Page);
    }
    if (args.size() == 4 && args[0] == "--html" && args[1] == "--fragment") {
        return write_html(io, files, args[2], args[3], HtmlForm::Fragment);
    }
    if (args.size() == 6 && args[0] == "--html" && args[1] == "--fragment" && args[2] == "--style") {
        return write_html(io, files, args[4], args[5], HtmlForm::FragmentAlone, args[3]);
    }
    return refuse_usage(kTool, io.err);
}

int run(const std::vector<std::string>& args) {
    Streams io;
    if (const std::optional<int> answered = answer_help_or_version(args, kTool, io.out, io.err)) {
        return *answered;
    }
    // Names exactly as written, as a sysop types them.
    // Pages and pictures are fetched whole by web readers: replaced by
    // rename, or not at all.
    PosixFileSystem files(NameMatching::Exact, real_system_calls(), WriteWays::WholeOnly);
    if (args.size() == 1 && args[0].rfind('-', 0) != 0) {
        return show(io, files, args[0]);
    }
    // The folders of every file written are synced once, after the last.
    const int status = write_outputs(io, files, args);
    const int synced = confirm_written(kTool, io.err, files);
    return status != EX_OK ? status : synced;
}

}  // namespace
}  // namespace plume

int main(int argc, char** argv) {
    return plume::start_tool(argc, argv, plume::run);
}
