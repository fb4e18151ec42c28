// plumeview --html in a real browser, as a board's visitors have it: every
// colour scheme's page rendered by headless Chromium at device scales 1
// and 1.5, with no monospace font on the machine at all (a private font
// configuration holding one proportional font), and each cell compared with
// the PNG of the same display: its background at its centre and at its top
// and bottom edges, and its dominant foreground colour. Frames must join
// between rows, the page must fit a phone's 390 px, carry the display's
// text for screen readers, load nothing, and a fragment must keep its
// cells inside a host page whose rules reset boxes and overflow.
// Without a browser the test fails: it never passes unseen.
#include <png.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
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
// The page's own geometry, in CSS pixels: the body's padding and colour
// around the block, the block's padding around its cells, and the cell.
constexpr Rgb kPageBackground{0x1C, 0x1C, 0x1C};
constexpr int kBodyPadding = 24;
constexpr int kBlockPadding = 16;
constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;
constexpr int kWindowWidth = 1024;
constexpr int kWindowHeight = 768;
constexpr int kPhoneWidth = 390;
constexpr int kPhoneHeight = 844;
constexpr int kPhoneBodyPadding = 8;  // the page's padding on a small screen
constexpr std::size_t kMostPageBytes = std::size_t{24} * 1024;
// The PNG's cells: the PC's 8x16.
constexpr int kPngCellWidth = 8;
constexpr int kPngCellHeight = 16;
const std::string kHostileThought = "<script>alert('&')</script> a \"thought\" & more";
// A host page's common resets, and rules of its own for the elements a
// fragment is made of.
const std::string kHostStyle =
    "*{box-sizing:border-box} pre{overflow:auto} body{margin:0;padding:24px;background:#1c1c1c}"
    " div{margin:7px;padding:3px;max-width:50%} pre{margin:2em;padding:9px;font:14px/1.6 serif;width:50%}"
    " span{padding:0 2px;line-height:2} p{margin:3em} .row{display:flex}";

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

// A machine whose only font is DejaVu Sans, which is proportional: a glyph
// the page's own font lacked would come from it and show.
class NoMonospaceFonts {
public:
    NoMonospaceFonts() {
        std::filesystem::create_directories(dir_.file("fonts"));
        std::filesystem::create_symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                        dir_.file("fonts/DejaVuSans.ttf"));
        write_file_bytes(dir_.file("fonts.conf"), "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + dir_.file("fonts") +
                                                      "</dir><cachedir>" + dir_.file("cache") +
                                                      "</cachedir></fontconfig>\n");
    }
    std::string environment() const { return "FONTCONFIG_FILE=" + dir_.file("fonts.conf") + " "; }
    // Firefox's own profile, apart from the user's.
    std::string profile() const {
        std::string path = dir_.file("profile");
        std::filesystem::create_directories(path);
        return path;
    }

private:
    ScratchDir dir_;
};

// The browser the pages are rendered in: headless Chromium, or, run by
// hand with PLUME_TEST_BROWSER=firefox, Debian's firefox-esr (its headless
// screenshots hang now and then, so it stays out of make test). Firefox
// dumps no DOM: its runs check the pictures alone.
bool is_firefox() {
    const char* chosen = std::getenv("PLUME_TEST_BROWSER");
    return chosen != nullptr && std::string_view(chosen) == "firefox";
}

std::string browser(const NoMonospaceFonts& fonts, double scale, const std::string& arguments) {
    return fonts.environment() + kBrowser +
           " --no-sandbox --hide-scrollbars --force-device-scale-factor=" + std::to_string(scale) + " " + arguments;
}

