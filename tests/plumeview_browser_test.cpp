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

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <tuple>
#include <vector>

#include "platform/cp437.h"
#include "plume_process.h"
#include "test_support.h"
#include "tools/plumeview/display_view.h"
#include "tools/plumeview/page_font/page_strokes.h"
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
constexpr int kPhoneBodyPadding = 8;           // the page's padding on a small screen
constexpr int kSmallScreenWidth = 600;         // where that padding starts
constexpr int kFullBlockWidth = 832;           // the block at its full size, padding and all
constexpr int kMinimumFontSize = 16;           // a visitor's with poor sight
constexpr Rgb kWordsColour{0xCC, 0xCC, 0xCC};  // of the words below the grid
constexpr const char* kBootstrap = "/usr/share/javascript/bootstrap5/css/bootstrap.min.css";
// The picture's own units: a cell is 8 wide and a row 16 high.
constexpr int kPageCellUnits = 8;
constexpr int kPageRowUnits = 16;
constexpr std::uint8_t kFirstShapeByte = 0xB3;  // lines and blocks are drawn as shapes
constexpr std::uint8_t kLastShapeByte = 0xDF;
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
    // Firefox's own profile, apart from the user's, with the smallest font
    // size the visitor allows (0: none).
    std::string profile(int minimum_font) const {
        std::string path = dir_.file("profile-" + std::to_string(minimum_font));
        std::filesystem::create_directories(path);
        write_file_bytes(path + "/user.js",
                         "user_pref(\"font.minimum-size.x-western\", " + std::to_string(minimum_font) + ");\n");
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

// How a visitor sees the page: the device's scale, the window's size in
// CSS pixels, and the smallest font size the visitor allows (0: none).
struct View {
    double scale = 1;
    int width = kWindowWidth;
    int height = kWindowHeight;
    int minimum_font = 0;
};

std::string view_name(const View& view) {
    char name[96];
    std::snprintf(name, sizeof name, "%d px at scale %.2f%s", view.width, view.scale,
                  view.minimum_font > 0 ? (", fonts of at least " + std::to_string(view.minimum_font)).c_str() : "");
    return name;
}

std::string browser(const NoMonospaceFonts& fonts, const View& view, const std::string& arguments) {
    const std::string smallest = std::to_string(view.minimum_font);
    return fonts.environment() + kBrowser +
           " --no-sandbox --hide-scrollbars --force-device-scale-factor=" + std::to_string(view.scale) +
           (view.minimum_font > 0
                ? " --blink-settings=minimumFontSize=" + smallest + ",minimumLogicalFontSize=" + smallest
                : "") +
           " --window-size=" + std::to_string(view.width) + "," + std::to_string(view.height) + " " + arguments;
}

std::string firefox(const NoMonospaceFonts& fonts, const View& view, const std::string& arguments) {
    const std::string profile = fonts.profile(view.minimum_font);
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

bool screenshot(const NoMonospaceFonts& fonts, const View& view, const std::string& page, Picture& picture) {
    const std::string png = page + ".png";
    std::filesystem::remove(png);
    if (!is_firefox()) {
        run_command(browser(fonts, view, "--screenshot=" + png + " file://" + page));
        return read_png(png, picture);
    }
    const double scale = view.scale;
    // Firefox's headless screenshot is taken at a scale of 1 whatever the
    // profile says: a larger scale is stood in for by zooming the page in a
    // window as much larger, which leaves it as many CSS pixels.
    const std::string zoomed_size = std::to_string(static_cast<int>(view.width * scale)) + "," +
                                    std::to_string(static_cast<int>(view.height * scale));
    std::string zoomed = page;
    if (scale != 1) {
        std::string html = read_file_bytes(page);
        html.insert(html.find("</head>"), "<style>html{zoom:" + std::to_string(scale) + "}</style>");
        zoomed = page + ".zoomed.html";
        write_file_bytes(zoomed, html);
    }
    run_command(firefox(fonts, view, "--window-size=" + zoomed_size + " --screenshot " + png + " file://" + zoomed));
    return read_png(png, picture);
}

// Where the cells are in a screenshot, in device pixels: the block's
// picture scales as a whole to the block's width, its padding with it.
struct Grid {
    double scale = 1;  // device pixels to a CSS pixel
    double left = 0;   // of cell 1,1, fractional where the picture is scaled
    double top = 0;
    double cell_width = 10;  // device pixels
    double cell_height = 20;
    // A cell's pixels: those whose centre lies in it, as a renderer that
    // does not smooth the picture's edges fills them.
    int cell_left(int column) const { return first_pixel(left + (column - 1) * cell_width); }
    int cell_top(int row) const { return first_pixel(top + (row - 1) * cell_height); }
    int cell_right(int column) const { return cell_left(column + 1) - 1; }  // inclusive
    int cell_bottom(int row) const { return cell_top(row + 1) - 1; }
    static int first_pixel(double edge) { return static_cast<int>(std::ceil(edge - 0.5)); }
    bool whole() const {
        const std::array<double, 4> values = {left, top, cell_width, cell_height};
        return std::all_of(values.begin(), values.end(), [](double value) { return value == std::floor(value); });
    }
};

// Where a block of plumeview's lies on a page, in CSS pixels: its top left
// corner and its width.
struct Placement {
    int left = kBodyPadding;
    int top = kBodyPadding;
    int width = kFullBlockWidth;
};

Grid grid_of(const View& view, const Placement& block) {
    const double shrunk = static_cast<double>(block.width) / kFullBlockWidth;
    return Grid{.scale = view.scale,
                .left = (block.left + kBlockPadding * shrunk) * view.scale,
                .top = (block.top + kBlockPadding * shrunk) * view.scale,
                .cell_width = kCellWidth * shrunk * view.scale,
                .cell_height = kCellHeight * shrunk * view.scale};
}

// plumeview's own page: the body's padding around a block as wide as the
// window leaves it, up to its full width.
Placement page_placement(const View& view) {
    // Firefox's larger scale is a zoomed page in a larger window (see
    // screenshot), whose media queries see the larger window.
    const int media_width = is_firefox() ? static_cast<int>(view.width * view.scale) : view.width;
    const int padding = media_width <= kSmallScreenWidth ? kPhoneBodyPadding : kBodyPadding;
    return Placement{.left = padding, .top = padding, .width = std::min(kFullBlockWidth, view.width - 2 * padding)};
}

// The block starts where it is placed; a block anywhere else (a host's
// reset, a margin) has moved every cell.
bool block_is_placed(const Picture& picture, const View& view, const Placement& block, std::string& why) {
    const int x = static_cast<int>(std::lround(block.left * view.scale));
    const int y = static_cast<int>(std::lround(block.top * view.scale));
    if (picture.at(x, y) == kPageBackground || !(picture.at(x - 1, y - 1) == kPageBackground)) {
        why = "the block does not start at " + std::to_string(x) + "," + std::to_string(y);
        return false;
    }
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
            // Where the picture is scaled, an edge may fall a pixel either
            // way of where it is reckoned: the rows next to it are the
            // cell's first and last.
            const int inset = grid.whole() ? 0 : 1;
            for (const int y : {grid.cell_top(row) + inset, (grid.cell_top(row) + grid.cell_bottom(row)) / 2,
                                grid.cell_bottom(row) - inset}) {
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

// Where two cells of one background meet, side by side or one above the
// other, the pixels on both sides of their boundary are that colour: a
// seam of another shows there (glyphs hidden). Counts the boundaries.
int count_seams(const Picture& picture, const Grid& grid, const TextScreen& screen, const std::string& what) {
    int seams = 0;
    const auto boundary_differs = [&](const Rgb& colour, bool across, int at, int from, int to) {
        for (int along = from; along <= to; ++along) {
            for (const int side : {at - 1, at}) {
                const Rgb seen = across ? picture.at(side, along) : picture.at(along, side);
                if (!(seen == colour)) {
                    return colour_text(seen) + " at " + std::to_string(across ? side : along) + "," +
                           std::to_string(across ? along : side);
                }
            }
        }
        return std::string();
    };
    const int rows = last_shown_row(screen);
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            const Rgb colour = expected_background(screen, column, row);
            std::string differs;
            if (column < kScreenColumns && expected_background(screen, column + 1, row) == colour) {
                differs = boundary_differs(colour, true, grid.cell_left(column + 1), grid.cell_top(row) + 1,
                                           grid.cell_bottom(row) - 1);
            }
            if (differs.empty() && row < rows && expected_background(screen, column, row + 1) == colour) {
                differs = boundary_differs(colour, false, grid.cell_top(row + 1), grid.cell_left(column) + 1,
                                           grid.cell_right(column) - 1);
            }
            if (!differs.empty() && ++seams <= 5) {
                ADD_FAILURE() << what << ": a seam by cell " << column << "," << row << ": " << differs << ", not "
                              << colour_text(colour);
            }
        }
    }
    return seams;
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
    // A neighbour's smoothed edge may reach this far in.
    const int border = std::max(1, static_cast<int>(std::ceil(grid.cell_width / kCellWidth)));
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

double distance(const Rgb& a, const Rgb& b) {
    const double d[3] = {double(a.red) - b.red, double(a.green) - b.green, double(a.blue) - b.blue};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

bool is_line_glyph(std::uint8_t character) {
    constexpr std::uint8_t kFirstLine = 0xB3;
    constexpr std::uint8_t kLastLine = 0xDA;
    return character >= kFirstLine && character <= kLastLine;
}

// Whether a seam at the join of two lines could be told by its colour: not
// where some blend of the two colours is what a background is (White's
// white, dark grey and black all blend into its grey), since a smoothed
// boundary between them is then that colour with no background in it.
// count_seams_at_joins judges those joins, in one colour.
bool join_shows_a_seam(const Cell& one, const Cell& other, const Rgb& background_one, const Rgb& background_other) {
    constexpr double kBlend = 32;
    const Rgb a = rgb_of(pc::text_color_of(one.attribute));
    const Rgb b = rgb_of(pc::text_color_of(other.attribute));
    const auto nearest_blend = [&](const Rgb& background) {
        const double way[3] = {double(b.red) - a.red, double(b.green) - a.green, double(b.blue) - a.blue};
        const double to[3] = {double(background.red) - a.red, double(background.green) - a.green,
                              double(background.blue) - a.blue};
        const double length2 = way[0] * way[0] + way[1] * way[1] + way[2] * way[2];
        const double t =
            length2 > 0 ? std::clamp((to[0] * way[0] + to[1] * way[1] + to[2] * way[2]) / length2, 0.0, 1.0) : 0;
        const double off[3] = {to[0] - t * way[0], to[1] - t * way[1], to[2] - t * way[2]};
        return std::sqrt(off[0] * off[0] + off[1] * off[1] + off[2] * off[2]);
    };
    return nearest_blend(background_one) >= kBlend && nearest_blend(background_other) >= kBlend;
}

// Where two line glyphs meet across a row boundary, every column of pixels
// that is ink a few pixels above the boundary and a few below is ink all
// the way between: a vertical line never breaks between rows.
int count_broken_joins(const Picture& picture, const Grid& grid, const TextScreen& screen, const std::string& what) {
    int broken = 0;
    const int reach = std::max(2, static_cast<int>(std::lround(3 * grid.cell_height / kCellHeight)));
    for (int row = 1; row < last_shown_row(screen); ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            const Cell upper = read_cell(screen, column, row);
            const Cell lower = read_cell(screen, column, row + 1);
            const Rgb above_background = expected_background(screen, column, row);
            const Rgb below_background = expected_background(screen, column, row + 1);
            if (!is_line_glyph(upper.character) || !is_line_glyph(lower.character) ||
                !join_shows_a_seam(upper, lower, above_background, below_background)) {
                continue;
            }
            const int boundary = grid.cell_top(row + 1);
            // Ink is a pixel well away from the background; the faint edge
            // of a smoothed line is neither ink nor a break.
            constexpr double kInk = 96;
            constexpr double kBreak = 32;
            for (int x = grid.cell_left(column); x <= grid.cell_right(column); ++x) {
                if (distance(picture.at(x, boundary - reach), above_background) < kInk ||
                    distance(picture.at(x, boundary + reach), below_background) < kInk) {
                    continue;
                }
                for (int y = boundary - reach; y <= boundary + reach; ++y) {
                    const Rgb c = picture.at(x, y);
                    if ((distance(c, above_background) < kBreak || distance(c, below_background) < kBreak) &&
                        ++broken <= 5) {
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

// The page with its lines and blocks all white and its letters hidden: the
// shapes of two colours that meet are still two shapes, and a seam
// between them shows as background, whatever blend their colours make.
std::string with_lines_in_one_colour(std::string html) {
    html.insert(html.find("</head>"),
                "<style>.plume-screen .plume-glyphs path{fill:#ffffff!important}"
                ".plume-screen .plume-glyphs text{display:none!important}</style>");
    return html;
}

// Where a line goes on from one cell into the next (along a row or down a
// column, in one colour or two), in the picture with_lines_in_one_colour
// makes: every pixel across the join, within a unit of the cells'
// boundary, is as white as the line a unit into either cell. Which strokes
// meet is the font's own table; only pixels the line covers whole a unit
// into both cells are judged, so that a line thinner than a pixel is not.
int count_seams_at_joins(const Picture& picture, const Grid& grid, const TextScreen& screen, const std::string& what) {
    constexpr double kWhole = 0.9;
    constexpr double kSeam = 0.2;
    const Rgb white{0xFF, 0xFF, 0xFF};
    // The font's strokes are on the PC's cell, the PNG's 8 x 16.
    const double unit_x = grid.cell_width / kPngCellWidth;
    const double unit_y = grid.cell_height / kPngCellHeight;
    int seams = 0;
    const auto judge = [&](bool along_row, int column, int row, const GridRectangle& a, const GridRectangle& b) {
        const int from = along_row ? std::max(a.top, b.top) : std::max(a.left, b.left);
        const int to = along_row ? std::min(a.bottom, b.bottom) : std::min(a.right, b.right);
        const Rgb background = expected_background(screen, column, row);
        const Rgb next_background =
            along_row ? expected_background(screen, column + 1, row) : expected_background(screen, column, row + 1);
        const auto whiteness = [&](int x, int y, const Rgb& under) {
            const double full = distance(white, under);
            return full > 0 ? 1 - distance(picture.at(x, y), white) / full : 1;
        };
        // Across the line: the pixels whose centres lie inside the span.
        const double cell_left = grid.left + (column - 1) * grid.cell_width;
        const double cell_top = grid.top + (row - 1) * grid.cell_height;
        const double span_from = along_row ? cell_top + from * unit_y : cell_left + from * unit_x;
        const double span_to = along_row ? cell_top + to * unit_y : cell_left + to * unit_x;
        const double boundary = along_row ? cell_left + grid.cell_width : cell_top + grid.cell_height;
        const double unit = along_row ? unit_x : unit_y;
        const int first_along = static_cast<int>(std::ceil(boundary - unit - 0.5));
        const int last_along = static_cast<int>(std::floor(boundary + unit - 0.5));
        for (int across = static_cast<int>(std::ceil(span_from - 0.5));
             across <= static_cast<int>(std::floor(span_to - 0.5)); ++across) {
            const auto at = [&](int along, const Rgb& under) {
                return along_row ? whiteness(along, across, under) : whiteness(across, along, under);
            };
            const double before = at(first_along, background);
            const double after = at(last_along, next_background);
            if (before < kWhole || after < kWhole) {
                continue;
            }
            for (int along = first_along; along <= last_along; ++along) {
                const Rgb& under = along < boundary - 0.5 ? background : next_background;
                if (at(along, under) < std::min(before, after) - kSeam) {
                    if (++seams <= 5) {
                        ADD_FAILURE() << what << ": a seam where the line of " << column << "," << row << " goes on "
                                      << (along_row ? "right" : "down") << ", pixel " << (along_row ? along : across)
                                      << "," << (along_row ? across : along);
                    }
                    break;
                }
            }
        }
    };
    for (int row = 1; row <= last_shown_row(screen); ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            const Cell cell = read_cell(screen, column, row);
            if (!is_line_glyph(cell.character)) {
                continue;
            }
            const StrokedGlyph& here = kStrokedGlyphs[cell.character - kFirstStrokedByte];
            for (const bool along_row : {true, false}) {
                const int next_column = along_row ? column + 1 : column;
                const int next_row = along_row ? row : row + 1;
                if (next_column > kScreenColumns || next_row > last_shown_row(screen) ||
                    !is_line_glyph(read_cell(screen, next_column, next_row).character)) {
                    continue;
                }
                const StrokedGlyph& next =
                    kStrokedGlyphs[read_cell(screen, next_column, next_row).character - kFirstStrokedByte];
                for (std::size_t i = 0; i < here.count; ++i) {
                    for (std::size_t j = 0; j < next.count; ++j) {
                        const GridRectangle& a = here.strokes[i];
                        const GridRectangle& b = next.strokes[j];
                        const bool meet = along_row ? a.right == kPngCellWidth && b.left == 0
                                                    : a.bottom == kPngCellHeight && b.top == 0;
                        if (meet) {
                            judge(along_row, column, row, a, b);
                        }
                    }
                }
            }
        }
    }
    return seams;
}

std::string unescaped(const std::string& text) {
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
    const std::size_t end = start == std::string::npos ? start : dom.find(close, start + open.size());
    if (end == std::string::npos) {
        return {};
    }
    return dom.substr(start + open.size(), end - start - open.size());
}

// The attribute `name` of an element's start tag, as a number.
int attribute_number(const std::string& tag, const std::string& name) {
    const std::size_t at = tag.find(" " + name + "=\"");
    return at == std::string::npos ? -1 : std::atoi(tag.c_str() + at + name.size() + 3);
}

// The picture's letters, from the DOM as the browser built it: each text
// put back in its cells by its position, every other cell blank.
std::vector<std::u32string> page_letters(const std::string& dom) {
    std::vector<std::u32string> rows(kScreenRows, std::u32string(kScreenColumns, U' '));
    for (std::size_t at = dom.find("<text "); at != std::string::npos; at = dom.find("<text ", at + 1)) {
        const std::size_t tag_end = dom.find('>', at);
        const std::size_t end = dom.find("</text>", tag_end);
        const std::string tag = dom.substr(at, tag_end - at);
        const int column = attribute_number(tag, "x") / kPageCellUnits + 1;
        const int row = attribute_number(tag, "y") / kPageRowUnits + 1;
        if (tag_end == std::string::npos || end == std::string::npos || row < 1 || row > kScreenRows || column < 1) {
            ADD_FAILURE() << "a text out of the grid: " << dom.substr(at, 80);
            break;
        }
        const std::string text = unescaped(dom.substr(tag_end + 1, end - tag_end - 1));
        std::size_t position = 0;
        char32_t glyph = 0;
        for (int c = column; position < text.size() && c <= kScreenColumns; ++c) {
            if (decode_utf8(text, position, glyph)) {
                rows[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(c - 1)] = glyph;
            }
        }
    }
    return rows;
}

// A row's letters as the picture has them: its lines and blocks are shapes.
std::u32string screen_letters(const TextScreen& screen, int row) {
    std::u32string letters;
    for (int column = 1; column <= kScreenColumns; ++column) {
        const std::uint8_t byte = read_cell(screen, column, row).character;
        const bool shape = byte >= kFirstShapeByte && byte <= kLastShapeByte;
        letters.push_back(shape || byte == 0 || byte == 0xFF ? U' ' : cp437_glyph(byte));
    }
    return letters;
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

void make_display(Display& d, int scheme, const std::string& thought = kHostileThought) {
    write_file_bytes(d.dir.file("PLUME.CFG"), make_config({"plume.ans", "plume.asc", "NONE", std::to_string(scheme)}));
    write_file_bytes(d.dir.file("PLUME.DAT"), make_database({thought}));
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
    html.insert(html.find("</head>"), "<style>.plume-screen .plume-glyphs{display:none!important}</style>");
    return html;
}

// The cells of a rendering, checked against the screen and its PNG: each
// cell's ink and background, the joins of its lines, and no seam between
// cells of one background.
void expect_cells(const NoMonospaceFonts& fonts, const View& view, const Placement& block, const std::string& page,
                  const std::string& html, const Display& d, const std::string& where) {
    const std::string what = where + ", " + view_name(view);
    Picture shown;
    ASSERT_TRUE(screenshot(fonts, view, page, shown)) << what << ": no screenshot";
    std::string why;
    ASSERT_TRUE(block_is_placed(shown, view, block, why)) << what << ": " << why;
    const Grid grid = grid_of(view, block);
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
    ASSERT_TRUE(screenshot(fonts, view, hidden, backgrounds)) << what << ": no screenshot";
    EXPECT_EQ(count_wrong_backgrounds(backgrounds, grid, d.screen, what + " without glyphs"), 0) << what;
    EXPECT_EQ(count_seams(backgrounds, grid, d.screen, what + " without glyphs"), 0) << what;
}

// Numbers that a script measures in a copy of the page whose policy lets it
// run, once the page's font is in: `expression` is a list of them in
// JavaScript. Chromium only: Firefox dumps no DOM.
std::vector<double> measure(const NoMonospaceFonts& fonts, const View& view, const Display& d, std::string html,
                            const std::string& expression) {
    const std::size_t policy = html.find("<meta http-equiv=\"Content-Security-Policy\"");
    if (policy != std::string::npos) {
        html.erase(policy, html.find('>', policy) + 1 - policy);
    }
    html.insert(html.rfind("</body>"),
                "<script>document.fonts.ready.then(() => {"
                "document.body.setAttribute('data-measured', (" +
                    expression + ").join(' '));});</script>");
    const std::string page = d.dir.file("measured.html");
    write_file_bytes(page, html);
    const Command dom = run_command(browser(fonts, view, "--virtual-time-budget=5000 --dump-dom file://" + page));
    std::vector<double> numbers;
    std::string text = element_text(dom.output, "data-measured=\"", "\"");
    for (char* at = text.data(); *at != '\0';) {
        char* end = nullptr;
        const double number = std::strtod(at, &end);
        if (end == at) {
            break;
        }
        numbers.push_back(number);
        at = end;
    }
    return numbers;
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
            const View view{.scale = scale};
            expect_cells(fonts, view, page_placement(view), d.page, d.html, d, what);
        }

        if (is_firefox()) {
            continue;
        }
        const Command dom = run_command(browser(fonts, View{}, "--dump-dom file://" + d.page));
        ASSERT_EQ(dom.status, 0) << what;
        const std::vector<std::u32string> letters = page_letters(dom.output);
        for (int row = 1; row <= kScreenRows; ++row) {
            const std::u32string expected =
                row <= last_shown_row(d.screen) ? screen_letters(d.screen, row) : std::u32string(kScreenColumns, U' ');
            EXPECT_TRUE(letters[static_cast<std::size_t>(row - 1)] == expected) << what << " row " << row;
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
        // The thought's markup is text, in the letters, the text and the title.
        EXPECT_EQ(dom.output.find("<script"), std::string::npos) << what;
        EXPECT_NE(
            dom.output.find("<title>&lt;script&gt;alert('&amp;')&lt;/script&gt; a \"thought\" &amp; more</title>"),
            std::string::npos)
            << what;
    }
}

// The scales of today's screens (1.25 and 1.5: most laptops, many phones
// at a browser's zoom) at a phone's, a tablet's and a desktop's width, and
// grids whose cells are no whole number of pixels (768 px at scale 3; a
// zoom of 200 %, as a 512 px window at scale 2): no seam between cells of
// one background, no line broken between rows, every cell as the PNG's.
TEST(PlumeviewBrowser, NoSeamAtAnyScaleOrWidth) {
    std::string why;
    ASSERT_TRUE(browser_starts(why)) << why;
    const NoMonospaceFonts fonts;
    std::vector<View> views;
    for (const int width : {kPhoneWidth, 768, 1280}) {
        for (const double scale : {1.25, 1.5}) {
            views.push_back(View{.scale = scale, .width = width});
        }
    }
    views.push_back(View{.scale = 3, .width = 768});
    views.push_back(View{.scale = 2, .width = 512});
    // White's frame changes colour along its lines; Blue's and Red's not.
    for (const int scheme : {1, 2, 3}) {
        Display d;
        make_display(d, scheme);
        const std::string one_colour = d.dir.file("one-colour.html");
        write_file_bytes(one_colour, with_lines_in_one_colour(d.html));
        for (const View& view : views) {
            const std::string what = "scheme " + std::to_string(scheme);
            expect_cells(fonts, view, page_placement(view), d.page, d.html, d, what);
            Picture lines;
            ASSERT_TRUE(screenshot(fonts, view, one_colour, lines)) << what;
            EXPECT_EQ(count_seams_at_joins(lines, grid_of(view, page_placement(view)), d.screen,
                                           what + " in one colour, " + view_name(view)),
                      0);
        }
    }
}

// A phone: the whole display scales to 390 px, one grid that never
// scrolls sideways, and the thought is there at the text's own size; with
// a minimum font size of 16 too, which grows the words and not the cells.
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
    ASSERT_TRUE(screenshot(fonts, View{.width = kPhoneWidth, .height = kPhoneHeight}, d.page, phone));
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

    for (const int minimum_font : {0, kMinimumFontSize}) {
        const View view{.scale = 3, .width = kPhoneWidth, .height = kPhoneHeight, .minimum_font = minimum_font};
        expect_cells(fonts, view, page_placement(view), d.page, d.html, d, "a phone");
        if (is_firefox()) {
            continue;
        }
        const std::vector<double> seen =
            measure(fonts, view, d, d.html,
                    "[document.documentElement.scrollWidth, document.documentElement.clientWidth,"
                    " document.querySelector('.plume-screen').getBoundingClientRect().left,"
                    " document.querySelector('.plume-screen').getBoundingClientRect().right,"
                    " parseFloat(getComputedStyle(document.querySelector('.plume-text p')).fontSize)]");
        ASSERT_EQ(seen.size(), 5u) << view_name(view);
        EXPECT_EQ(seen[1], kPhoneWidth) << view_name(view);
        EXPECT_LE(seen[0], seen[1]) << view_name(view) << ": the page scrolls sideways";
        EXPECT_GE(seen[2], 0) << view_name(view);
        EXPECT_LE(seen[3], kPhoneWidth) << view_name(view) << ": the frame's right edge is out of view";
        EXPECT_GE(seen[4], minimum_font) << view_name(view) << ": the words are not at the visitor's size";
    }
}

// Host pages: the colours, boxes and paragraphs of a host's rules.
struct Host {
    std::string name;
    std::string head;  // what the host's head holds
    std::string open;  // the elements around the fragment
    std::string close;
    Placement block;
};

std::string host_page(const Host& host, const std::string& head, const std::string& body) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">" + host.head + head + "</head><body>" + host.open +
           body + host.close + "</body></html>\n";
}

// A fragment in host pages: one that resets every box's sizing and lets a
// pre scroll, with the fragment's style inline, apart in the host's head,
// and in a flex row; Debian's bootstrap 5; one whose paragraphs are dark
// grey. Its cells stay where a page's are, and its words keep their own
// colour on the block's black.
TEST(PlumeviewBrowser, AFragmentKeepsItsCellsInAHostPage) {
    std::string why;
    ASSERT_TRUE(browser_starts(why)) << why;
    ASSERT_TRUE(std::filesystem::exists(kBootstrap)) << kBootstrap << " is missing: apt install libjs-bootstrap5";
    const NoMonospaceFonts fonts;
    Display d;
    make_display(d, 3);
    const std::string view_command = std::string(PLUMEVIEW_BINARY) + " --html --fragment ";
    ASSERT_EQ(run_command(view_command + d.dir.file("inline.inc") + " " + d.dir.file("plume.ans")).status, 0);
    ASSERT_EQ(run_command(view_command + "--style " + d.dir.file("style.inc") + " " + d.dir.file("apart.inc") + " " +
                          d.dir.file("plume.ans"))
                  .status,
              0);
    const std::string inline_fragment = read_file_bytes(d.dir.file("inline.inc"));
    const std::string apart = read_file_bytes(d.dir.file("apart.inc"));
    const std::string style = read_file_bytes(d.dir.file("style.inc"));
    EXPECT_EQ(apart.find("<style"), std::string::npos);
    const std::string resets = "<style>" + kHostStyle + "</style>";
    const std::string dark_page = "<style>body{margin:0;padding:24px;background:#1c1c1c}</style>";
    const std::vector<Host> hosts = {
        {.name = "resets", .head = resets},
        // An element that takes its width from its content, which the block
        // must not leave without one.
        {.name = "resets, in a flex row",
         .head = resets,
         .open = "<section class=\"row\"><section>",
         .close = "</section><p>beside</p></section>"},
        {.name = "bootstrap 5",
         .head = "<link rel=\"stylesheet\" href=\"file://" + std::string(kBootstrap) + "\">" + dark_page,
         .open = "<main>",
         .close = "</main>"},
        {.name = "dark grey paragraphs", .head = dark_page + "<style>p{color:#333;margin:2em;font-size:22px}</style>"},
        // A board's site in Arabic or Hebrew: the host puts the block at its
        // right, and the picture stays left to right, each run of letters at
        // its cell.
        {.name = "right-to-left text",
         .head = resets,
         .open = "<section dir=\"rtl\">",
         .close = "</section>",
         .block = {.left = 1024 - kBodyPadding - kFullBlockWidth}},
        // What moves or changes a glyph, set on the body (inherited) and on
        // every text element (which outranks what is inherited).
        {.name = "text styles of its own on the body",
         .head = resets + "<style>body{text-transform:uppercase;text-shadow:0 0 6px #f00,0 0 2px #0f0;"
                          "letter-spacing:4px;word-spacing:12px;font-variant:small-caps;font-feature-settings:'smcp';"
                          "dominant-baseline:hanging;font-style:italic;font-weight:900}</style>"},
        {.name = "text styles of its own on every text",
         .head = resets + "<style>text{text-transform:lowercase;text-shadow:0 0 6px #f00;letter-spacing:4px;"
                          "word-spacing:12px;dominant-baseline:hanging;baseline-shift:30%;writing-mode:vertical-rl;"
                          "direction:rtl;unicode-bidi:bidi-override}</style>"},
    };
    const View view;
    int number = 0;
    for (const Host& host : hosts) {
        for (const auto& [form, head, body] :
             {std::tuple{"inline", std::string(), inline_fragment}, std::tuple{"apart", style, apart}}) {
            const std::string what =
                std::string("a fragment with its style ") + form + " in a host page with " + host.name;
            const std::string html = host_page(host, head, body);
            const std::string page = d.dir.file("host-" + std::to_string(++number) + ".html");
            write_file_bytes(page, html);
            expect_cells(fonts, view, host.block, page, html, d, what);
            if (is_firefox()) {
                continue;
            }
            const std::vector<double> colour =
                measure(fonts, view, d, html,
                        "getComputedStyle(document.querySelector('.plume-text p')).color.match(/\\d+/g).map(Number)");
            EXPECT_EQ(colour, (std::vector<double>{kWordsColour.red, kWordsColour.green, kWordsColour.blue})) << what;
        }
    }
}

// The base64 of a text's SHA-256, as a policy's 'sha256-...' names it.
std::string sha256_base64(const ScratchDir& dir, const std::string& text) {
    write_file_bytes(dir.file("hashed.txt"), text);
    std::string hash =
        run_command(
            "python3 -c 'import base64,hashlib,sys;"
            "print(base64.b64encode(hashlib.sha256(open(sys.argv[1],\"rb\").read()).digest()).decode())' " +
            dir.file("hashed.txt"))
            .output;
    while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r')) {
        hash.pop_back();
    }
    return hash;
}

// A host whose policy refuses inline styles (style-src 'self', as
// security-minded sites ship): the block's style and font are refused, yet
// every background, line and block keeps its colour, since the colours are
// presentation attributes, which are no style; only the letters fall back
// to another font. (The style that hides the glyphs for the check of the
// backgrounds is let in by its hash.)
TEST(PlumeviewBrowser, AHostThatRefusesInlineStylesKeepsTheGrid) {
    std::string why;
    ASSERT_TRUE(browser_starts(why)) << why;
    const NoMonospaceFonts fonts;
    Display d;
    make_display(d, 1);  // White: lines of several colours, grey backgrounds
    ASSERT_EQ(run_command(std::string(PLUMEVIEW_BINARY) + " --html --fragment " + d.dir.file("inline.inc") + " " +
                          d.dir.file("plume.ans"))
                  .status,
              0);
    // The host's own style and the check's are let in by their hashes, as a
    // host's own stylesheet would be by 'self'; the block's is not.
    const std::string hiding = ".plume-screen .plume-glyphs{display:none!important}";
    const std::string own = "body{margin:0;padding:24px;background:#1c1c1c}";
    const std::string policy = "default-src 'none'; style-src 'self' 'sha256-" + sha256_base64(d.dir, hiding) +
                               "' 'sha256-" + sha256_base64(d.dir, own) + "'";
    const Host host{
        .name = "a policy of style-src 'self'",
        .head = "<meta http-equiv=\"Content-Security-Policy\" content=\"" + policy + "\"><style>" + own + "</style>"};
    const std::string html = host_page(host, "", read_file_bytes(d.dir.file("inline.inc")));
    const View view;
    const Grid grid = grid_of(view, host.block);
    Picture shown;
    write_file_bytes(d.dir.file("policy.html"), html);
    ASSERT_TRUE(screenshot(fonts, view, d.dir.file("policy.html"), shown));
    ASSERT_TRUE(block_is_placed(shown, view, host.block, why)) << why;
    EXPECT_EQ(count_broken_joins(shown, grid, d.screen, host.name), 0);
    write_file_bytes(d.dir.file("policy-hidden.html"), without_glyphs(html));
    Picture backgrounds;
    ASSERT_TRUE(screenshot(fonts, view, d.dir.file("policy-hidden.html"), backgrounds));
    EXPECT_EQ(count_wrong_backgrounds(backgrounds, grid, d.screen, host.name + " without glyphs"), 0);
    EXPECT_EQ(count_seams(backgrounds, grid, d.screen, host.name + " without glyphs"), 0);
}

// A visitor who selects all and copies gets the words once, in reading
// order: the banner and the caption once each, not again from the
// picture's letters (in the White scheme the banner also came in pieces).
TEST(PlumeviewBrowser, ACopyOfThePageHoldsTheWordsOnce) {
    if (is_firefox()) {
        GTEST_SKIP() << "Firefox dumps no DOM";
    }
    std::string why;
    ASSERT_TRUE(browser_starts(why)) << why;
    const NoMonospaceFonts fonts;
    for (const int scheme : {1, 3}) {
        Display d;
        make_display(d, scheme);
        const std::vector<double> counts =
            measure(fonts, View{}, d, d.html,
                    "(() => { const s = window.getSelection(); s.selectAllChildren(document.body);"
                    " const t = s.toString();"
                    " return ['Plumewhistler Team', 'thought for you'].map(w => t.split(w).length - 1); })()");
        EXPECT_EQ(counts, (std::vector<double>{1, 1})) << "scheme " << scheme;
    }
}

// A host's column narrower than a phone (a sidebar): the grid scales down
// to it whole and stays inside it, the words wrap below, a long one too.
TEST(PlumeviewBrowser, AFragmentFitsANarrowColumn) {
    std::string why;
    ASSERT_TRUE(browser_starts(why)) << why;
    const NoMonospaceFonts fonts;
    Display d;
    make_display(d, 2, "Supercalifragilisticexpialidocious, said the sysop.");
    ASSERT_EQ(run_command(std::string(PLUMEVIEW_BINARY) + " --html --fragment " + d.dir.file("inline.inc") + " " +
                          d.dir.file("plume.ans"))
                  .status,
              0);
    const std::string fragment = read_file_bytes(d.dir.file("inline.inc"));
    for (const int column : {160, 200}) {
        const Host host{.name = std::to_string(column) + " px column",
                        .head = "<style>body{margin:0;padding:24px;background:#1c1c1c}</style>",
                        .open = "<aside style=\"width:" + std::to_string(column) + "px\">",
                        .close = "</aside>",
                        .block = Placement{.width = column}};
        const std::string html = host_page(host, "", fragment);
        const std::string page = d.dir.file("column-" + std::to_string(column) + ".html");
        write_file_bytes(page, html);
        const View view{.scale = 3, .width = kPhoneWidth, .height = kPhoneHeight};
        expect_cells(fonts, view, host.block, page, html, d, "a fragment in a " + host.name);
        if (is_firefox()) {
            continue;
        }
        const std::vector<double> seen =
            measure(fonts, view, d, html,
                    "[document.querySelector('.plume-screen').getBoundingClientRect().left,"
                    " document.querySelector('.plume-screen').getBoundingClientRect().right,"
                    " document.querySelector('.plume-display').getBoundingClientRect().right,"
                    " document.querySelector('aside').getBoundingClientRect().right,"
                    " document.querySelector('.plume-text').scrollWidth,"
                    " document.querySelector('.plume-text').clientWidth]");
        ASSERT_EQ(seen.size(), 6u) << host.name;
        EXPECT_EQ(seen[0], kBodyPadding) << host.name;
        EXPECT_EQ(seen[1], kBodyPadding + column) << host.name << ": the grid is not the column's width";
        EXPECT_LE(seen[2], seen[3]) << host.name << ": the block runs out of the column";
        EXPECT_LE(seen[4], seen[5]) << host.name << ": the words run out of the block";
    }
}

// axe-core's rules, on a page of its own and on a host page that holds the
// fragment (the host's own part as a board's page has it): no violation.
// The page's policy, which lets no script run, is left out of the copy
// that axe reads.
TEST(PlumeviewBrowser, AxeFindsNoViolationInAPageOrAHost) {
    if (is_firefox()) {
        GTEST_SKIP() << "Firefox dumps no DOM";
    }
    std::string why;
    ASSERT_TRUE(browser_starts(why)) << why;
    const std::string folder = std::string(PLUME_BUILD_DIR) + "/axe";
    const std::string axe = folder + "/node_modules/axe-core/axe.min.js";
    const Command fetched = run_command(std::string(PLUME_SOURCE_DIR) + "/tools/fetch_npm.sh " + folder +
                                        " axe-core@4.14.1 " + axe + " 2>&1");
    ASSERT_EQ(fetched.status, 0) << fetched.output;
    const std::string script = read_file_bytes(axe);
    const NoMonospaceFonts fonts;
    Display d;
    make_display(d, 1);
    ASSERT_EQ(run_command(std::string(PLUMEVIEW_BINARY) + " --html --fragment " + d.dir.file("inline.inc") + " " +
                          d.dir.file("plume.ans"))
                  .status,
              0);
    const Host host{.name = "a board's page",
                    .head = "<title>A board</title>",
                    .open = "<main><h1>A board</h1>",
                    .close = "</main>"};
    std::string hosting = host_page(host, "", read_file_bytes(d.dir.file("inline.inc")));
    hosting.replace(hosting.find("<html>"), 6, "<html lang=\"en\">");
    for (const auto& [name, page] : {std::pair{"the page", d.html}, {"a host page", hosting}}) {
        std::string checked = page;
        if (const std::size_t policy = checked.find("<meta http-equiv=\"Content-Security-Policy\"");
            policy != std::string::npos) {
            checked.erase(policy, checked.find('>', policy) + 1 - policy);
        }
        checked.insert(checked.rfind("</body>"),
                       "<script>" + script +
                           "</script><script>axe.run(document).then(r => document.body.setAttribute('data-axe', "
                           "r.violations.map(v => v.id + ':' + v.nodes.length).join(' ') || 'none'));</script>");
        write_file_bytes(d.dir.file("axe.html"), checked);
        const Command dom = run_command(
            browser(fonts, View{}, "--virtual-time-budget=10000 --dump-dom file://" + d.dir.file("axe.html")));
        EXPECT_EQ(element_text(dom.output, "data-axe=\"", "\""), "none") << name;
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
        run_command(browser(fonts, View{}, "--log-net-log=" + log + " --dump-dom file://" + dir.file(name)));
        const std::string events = read_file_bytes(log);
        ASSERT_NE(events.find("\"events\""), std::string::npos) << name << ": no network log";
        EXPECT_EQ(events.find("\"url\":\"") != std::string::npos, requests) << name;
    }
}

}  // namespace
}  // namespace plume
