// plumeview --html in a real browser: each colour scheme's page rendered by
// headless Chromium, and every cell of the screen model found there, its
// background in the screenshot and its character in the page's text; the
// page loads nothing, and a thought that holds markup shows as text.
// Without a browser the test fails: it never passes unseen.
#include <png.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/cp437.h"
#include "plume_process.h"
#include "test_support.h"
#include "tools/plumeview/display_view.h"
#include "tools/plumeview/pc_palette.h"

namespace plume {
namespace {

using test::make_config;
using test::make_database;
using test::read_file_bytes;
using test::ScratchDir;
using test::write_file_bytes;

constexpr const char* kBrowser = "chromium-headless-shell";
// Where the page's own styles put the block: the body's colour around it,
// and the block's padding around its cells.
constexpr Rgb kPageBackground{0x1C, 0x1C, 0x1C};
constexpr int kBlockPadding = 16;
constexpr int kWindowWidth = 1024;
constexpr int kWindowHeight = 768;
const std::string kHostileThought = "<script>alert('&')</script> a \"thought\" & more";

struct Command {
    int status = -1;
    std::string output;
};

Command run_command(const std::string& command) {
    Command result;
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) {
        return result;
    }
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.output.append(buffer, n);
    }
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string browser(const std::string& arguments) {
    return std::string(kBrowser) + " --no-sandbox --hide-scrollbars --force-device-scale-factor=1 " + arguments;
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    Rgb at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
};

bool read_png(const std::string& path, Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

bool screenshot(const std::string& page, const std::string& png, Picture& picture) {
    const std::string size = std::to_string(kWindowWidth) + "," + std::to_string(kWindowHeight);
    run_command(browser("--window-size=" + size + " --screenshot=" + png + " file://" + page));
    return read_png(png, picture);
}

struct Box {
    int left = 0;
    int top = 0;
    int right = -1;  // inclusive
    int bottom = -1;
};

// The block: everything that is not the page's own background.
Box find_block(const Picture& picture) {
    Box box{.left = picture.width, .top = picture.height, .right = -1, .bottom = -1};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (!(picture.at(x, y) == kPageBackground)) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
        }
    }
    return box;
}

bool is_blank_glyph(std::uint8_t character) {
    return character == ' ' || character == 0 || character == 0xFF;
}

// The background that each cell of the screen must show at its centre;
// glyphs cover part of a cell, so only blank cells count unless `all`.
void expect_cell_backgrounds(const Picture& picture, const TextScreen& screen, const std::string& what, bool all) {
    const int rows = last_shown_row(screen);
    ASSERT_GT(rows, 0) << what;
    const Box box = find_block(picture);
    const double cell_width = (box.right - box.left + 1 - 2 * kBlockPadding) / double(kScreenColumns);
    const double cell_height = (box.bottom - box.top + 1 - 2 * kBlockPadding) / double(rows);
    ASSERT_GT(cell_width, 4.0) << what;
    ASSERT_GT(cell_height, 8.0) << what;
    int wrong = 0;
    for (int row = 1; row <= rows; ++row) {
        const int shown = last_shown_column(screen, row, true);
        for (int column = 1; column <= kScreenColumns; ++column) {
            const Cell cell = read_cell(screen, column, row);
            if (!all && !is_blank_glyph(cell.character)) {
                continue;
            }
            // Past a row's end the block's own black shows.
            const Rgb expected = column <= shown ? rgb_of(pc::background_of(cell.attribute)) : rgb_of(pc::kBlack);
            const int x = box.left + kBlockPadding + static_cast<int>((column - 0.5) * cell_width);
            const int y = box.top + kBlockPadding + static_cast<int>((row - 0.5) * cell_height);
            const Rgb seen = picture.at(x, y);
            if (!(seen == expected) && ++wrong <= 5) {
                ADD_FAILURE() << what << ": cell " << column << "," << row << " shows " << int(seen.red) << ","
                              << int(seen.green) << "," << int(seen.blue) << ", not " << int(expected.red) << ","
                              << int(expected.green) << "," << int(expected.blue);
            }
        }
    }
    EXPECT_EQ(wrong, 0) << what;
}