std::string firefox(const NoMonospaceFonts& fonts, const std::string& arguments) {
    const std::string profile = fonts.profile();
    return fonts.environment() + "timeout 120 firefox-esr --headless --no-remote --profile " + profile + " " +
           arguments;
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

bool screenshot(const NoMonospaceFonts& fonts, double scale, const std::string& page, Picture& picture,
                int width = kWindowWidth, int height = kWindowHeight) {
    const std::string png = page + ".png";
    std::filesystem::remove(png);
    const std::string size = std::to_string(width) + "," + std::to_string(height);
    if (!is_firefox()) {
        run_command(browser(fonts, scale, "--window-size=" + size + " --screenshot=" + png + " file://" + page));
        return read_png(png, picture);
    }
    // Firefox's headless screenshot is taken at a scale of 1 whatever the
    // profile says: a larger scale is stood in for by zooming the page in a
    // window as much larger, which leaves it as many CSS pixels.
    const std::string zoomed_size =
        std::to_string(static_cast<int>(width * scale)) + "," + std::to_string(static_cast<int>(height * scale));
    std::string zoomed = page;
    if (scale != 1) {
        std::string html = read_file_bytes(page);
        html.insert(html.find("</head>"), "<style>html{zoom:" + std::to_string(scale) + "}</style>");
        zoomed = page + ".zoomed.html";
        write_file_bytes(zoomed, html);
    }
    run_command(firefox(fonts, "--window-size=" + zoomed_size + " --screenshot " + png + " file://" + zoomed));
    return read_png(png, picture);
}

// Where the cells are in a screenshot, in device pixels.
struct Grid {
    double scale = 1;
    int left = 0;  // of cell 1,1
    int top = 0;
    int cell_left(int column) const { return left + static_cast<int>((column - 1) * kCellWidth * scale); }
    int cell_top(int row) const { return top + static_cast<int>((row - 1) * kCellHeight * scale); }
    int cell_right(int column) const { return cell_left(column + 1) - 1; }  // inclusive
    int cell_bottom(int row) const { return cell_top(row + 1) - 1; }
};

// The block starts where the body's padding ends; a block anywhere else
// (a host's reset, a margin) has moved every cell.
bool find_grid(const Picture& picture, double scale, Grid& grid, std::string& why) {
    const int expected = static_cast<int>(kBodyPadding * scale);
    const Rgb corner = picture.at(expected, expected);
    const Rgb before = picture.at(expected - 1, expected - 1);
    if (corner == kPageBackground || !(before == kPageBackground)) {
        why = "the block does not start at " + std::to_string(expected) + "," + std::to_string(expected);
        return false;
    }
    grid = Grid{.scale = scale,
                .left = static_cast<int>((kBodyPadding + kBlockPadding) * scale),
                .top = static_cast<int>((kBodyPadding + kBlockPadding) * scale)};
    return true;
}

std::string colour_text(const Rgb& c) {
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

Rgb expected_background(const TextScreen& screen, int column, int row) {
    // Past a row's end the block's own black shows.
    return column <= last_shown_column(screen, row, true)
               ? rgb_of(pc::background_of(read_cell(screen, column, row).attribute))
               : rgb_of(pc::kBlack);
}

// Every cell's background with the glyphs hidden, at its centre and on its
// first and last row of pixels: a stripe between rows or a row that bleeds
// into the next shows there.
int count_wrong_backgrounds(const Picture& picture, const Grid& grid, const TextScreen& screen,
                            const std::string& what) {
    int wrong = 0;
    for (int row = 1; row <= last_shown_row(screen); ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            const Rgb expected = expected_background(screen, column, row);
            const int x = (grid.cell_left(column) + grid.cell_right(column)) / 2;
            for (const int y :
                 {grid.cell_top(row), (grid.cell_top(row) + grid.cell_bottom(row)) / 2, grid.cell_bottom(row)}) {
                const Rgb seen = picture.at(x, y);
                if (!(seen == expected) && ++wrong <= 5) {
                    ADD_FAILURE() << what << ": cell " << column << "," << row << " at " << x << "," << y << " shows "
                                  << colour_text(seen) << ", not " << colour_text(expected);
                }
            }
        }
    }
    return wrong;
}

// The colour most of a cell's ink has (its pixels that are not its
// background), or the background where it has none.
Rgb dominant_ink(const Picture& picture, int left, int top, int right, int bottom, const Rgb& background) {
    std::map<std::uint32_t, int> counts;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const Rgb c = picture.at(x, y);
            if (!(c == background)) {
                ++counts[(std::uint32_t{c.red} << 16) | (std::uint32_t{c.green} << 8) | c.blue];
            }
        }
    }
    std::uint32_t best = 0;
    int most = 0;
    for (const auto& [colour, count] : counts) {
        if (count > most) {
            best = colour;
            most = count;
        }
    }
    if (most == 0) {
        return background;
    }
    return Rgb{static_cast<std::uint8_t>(best >> 16), static_cast<std::uint8_t>(best >> 8),
               static_cast<std::uint8_t>(best)};
}

// How a page's cell shows its ink against the PNG's colour for it: the
// pixel farthest from the background, seen on the way from the background
// to that colour (antialiasing blends the two): how far along the way it
// is (1: the colour itself), and how far off the way.
struct Ink {
    double along = 0;
    double off = 0;
};

Ink strongest_ink(const Picture& picture, int left, int top, int right, int bottom, const Rgb& background,
                  const Rgb& colour) {
    const double way[3] = {double(colour.red) - background.red, double(colour.green) - background.green,
                           double(colour.blue) - background.blue};
    const double length2 = way[0] * way[0] + way[1] * way[1] + way[2] * way[2];
    Ink strongest;
    double farthest = -1;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const Rgb c = picture.at(x, y);
            const double d[3] = {double(c.red) - background.red, double(c.green) - background.green,
                                 double(c.blue) - background.blue};
            const double distance2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            if (distance2 <= farthest) {
                continue;
            }
            farthest = distance2;
            const double along = length2 > 0 ? (d[0] * way[0] + d[1] * way[1] + d[2] * way[2]) / length2 : 0;
            const double off2 = distance2 - along * along * length2;
            strongest = Ink{.along = along, .off = off2 > 0 ? std::sqrt(off2) : 0};
        }
    }
    return strongest;
}

// The cells whose foreground is not the PNG's, each named: a cell the PNG
// inks in a colour must show that colour (its strongest pixel at least
// half way from the background to it, and near the way), and a cell the
// PNG leaves blank must show no ink inside its border.
std::vector<std::string> foreground_differences(const Picture& page, const Grid& grid, const Picture& png,
                                                const TextScreen& screen) {
    constexpr double kLeastCoverage = 0.5;
    constexpr double kMostOff = 40;
    std::vector<std::string> differ;
    const int border = static_cast<int>(grid.scale);  // a neighbour's line may reach this far in
    for (int row = 1; row <= last_shown_row(screen); ++row) {
        for (int column = 1; column <= last_shown_column(screen, row, true); ++column) {
            const Rgb background = expected_background(screen, column, row);
            const Rgb theirs = dominant_ink(png, (column - 1) * kPngCellWidth, (row - 1) * kPngCellHeight,
                                            column * kPngCellWidth - 1, row * kPngCellHeight - 1, background);
            const bool blank = theirs == background;
            const Ink ours = strongest_ink(page, grid.cell_left(column) + border, grid.cell_top(row) + border,
                                           grid.cell_right(column) - border, grid.cell_bottom(row) - border, background,
                                           blank ? Rgb{0xFF, 0xFF, 0xFF} : theirs);
            const bool same = blank ? ours.along * 255 < kMostOff && ours.off < kMostOff
                                    : ours.along >= kLeastCoverage && ours.along <= 1.2 && ours.off <= kMostOff;
            if (!same) {
                std::string glyph;
                append_utf8(glyph, cp437_glyph(read_cell(screen, column, row).character));
                char attribute[8];
                std::snprintf(attribute, sizeof attribute, "%02x", read_cell(screen, column, row).attribute);
                char seen[64];
                std::snprintf(seen, sizeof seen, "%.2f of the way, %.0f off", ours.along, ours.off);
                differ.push_back(std::to_string(column) + "," + std::to_string(row) + " " + glyph + " (" + attribute +
                                 ") " + seen + (blank ? " (blank in the PNG)" : ""));
            }
        }
    }
    return differ;
}

bool is_line_glyph(std::uint8_t character) {
    constexpr std::uint8_t kFirstLine = 0xB3;
    constexpr std::uint8_t kLastLine = 0xDA;
    return character >= kFirstLine && character <= kLastLine;
}