std::string unescaped(std::string text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<') {  // an element's tag: not text
            i = text.find('>', i);
            if (i == std::string::npos) {
                break;
            }
            continue;
        }
        bool replaced = false;
        for (const auto& [entity, ch] :
             {std::pair{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&#39;", '\''}}) {
            if (text.compare(i, std::string_view(entity).size(), entity) == 0) {
                out.push_back(ch);
                i += std::string_view(entity).size() - 1;
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The rows of the page's text, from the DOM as the browser built it.
std::vector<std::string> page_rows(const std::string& dom) {
    const std::string open = "<pre class=\"plume-screen\">";
    const std::size_t start = dom.find(open);
    const std::size_t end = dom.find("</pre>", start);
    std::vector<std::string> rows;
    if (start == std::string::npos || end == std::string::npos) {
        return rows;
    }
    // Chromium writes the text as the DOM holds it, with no line end added
    // after the start tag.
    const std::string text = unescaped(dom.substr(start + open.size(), end - start - open.size()));
    std::size_t from = 0;
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
        rows.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    return rows;
}

std::string screen_row(const TextScreen& screen, int row) {
    std::string text;
    for (int column = 1; column <= last_shown_column(screen, row, true); ++column) {
        append_utf8(text, cp437_glyph(read_cell(screen, column, row).character));
    }
    return text;
}

bool browser_starts(std::string& why) {
    const Command version = run_command(browser("--version"));
    if (version.status != 0 || version.output.empty()) {
        why = std::string(kBrowser) + " does not start (exit " + std::to_string(version.status) +
              "); tools/install_dependencies.sh test installs it";
        return false;
    }
    return true;
}

TEST(PlumeviewBrowser, EveryCellOfEverySchemeAsTheScreenHasIt) {
    std::string why;
    ASSERT_TRUE(browser_starts(why)) << why;
    for (int scheme = 1; scheme <= 4; ++scheme) {
        const std::string what = "scheme " + std::to_string(scheme);
        ScratchDir dir;
        write_file_bytes(dir.file("PLUME.CFG"),
                         make_config({"plume.ans", "plume.asc", "NONE", std::to_string(scheme)}));
        write_file_bytes(dir.file("PLUME.DAT"), make_database({kHostileThought}));
        ASSERT_EQ(test::run_plume(test::PlumeLaunch{.dir = dir.path()}).exit_code, 0) << what;
        const std::string page = dir.file("page.html");
        ASSERT_EQ(run_command(std::string(PLUMEVIEW_BINARY) + " --html " + page + " " + dir.file("plume.ans")).status,
                  0)
            << what;
        const TextScreen screen = view_display(read_file_bytes(dir.file("plume.ans")));
        const std::string html = read_file_bytes(page);
        EXPECT_LT(html.size(), std::size_t{8} * 1024) << what;

        // The page as served; and once more with every glyph hidden, so that
        // each cell's centre shows its background alone.
        Picture picture;
        ASSERT_TRUE(screenshot(page, dir.file("page.png"), picture)) << what << ": no screenshot";
        expect_cell_backgrounds(picture, screen, what, false);
        std::string hidden = html;
        hidden.insert(hidden.find("</head>"),
                      "<style>.plume-screen,.plume-screen *{color:transparent!important}</style>");
        write_file_bytes(dir.file("hidden.html"), hidden);
        ASSERT_TRUE(screenshot(dir.file("hidden.html"), dir.file("hidden.png"), picture)) << what;
        expect_cell_backgrounds(picture, screen, what + " without glyphs", true);

        const Command dom = run_command(browser("--dump-dom file://" + page));
        ASSERT_EQ(dom.status, 0) << what;
        const std::vector<std::string> rows = page_rows(dom.output);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(last_shown_row(screen))) << what << "\n" << dom.output;
        for (int row = 1; row <= static_cast<int>(rows.size()); ++row) {
            EXPECT_EQ(rows[row - 1], screen_row(screen, row)) << what << " row " << row;
        }
        // The thought's markup is text, in the rows and in the title.
        EXPECT_EQ(dom.output.find("<script"), std::string::npos) << what;
        EXPECT_NE(unescaped(dom.output.substr(dom.output.find("<pre"))).find(kHostileThought), std::string::npos)
            << what;
        EXPECT_NE(
            dom.output.find("<title>&lt;script&gt;alert('&amp;')&lt;/script&gt; a \"thought\" &amp; more</title>"),
            std::string::npos)
            << what;
    }
}

// The browser's own record of every request: a page of plumeview's makes
// none, where a page that links anything does.
TEST(PlumeviewBrowser, ThePageLoadsNothing) {
    std::string why;
    ASSERT_TRUE(browser_starts(why)) << why;
    ScratchDir dir;
    write_file_bytes(dir.file("PLUME.CFG"), make_config({"plume.ans", "plume.asc", "PCB", "2"}));
    write_file_bytes(dir.file("PLUME.DAT"), make_database({"A thought with <img src=x> in it."}));
    ASSERT_EQ(test::run_plume(test::PlumeLaunch{.dir = dir.path()}).exit_code, 0);
    ASSERT_EQ(
        run_command(std::string(PLUMEVIEW_BINARY) + " --html " + dir.file("page.html") + " " + dir.file("plume.ans"))
            .status,
        0);
    // Port 9 (discard) on this machine: nothing answers, and no traffic leaves it.
    write_file_bytes(dir.file("linking.html"),
                     "<!DOCTYPE html><html><head><link rel=stylesheet href=\"http://127.0.0.1:9/a.css\"></head>"
                     "<body>linked</body></html>");
    for (const auto& [name, requests] : {std::pair{"page.html", false}, {"linking.html", true}}) {
        const std::string log = dir.file(std::string(name) + ".netlog.json");
        run_command(browser("--log-net-log=" + log + " --dump-dom file://" + dir.file(name)));
        const std::string events = read_file_bytes(log);
        ASSERT_NE(events.find("\"events\""), std::string::npos) << name << ": no network log";
        EXPECT_EQ(events.find("\"url\":\"") != std::string::npos, requests) << name;
    }
}

}  // namespace
}  // namespace plume