// Where two line glyphs meet across a row boundary, every column of pixels
// that is ink a few pixels above the boundary and a few below is ink all
// the way between: a vertical line never breaks between rows.
int count_broken_joins(const Picture& picture, const Grid& grid, const TextScreen& screen, const std::string& what) {
    int broken = 0;
    const int reach = static_cast<int>(3 * grid.scale);
    for (int row = 1; row < last_shown_row(screen); ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            const Cell upper = read_cell(screen, column, row);
            const Cell lower = read_cell(screen, column, row + 1);
            if (!is_line_glyph(upper.character) || !is_line_glyph(lower.character)) {
                continue;
            }
            const int boundary = grid.cell_top(row + 1);
            const Rgb above_background = expected_background(screen, column, row);
            const Rgb below_background = expected_background(screen, column, row + 1);
            for (int x = grid.cell_left(column); x <= grid.cell_right(column); ++x) {
                if (picture.at(x, boundary - reach) == above_background ||
                    picture.at(x, boundary + reach) == below_background) {
                    continue;
                }
                for (int y = boundary - reach; y <= boundary + reach; ++y) {
                    const Rgb c = picture.at(x, y);
                    if ((c == above_background || c == below_background) && ++broken <= 5) {
                        ADD_FAILURE() << what << ": the line breaks between rows " << row << " and " << row + 1
                                      << " at column " << column << ", pixel " << x << "," << y;
                        break;
                    }
                }
            }
        }
    }
    return broken;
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

// The text of the first element that starts with `open`, up to `close`.
std::string element_text(const std::string& dom, const std::string& open, const std::string& close) {
    const std::size_t start = dom.find(open);
    const std::size_t end = dom.find(close, start);
    if (start == std::string::npos || end == std::string::npos) {
        return {};
    }
    return dom.substr(start + open.size(), end - start - open.size());
}

// The rows of the grid's text, from the DOM as the browser built it.
std::vector<std::string> page_rows(const std::string& dom) {
    // Chromium writes the text as the DOM holds it, with no line end added
    // after the start tag.
    const std::string text =
        unescaped(element_text(dom, "<pre class=\"plume-screen\" aria-hidden=\"true\">", "</pre>"));
    std::vector<std::string> rows;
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
    const std::string name = is_firefox() ? "firefox-esr" : kBrowser;
    const Command version = run_command(name + (is_firefox() ? " --headless --version" : " --no-sandbox --version"));
    if (version.status != 0 || version.output.empty()) {
        why = name + " does not start (exit " + std::to_string(version.status) + "); " +
              (is_firefox() ? "apt install firefox-esr" : "tools/install_dependencies.sh test installs it");
        return false;
    }
    return true;
}

// A display of one scheme with the hostile thought, its page and its PNG.
struct Display {
    ScratchDir dir;
    TextScreen screen;
    std::string page;
    std::string html;
    Picture png;
};

void make_display(Display& d, int scheme) {
    write_file_bytes(d.dir.file("PLUME.CFG"), make_config({"plume.ans", "plume.asc", "NONE", std::to_string(scheme)}));
    write_file_bytes(d.dir.file("PLUME.DAT"), make_database({kHostileThought}));
    ASSERT_EQ(test::run_plume(test::PlumeLaunch{.dir = d.dir.path()}).exit_code, 0);
    d.page = d.dir.file("page.html");
    const std::string view = std::string(PLUMEVIEW_BINARY) + " ";
    ASSERT_EQ(run_command(view + "--html " + d.page + " " + d.dir.file("plume.ans")).status, 0);
    ASSERT_EQ(run_command(view + "--png " + d.dir.file("display.png") + " " + d.dir.file("plume.ans")).status, 0);
    ASSERT_TRUE(read_png(d.dir.file("display.png"), d.png));
    d.screen = view_display(read_file_bytes(d.dir.file("plume.ans")));
    d.html = read_file_bytes(d.page);
}

// The page with every glyph hidden, so that each cell shows its background
// alone.
std::string without_glyphs(std::string html) {
    html.insert(html.find("</head>"), "<style>.plume-screen,.plume-screen *{color:transparent!important}</style>");
    return html;
}

// The cells of a rendering, checked against the screen and its PNG.
void expect_cells(const NoMonospaceFonts& fonts, double scale, const std::string& page, const std::string& html,
                  const Display& d, const std::string& what) {
    Picture shown;
    ASSERT_TRUE(screenshot(fonts, scale, page, shown)) << what << ": no screenshot";
    Grid grid;
    std::string why;
    ASSERT_TRUE(find_grid(shown, scale, grid, why)) << what << ": " << why;
    EXPECT_EQ(count_broken_joins(shown, grid, d.screen, what), 0) << what;
    const std::vector<std::string> differ = foreground_differences(shown, grid, d.png, d.screen);
    std::string named;
    for (const std::string& cell : differ) {
        named += "\n  " + cell;
    }
    EXPECT_LE(differ.size(), 3u) << what << ": cells whose foreground differs from the PNG:" << named;
    const std::string hidden = d.dir.file("hidden.html");
    write_file_bytes(hidden, without_glyphs(html));
    Picture backgrounds;
    ASSERT_TRUE(screenshot(fonts, scale, hidden, backgrounds)) << what << ": no screenshot";
    EXPECT_EQ(count_wrong_backgrounds(backgrounds, grid, d.screen, what + " without glyphs"), 0) << what;
}

TEST(PlumeviewBrowser, EveryCellOfEverySchemeAsThePngHasItAtTwoScales) {
    std::string why;
    ASSERT_TRUE(browser_starts(why)) << why;
    const NoMonospaceFonts fonts;
    for (int scheme = 1; scheme <= 4; ++scheme) {
        Display d;
        make_display(d, scheme);
        const std::string what = "scheme " + std::to_string(scheme);
        EXPECT_LE(d.html.size(), kMostPageBytes) << what;
        for (const double scale : {1.0, 1.5}) {
            expect_cells(fonts, scale, d.page, d.html, d, what + " at scale " + std::to_string(scale));
        }

        if (is_firefox()) {
            continue;
        }
        const Command dom = run_command(browser(fonts, 1, "--dump-dom file://" + d.page));
        ASSERT_EQ(dom.status, 0) << what;
        const std::vector<std::string> rows = page_rows(dom.output);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(last_shown_row(d.screen))) << what << "\n" << dom.output;
        for (int row = 1; row <= static_cast<int>(rows.size()); ++row) {
            EXPECT_EQ(rows[row - 1], screen_row(d.screen, row)) << what << " row " << row;
        }
        // The grid is hidden from screen readers; its words follow as text,
        // in reading order: the banner, the caption, the thought.
        const std::string text = element_text(dom.output, "<div class=\"plume-text\">", "</div>");
        const std::size_t banner = text.find("Plumewhistler v");
        const std::size_t caption = text.find("thought for you...");
        const std::size_t thought = text.find("&lt;script&gt;alert('&amp;')&lt;/script&gt; a \"thought\" &amp; more");
        EXPECT_NE(banner, std::string::npos) << what << ": " << text;
        EXPECT_NE(caption, std::string::npos) << what << ": " << text;
        EXPECT_NE(thought, std::string::npos) << what << ": " << text;
        EXPECT_TRUE(banner < caption && caption < thought) << what << ": " << text;
        EXPECT_EQ(text.find_first_of("\u2500\u2502\u2550\u2551"), std::string::npos) << what << ": " << text;
        // The thought's markup is text, in the rows, the text and the title.
        EXPECT_EQ(dom.output.find("<script"), std::string::npos) << what;
        EXPECT_NE(
            dom.output.find("<title>&lt;script&gt;alert('&amp;')&lt;/script&gt; a \"thought\" &amp; more</title>"),
            std::string::npos)
            << what;
    }
}

// A phone: the whole display scales to 390 px, one grid that never
// scrolls sideways, and the thought is there at the text's own size.
TEST(PlumeviewBrowser, APhoneSeesTheWholeFrame) {
    std::string why;
    ASSERT_TRUE(browser_starts(why)) << why;
    const NoMonospaceFonts fonts;
    Display d;
    make_display(d, 2);
    // In the picture: the block ends inside the window, the page's own
    // colour right of it (a page wider than the window would run to its
    // edge), and its top edge is there, frame and all.
    Picture phone;
    ASSERT_TRUE(screenshot(fonts, 1, d.page, phone, kPhoneWidth, kPhoneHeight));
    ASSERT_EQ(phone.width, kPhoneWidth);
    const int y = kPhoneBodyPadding + 2;
    int right = -1;
    for (int x = 0; x < phone.width; ++x) {
        if (!(phone.at(x, y) == kPageBackground)) {
            right = x;
        }
    }
    EXPECT_GT(right, kPhoneWidth / 2) << "no block";
    EXPECT_LT(right, kPhoneWidth - 1) << "the block runs out of the window";
    if (is_firefox()) {
        return;
    }
    // Measured by a script in a copy of the page whose policy lets it run,
    // once the page's font is in.
    std::string measured = d.html;
    const std::size_t policy = measured.find("<meta http-equiv=\"Content-Security-Policy\"");
    measured.erase(policy, measured.find('>', policy) + 1 - policy);
    measured.insert(measured.find("</body>"),
                    "<script>document.fonts.ready.then(() => {"
                    "const r = document.querySelector('.plume-screen').getBoundingClientRect();"
                    "document.body.setAttribute('data-measured', [document.documentElement.scrollWidth,"
                    "document.documentElement.clientWidth, Math.round(r.left), Math.round(r.right)].join(' '));"
                    "});</script>");
    write_file_bytes(d.dir.file("measured.html"), measured);
    const Command dom =
        run_command(browser(fonts, 3,
                            "--window-size=" + std::to_string(kPhoneWidth) + "," + std::to_string(kPhoneHeight) +
                                " --virtual-time-budget=5000 --dump-dom file://" + d.dir.file("measured.html")));
    const std::string numbers = element_text(dom.output, "data-measured=\"", "\"");
    int scroll_width = 0;
    int client_width = 0;
    int left = 0;
    int grid_right = 0;
    ASSERT_EQ(std::sscanf(numbers.c_str(), "%d %d %d %d", &scroll_width, &client_width, &left, &grid_right), 4)
        << dom.output;
    EXPECT_EQ(client_width, kPhoneWidth);
    EXPECT_LE(scroll_width, client_width) << "the page scrolls sideways";
    EXPECT_GE(left, 0);
    EXPECT_LE(grid_right, kPhoneWidth) << "the frame's right edge is out of view";

    EXPECT_NE(element_text(dom.output, "<div class=\"plume-text\">", "</div>").find("thought"), std::string::npos);
}

// A fragment in a host page that resets every box's sizing and lets a pre
// scroll: its cells stay where a page's are, with its style inline, with
// the style apart in the host's head, and in a flex row.
TEST(PlumeviewBrowser, AFragmentKeepsItsCellsInAHostPage) {
    std::string why;
    ASSERT_TRUE(browser_starts(why)) << why;
    const NoMonospaceFonts fonts;
    Display d;
    make_display(d, 3);
    const std::string view = std::string(PLUMEVIEW_BINARY) + " --html --fragment ";
    ASSERT_EQ(run_command(view + d.dir.file("inline.inc") + " " + d.dir.file("plume.ans")).status, 0);
    ASSERT_EQ(run_command(view + "--style " + d.dir.file("style.inc") + " " + d.dir.file("apart.inc") + " " +
                          d.dir.file("plume.ans"))
                  .status,
              0);
    const std::string apart = read_file_bytes(d.dir.file("apart.inc"));
    EXPECT_EQ(apart.find("<style"), std::string::npos);
    const std::string head = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><style>" + kHostStyle + "</style>";
    const std::map<std::string, std::string> hosts = {
        {"inline", head + "</head><body>" + read_file_bytes(d.dir.file("inline.inc")) + "</body></html>\n"},
        {"apart", head + read_file_bytes(d.dir.file("style.inc")) + "</head><body>" + apart + "</body></html>\n"},
        // An element that takes its width from its content, which the block
        // must not leave without one.
        {"apart, in a flex row", head + read_file_bytes(d.dir.file("style.inc")) +
                                     "</head><body><section class=\"row\"><section>" + apart +
                                     "</section><p>beside</p></section></body></html>\n"},
    };
    int number = 0;
    for (const auto& [name, html] : hosts) {
        const std::string page = d.dir.file("host-" + std::to_string(++number) + ".html");
        write_file_bytes(page, html);
        expect_cells(fonts, 1, page, html, d, "a fragment with its style " + name);
    }
}

// The browser's own record of every request: a page of plumeview's makes
// none, its font being in the page, where a page that links anything does.
TEST(PlumeviewBrowser, ThePageLoadsNothing) {
    if (is_firefox()) {
        GTEST_SKIP() << "Chromium's net log is the record here";
    }
    std::string why;
    ASSERT_TRUE(browser_starts(why)) << why;
    const NoMonospaceFonts fonts;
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
        run_command(browser(fonts, 1, "--log-net-log=" + log + " --dump-dom file://" + dir.file(name)));
        const std::string events = read_file_bytes(log);
        ASSERT_NE(events.find("\"events\""), std::string::npos) << name << ": no network log";
        EXPECT_EQ(events.find("\"url\":\"") != std::string::npos, requests) << name;
    }
}

}  // namespace
}  // namespace plume
