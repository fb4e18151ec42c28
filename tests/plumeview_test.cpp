#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "config/bbs_types.h"
#include "generator/ansi_display.h"
#include "generator/ascii_display.h"
#include "platform/ansi_interpreter.h"
#include "platform/cp437.h"
#include "test_support.h"
#include "tools/plumeview/display_view.h"
#include "tools/plumeview/html_render.h"
#include "tools/plumeview/page_font.h"
#include "tools/plumeview/page_font/page_strokes.h"
#include "tools/plumeview/pc_palette.h"
#include "tools/plumeview/png_render.h"

namespace plume {
namespace {

using test::read_file_bytes;
using test::row_text;
using test::ScratchDir;
using test::write_file_bytes;

const ThoughtRecord kThought("Every BBS deserves a thought of the day.");

std::string ansi_display_of(ColorLayout layout, BbsType type = BbsType::PCBoard) {
    return ansi_display_bytes(type, layout, kThought, "2.20");
}

// A UTF-8 terminal's stream read back into code page 437 bytes, escape
// sequences as they are, so that the project's interpreter can draw it.
std::string utf8_to_cp437(std::string_view utf8) {
    std::string bytes;
    std::size_t position = 0;
    while (position < utf8.size()) {
        char32_t code_point = 0;
        std::uint8_t byte = '?';
        if (decode_utf8(utf8, position, code_point) && !cp437_from_unicode(code_point, byte)) {
            byte = '?';
        }
        bytes.push_back(static_cast<char>(byte));
    }
    return bytes;
}

// What a terminal shows of plumeview's output is the screen the display
// draws, cell by cell, for every scheme; the package's codes are not on it.
TEST(Plumeview, TerminalOutputDrawsTheDisplaysScreen) {
    for (ColorLayout layout : {ColorLayout::White, ColorLayout::Blue, ColorLayout::Red, ColorLayout::Purple}) {
        const std::string display = ansi_display_of(layout);
        const TextScreen screen = view_display(display);
        const TextScreen shown = interpret_ansi(utf8_to_cp437(screen_for_terminal(screen)));
        test::expect_screen(shown, test::ExpectedScreen{screen.cells}, "scheme " + std::to_string(int(layout)));
        for (int row = 1; row <= kScreenRows; ++row) {
            EXPECT_EQ(row_text(screen, row).find("@PAUSE@"), std::string::npos) << row;
            EXPECT_EQ(row_text(screen, row).find("@CLS@"), std::string::npos) << row;
        }
        // Only the codes are left out: without them the display draws the same.
        EXPECT_EQ(screen.cells, interpret_ansi(ansi_display_of(layout, BbsType::None)).cells);
    }
}

// Trailing blanks go from plain text whatever their colour; on a terminal
// every line ends with its colours reset, so none runs on into the next.
TEST(Plumeview, LineEndsInTextAndOnATerminal) {
    TextScreen screen;
    write_cell(screen, 1, 1, Cell{'A', 0x07});
    write_cell(screen, 2, 1, Cell{' ', 0x10});  // a blank on blue
    write_cell(screen, 3, 1, Cell{' ', 0x47});
    write_cell(screen, 1, 2, Cell{'B', 0x1F});
    EXPECT_EQ(screen_as_text(screen), "A\nB\n");
    const std::string out = screen_for_terminal(screen);
    std::size_t lines = 0;
    for (std::size_t at = out.find("\r\n"); at != std::string::npos; at = out.find("\r\n", at + 2)) {
        EXPECT_EQ(out.compare(at - 4, 4, "\x1b[0m"), 0) << out;
        ++lines;
    }
    EXPECT_EQ(lines, 2u);
}

TEST(Plumeview, BrightColoursAsBrightNotBold) {
    TextScreen screen;
    write_cell(screen, 1, 1, Cell{'A', 0x1F});  // white on blue
    const std::string out = screen_for_terminal(screen);
    EXPECT_NE(out.find("\x1b[0;97;44mA"), std::string::npos) << out;
    EXPECT_EQ(out.find(";1;"), std::string::npos);
}

TEST(Plumeview, EveryPackagesCodesAreLeftOutOfBothDisplays) {
    for (const BbsTypeEntry& entry : bbs_types()) {
        const std::string ascii = ascii_display_bytes(entry.type, kThought, "2.20");
        EXPECT_EQ(strip_bbs_codes(ascii), ascii_display_bytes(BbsType::None, kThought, "2.20")) << entry.code;
        const std::string ansi = ansi_display_of(ColorLayout::Red, entry.type);
        EXPECT_EQ(strip_bbs_codes(ansi), ansi_display_of(ColorLayout::Red, BbsType::None)) << entry.code;
        EXPECT_TRUE(looks_like_display(ascii));
        EXPECT_TRUE(looks_like_display(ansi));
    }
    EXPECT_FALSE(looks_like_display("plume.ans\r\nplume.asc\r\nPCB\r\n5\r\n"));  // PLUME.CFG
    EXPECT_FALSE(looks_like_display(std::string(" \r\n") + '\0'));
    EXPECT_FALSE(looks_like_display(" \r\n" + std::string(70000, 'x')));
}

TEST(Plumeview, PlainTextWithTrailingBlanksCut) {
    const TextScreen screen = view_display(ascii_display_bytes(BbsType::Wildcat, kThought, "2.20"));
    const std::string text = screen_as_text(screen);
    EXPECT_EQ(text.rfind("\n\n   \u250C", 0), 0u) << text.substr(0, 20);
    EXPECT_NE(text.find("\n    Every BBS deserves a thought of the day.\n"), std::string::npos);
    EXPECT_EQ(text.find(" \n"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
}

// The PNG's width and height from its header.
std::pair<int, int> png_size(const std::string& png) {
    auto number = [&](std::size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    return {number(16), number(20)};
}

// The screen's PNG, through the library opened as plumeview opens it.
std::string png_of(const TextScreen& screen) {
    PngRenderer renderer;
    std::string problem;
    std::string png;
    int error = 0;
    EXPECT_TRUE(open_png_renderer(renderer, problem)) << problem;
    EXPECT_TRUE(renderer.library != nullptr && render_png(renderer, screen, png, problem, error)) << problem;
    close_png_renderer(renderer);
    return png;
}

TEST(Plumeview, PngInThePcFont) {
    const std::string white = png_of(view_display(ansi_display_of(ColorLayout::White)));
    const std::string red = png_of(view_display(ansi_display_of(ColorLayout::Red)));
    const std::string blank = png_of(TextScreen{});
    ASSERT_GT(white.size(), 24u);
    EXPECT_EQ(white.substr(1, 3), "PNG");
    EXPECT_EQ(png_size(white), (std::pair<int, int>{640, 400}));  // 80x25 cells of 8x16 pixels
    EXPECT_NE(white, blank);
    EXPECT_NE(white, red);
}

// The PNG's palette: the one palette, in the PC's order.
TEST(Plumeview, PngHasThePalette) {
    const std::string png = png_of(view_display(ansi_display_of(ColorLayout::Blue)));
    const std::size_t chunk = png.find("PLTE");
    ASSERT_NE(chunk, std::string::npos);
    for (int color = 0; color < pc::kColorCount; ++color) {
        const std::size_t at = chunk + 4 + static_cast<std::size_t>(color) * 3;
        const Rgb seen{static_cast<std::uint8_t>(png[at]), static_cast<std::uint8_t>(png[at + 1]),
                       static_cast<std::uint8_t>(png[at + 2])};
        EXPECT_EQ(seen, rgb_of(color)) << color;
    }
}

// The grid as one picture: each background colour one shape and each
// colour's lines and blocks one, in the cell's 8 x 16 units; each run of
// letters of one colour one text at its cell, blanks between them kept,
// a line ending it; blinking shown as not blinking.
TEST(Plumeview, HtmlPictureShapesRunsAndEscapes) {
    TextScreen screen;
    write_cell(screen, 1, 2, Cell{'<', 0x1F});
    write_cell(screen, 2, 2, Cell{'&', 0x1F});
    write_cell(screen, 3, 2, Cell{'"', 0x9F});  // blinking: the same run
    write_cell(screen, 4, 2, Cell{'\'', 0x1F});
    write_cell(screen, 5, 2, Cell{0xC4, 0x07});  // a line ends the run
    write_cell(screen, 6, 2, Cell{'>', 0x4E});
    write_cell(screen, 8, 3, Cell{' ', 0x10});  // a blank in colour ends the picture
    write_cell(screen, 1, 1, Cell{'a', 0x07});
    write_cell(screen, 3, 1, Cell{'b', 0x07});  // the blank between stays in the run
    const std::string fragment = screen_as_html(screen, HtmlForm::Fragment);
    const std::size_t style_end = fragment.find("</style>\n");
    ASSERT_NE(style_end, std::string::npos);
    // Left to right whatever the host's direction; each colour also as a
    // presentation attribute, which no host's policy on styles refuses.
    EXPECT_EQ(fragment.rfind("<div class=\"plume-display\" dir=\"ltr\">\n<svg class=\"plume-screen\" viewBox=\"0 0 "
                             "832 92\" width=\"832\" height=\"92\" direction=\"ltr\" aria-hidden=\"true\">\n<style>\n",
                             0),
              0u)
        << fragment.substr(0, 200);
    EXPECT_EQ(fragment.substr(style_end + 9, fragment.find("</svg>") - style_end - 9),
              "<rect class=\"plume-b0\" fill=\"#000000\" width=\"832\" height=\"92\"/>\n"
              "<g transform=\"matrix(1.25 0 0 1.25 16 16)\">\n"
              "<g class=\"plume-cells\" shape-rendering=\"crispEdges\">\n"
              "<path class=\"plume-b1\" fill=\"#0000aa\" d=\"M0 16h32v16h-32zM56 32h8v16h-8z\"/>\n"
              "<path class=\"plume-b4\" fill=\"#aa0000\" d=\"M40 16h8v16h-8z\"/>\n"
              "</g>\n<g class=\"plume-glyphs\" direction=\"ltr\" writing-mode=\"lr-tb\" letter-spacing=\"0\" "
              "word-spacing=\"0\" dominant-baseline=\"alphabetic\" baseline-shift=\"baseline\" text-anchor=\"start\" "
              "font-family=\"'Plume Cells', monospace\" font-size=\"16\" font-style=\"normal\" font-weight=\"400\" "
              "font-variant=\"normal\">\n"
              "<path class=\"plume-f7\" fill=\"#aaaaaa\" d=\"M32 23h8v2h-8z\"/>\n"
              "<text class=\"plume-f7\" fill=\"#aaaaaa\" x=\"0\" y=\"12.8\" textLength=\"24\">a b</text>\n"
              "<text class=\"plume-f15\" fill=\"#ffffff\" x=\"0\" y=\"28.8\" "
              "textLength=\"32\">&lt;&amp;&quot;&#39;</text>\n"
              "<text class=\"plume-f14\" fill=\"#ffff55\" x=\"40\" y=\"28.8\" textLength=\"8\">&gt;</text>\n"
              "</g>\n</g>\n");
    const std::string style = fragment.substr(0, style_end);
    for (const std::string rule :
         {".plume-display .plume-f15{fill:#ffffff}", ".plume-display .plume-f14{fill:#ffff55}",
          ".plume-display .plume-f7{fill:#aaaaaa}", ".plume-display .plume-b1{fill:#0000aa}",
          ".plume-display .plume-b4{fill:#aa0000}", ".plume-display .plume-b0{fill:#000000}"}) {
        EXPECT_NE(style.find(rule), std::string::npos) << rule;
    }
    EXPECT_EQ(style.find("plume-f1{"), std::string::npos);  // a colour no cell has needs no class
    EXPECT_EQ(fragment.find("<html"), std::string::npos);
    // Every class of the fragment is the block's, or under its prefix.
    for (std::size_t at = fragment.find("class=\""); at != std::string::npos; at = fragment.find("class=\"", at + 1)) {
        EXPECT_EQ(fragment.compare(at + 7, 6, "plume-"), 0) << fragment.substr(at, 30);
    }
    const std::string page = screen_as_html(screen, HtmlForm::Page);
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n", 0), 0u);
    EXPECT_NE(page.find("<title>A thought of the day</title>"), std::string::npos);  // no caption on this screen
    EXPECT_NE(page.find("content=\"default-src 'none'; style-src 'unsafe-inline'; font-src data:\""),
              std::string::npos);
    // Without its style the fragment is the block alone, as in the page.
    const std::string alone = screen_as_html(screen, HtmlForm::FragmentAlone);
    EXPECT_EQ(alone, fragment.substr(0, fragment.find("<style>")) + fragment.substr(style_end + 9));
    // The page holds it as its main landmark, its first words the page's
    // heading.
    std::string in_page = alone;
    const std::size_t words = in_page.find("<p>", in_page.find("plume-text"));
    in_page.replace(in_page.find("</p>", words), 4, "</h1>");
    in_page.replace(words, 3, "<h1>");
    EXPECT_NE(page.find("<main>\n" + in_page + "</main>\n"), std::string::npos);
    // The blank screen: the picture's padding alone.
    EXPECT_NE(screen_as_html(TextScreen{}, HtmlForm::FragmentAlone).find("viewBox=\"0 0 832 32\""), std::string::npos);
}

// The units of the picture that a colour's glyph paths cover, each path a
// list of "Mx yhWvHh-Wz" boxes.
std::set<std::pair<int, int>> units_painted(const std::string& fragment, int color) {
    std::set<std::pair<int, int>> units;
    const std::string start = "<path class=\"plume-f" + std::to_string(color) + "\"";
    const std::size_t path = fragment.find(start);
    if (path == std::string::npos) {
        return units;
    }
    const std::size_t d = fragment.find(" d=\"", path) + 4;
    const std::string boxes = fragment.substr(d, fragment.find('"', d) - d);
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    for (std::size_t at = 0; at < boxes.size(); at = boxes.find('M', at + 1)) {
        if (std::sscanf(boxes.c_str() + at, "M%d %dh%dv%d", &left, &top, &width, &height) != 4) {
            ADD_FAILURE() << "a box of another shape: " << boxes.substr(at, 24);
            break;
        }
        for (int x = left; x < left + width; ++x) {
            for (int y = top; y < top + height; ++y) {
                units.insert({x, y});
            }
        }
        if (boxes.find('M', at + 1) == std::string::npos) {
            break;
        }
    }
    return units;
}

// The lines and blocks of one colour, merged into as few boxes as they
// can be, cover the units that the font's strokes of each cell cover, not
// one more or less: lines that meet, a corner after a line (a band of two
// heights: the line's and the corner's arm above its stem), double lines,
// blocks of a full and a half cell side by side and one above the other.
TEST(Plumeview, MergedLinesAndBlocksCoverWhatTheFontDraws) {
    const char* rows[] = {
        "\xC4\xBF \xDA\xC4\xC2\xC4\xBF", "\xCD\xBB \xC9\xCD\xCB\xCD\xBB", "\xDB\xDC\xDB\xDF\xDD\xDE\xDB",
        "\xB3\xC3\xC5\xB4\xBA\xCC\xCE",  "\xC0\xC1\xD9 \xC8\xCA\xBC",     "\xDC\xDC\xDF\xDF\xDB\xDB\xDB",
    };
    TextScreen screen;
    std::set<std::pair<int, int>> drawn;
    for (int row = 1; row <= static_cast<int>(std::size(rows)); ++row) {
        for (int column = 1; rows[row - 1][column - 1] != '\0'; ++column) {
            const auto byte = static_cast<std::uint8_t>(rows[row - 1][column - 1]);
            write_cell(screen, column + 1, row + 1, Cell{byte, 0x07});
            if (byte < kFirstStrokedByte || byte > kLastStrokedByte) {
                continue;
            }
            const StrokedGlyph& glyph = kStrokedGlyphs[byte - kFirstStrokedByte];
            for (std::size_t i = 0; i < glyph.count; ++i) {
                const GridRectangle& r = glyph.strokes[i];
                for (int x = column * 8 + r.left; x < column * 8 + r.right; ++x) {
                    for (int y = row * 16 + r.top; y < row * 16 + r.bottom; ++y) {
                        drawn.insert({x, y});
                    }
                }
            }
        }
    }
    const std::string fragment = screen_as_html(screen, HtmlForm::FragmentAlone);
    const std::set<std::pair<int, int>> painted = units_painted(fragment, 7);
    std::vector<std::pair<int, int>> differ;
    std::set_symmetric_difference(painted.begin(), painted.end(), drawn.begin(), drawn.end(),
                                  std::back_inserter(differ));
    EXPECT_TRUE(differ.empty()) << differ.size() << " units differ, the first at " << differ.front().first << ","
                                << differ.front().second;
    EXPECT_EQ(fragment.find("<text"), std::string::npos) << "a line or block drawn as a letter";
}

// Where a line goes on into the next cell in another colour (the White
// scheme's frames), the colour drawn first runs one unit under the other,
// so that no device pixel of background shows between them at a
// fractional scale; a line of one colour, and a stroke that meets no
// other, stay as the font draws them.
TEST(Plumeview, ALineThatChangesColourOverlapsAtTheJoin) {
    TextScreen screen;
    write_cell(screen, 1, 1, Cell{0xB3, 0x0F});  // white over
    write_cell(screen, 1, 2, Cell{0xB3, 0x08});  // dark grey: drawn first, runs up under the white
    write_cell(screen, 3, 1, Cell{0xC4, 0x0E});  // yellow, drawn after
    write_cell(screen, 4, 1, Cell{0xC4, 0x02});  // green: runs left under the yellow
    write_cell(screen, 6, 1, Cell{0xC4, 0x07});  // one colour: no overlap
    write_cell(screen, 7, 1, Cell{0xC4, 0x07});
    const std::string fragment = screen_as_html(screen, HtmlForm::FragmentAlone);
    const auto path_of = [&](int color) {
        const std::size_t at = fragment.find("<path class=\"plume-f" + std::to_string(color) + "\"");
        return at == std::string::npos ? std::string() : fragment.substr(at, fragment.find("/>", at) - at);
    };
    // '│' is a stroke of 2 units at x 3 over the cell's 16; '─' one at y 7.
    EXPECT_NE(path_of(15).find("d=\"M3 0h2v16h-2z\""), std::string::npos) << path_of(15);
    EXPECT_NE(path_of(8).find("d=\"M3 15h2v17h-2z\""), std::string::npos) << path_of(8);
    EXPECT_NE(path_of(14).find("d=\"M16 7h8v2h-8z\""), std::string::npos) << path_of(14);
    EXPECT_NE(path_of(2).find("d=\"M23 7h9v2h-9z\""), std::string::npos) << path_of(2);
    EXPECT_NE(path_of(7).find("d=\"M40 7h16v2h-16z\""), std::string::npos) << path_of(7);
}

// A page carries the glyphs it draws and no others: small for the thought
// of every day, and at most 24 KiB for one of 70 glyphs that no other
// thought shares, each written as an entity where it is a sign.
TEST(Plumeview, APageCarriesTheGlyphsItDraws) {
    std::string every_glyph;
    for (int byte = 0x21; every_glyph.size() < 70; ++byte) {
        if (byte < 0xB0 || byte > 0xDF) {
            every_glyph.push_back(static_cast<char>(byte == 0x7F ? '&' : byte));
        }
    }
    const struct {
        std::string thought;
        std::size_t most;
    } cases[] = {{"Patience: the nightly mail run is still packing.", std::size_t{11} * 1024},
                 {every_glyph, std::size_t{24} * 1024}};
    for (const auto& c : cases) {
        for (ColorLayout layout : {ColorLayout::White, ColorLayout::Blue, ColorLayout::Red, ColorLayout::Purple}) {
            const TextScreen screen =
                view_display(ansi_display_bytes(BbsType::Wildcat, layout, ThoughtRecord(c.thought), "2.20"));
            EXPECT_LE(screen_as_html(screen, HtmlForm::Page).size(), c.most) << int(layout) << " " << c.thought;
        }
    }
}

std::string decoded_base64(std::string_view encoded) {
    constexpr std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string decoded;
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : encoded) {
        const std::size_t digit = kDigits.find(c);
        if (digit == std::string_view::npos) {
            break;
        }
        bits = (bits << 6) | static_cast<std::uint32_t>(digit);
        count += 6;
        if (count >= 8) {
            count -= 8;
            decoded.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return decoded;
}

// The style that fragments share carries the whole font (what a page
// carries is tested against fonttools); a page with no letters, no font.
TEST(Plumeview, TheSharedStyleCarriesTheWholeFont) {
    const std::string style = fragment_style();
    const std::string start = "src:url(data:font/woff2;base64,";
    const std::size_t from = style.find(start);
    ASSERT_NE(from, std::string::npos);
    const std::string encoded = style.substr(from + start.size(), style.find(')', from) - from - start.size());
    EXPECT_EQ(encoded.size() % 4, 0u);
    EXPECT_EQ(decoded_base64(encoded), page_font_woff2());
    for (HtmlForm form : {HtmlForm::Page, HtmlForm::Fragment}) {
        EXPECT_EQ(screen_as_html(TextScreen{}, form).find("@font-face"), std::string::npos) << int(form);
    }
}

// The display's words follow the grid as text, the frames left out, in
// the order of their rows; the grid itself is hidden from screen readers.
TEST(Plumeview, HtmlCarriesTheWordsAsText) {
    const ThoughtRecord thought("Th\xCDught & <more>");
    const TextScreen screen = view_display(ansi_display_bytes(BbsType::None, ColorLayout::Blue, thought, "2.20"));
    const std::string page = screen_as_html(screen, HtmlForm::Page);
    const std::size_t text = page.find("<div class=\"plume-text\">");
    ASSERT_NE(text, std::string::npos);
    EXPECT_EQ(page.substr(text, page.find("</div>", text) - text),
              "<div class=\"plume-text\"><h1>Plumewhistler v2.20 (c) 2026 Plumewhistler Team</h1>"
              "<p>Just a little thought for you...</p><p>Th\u2550ught &amp; &lt;more&gt;</p>");
    // A fragment leaves the headings to its host.
    EXPECT_EQ(screen_as_html(screen, HtmlForm::Fragment).find("<h1>"), std::string::npos);
    EXPECT_LT(page.find("aria-hidden=\"true\""), text);
}

// The style for a host's head serves every display: a class for every
// colour of text and of background a fragment can use, the font once.
TEST(Plumeview, TheFragmentsStyleServesEveryDisplay) {
    const std::string style = fragment_style();
    EXPECT_EQ(style.rfind("<style>\n", 0), 0u);
    for (int colour = 0; colour < 16; ++colour) {
        const std::string text = ".plume-f" + std::to_string(colour) + "{fill:#";
        EXPECT_NE(style.find(text), std::string::npos) << text;
        const std::string background = ".plume-b" + std::to_string(colour) + "{fill:#";
        EXPECT_EQ(style.find(background) != std::string::npos, colour < 8) << background;
    }
    EXPECT_EQ(style.find("@font-face"), style.rfind("@font-face"));
    EXPECT_NE(style.find("@font-face"), std::string::npos);
}

// The title is the thought of every display, ANSI and ASCII alike.
TEST(Plumeview, HtmlTitleIsTheThought) {
    const ThoughtRecord thought("A <b>bold</b> & \"quoted\" thought");
    for (ColorLayout layout : {ColorLayout::White, ColorLayout::Blue, ColorLayout::Red, ColorLayout::Purple}) {
        const TextScreen screen = view_display(ansi_display_bytes(BbsType::Wildcat, layout, thought, "2.20"));
        EXPECT_EQ(displayed_thought(screen), thought.view()) << int(layout);
        EXPECT_NE(screen_as_html(screen, HtmlForm::Page)
                      .find("<title>A &lt;b&gt;bold&lt;/b&gt; &amp; &quot;quoted&quot; thought</title>"),
                  std::string::npos);
    }
    EXPECT_EQ(displayed_thought(view_display(ascii_display_bytes(BbsType::Spitfire, thought, "2.20"))), thought.view());
}

int shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PlumeviewProgram, ShowsWritesAndRefusesClearly) {
    ScratchDir dir;
    write_file_bytes(dir.file("plume.ans"), ansi_display_of(ColorLayout::Purple));
    write_file_bytes(dir.file("PLUME.CFG"), "plume.ans\r\nplume.asc\r\nPCB\r\n4\r\n");
    const std::string view = std::string(PLUMEVIEW_BINARY) + " ";
    EXPECT_EQ(shell(view + dir.file("plume.ans") + " >" + dir.file("out")), 0);
    EXPECT_EQ(read_file_bytes(dir.file("out")), screen_as_text(view_display(ansi_display_of(ColorLayout::Purple))));
    EXPECT_EQ(shell(view + "--png " + dir.file("p.png") + " " + dir.file("plume.ans")), 0);
    EXPECT_EQ(png_size(read_file_bytes(dir.file("p.png"))), (std::pair<int, int>{640, 400}));
    struct Case {
        std::string arguments;
        int exit_code;
        std::string error;
    };
    const Case cases[] = {
        {dir.file("missing.ans"), 66, "missing.ans: No such file or directory"},
        {dir.file("PLUME.CFG"), 65, "PLUME.CFG: not a display file of plume"},
        {"--png " + dir.file("nodir/p.png") + " " + dir.file("plume.ans"), 73, "p.png: No such file or directory"},
        {"--html " + dir.file("nodir/p.html") + " " + dir.file("plume.ans"), 73, "p.html: No such file or directory"},
        // Never over the display itself, by its name or through a link.
        {"--png " + dir.file("plume.ans") + " " + dir.file("plume.ans"), 73, "plume.ans: is the display file itself"},
        {"--html " + dir.file("link") + " " + dir.file("plume.ans"), 73, "link: is the display file itself"},
        {"--html --fragment " + dir.file("plume.ans") + " " + dir.file("plume.ans"), 73, "is the display file itself"},
        {"", 64, "usage: plumeview FILE"},
        {"a b", 64, "usage: plumeview FILE"},
        {"-x", 64, "usage: plumeview FILE"},
        {"--html - " + dir.file("plume.ans") + " extra", 64, "usage: plumeview FILE"},
        {"--fragment - " + dir.file("plume.ans"), 64, "usage: plumeview FILE"},
        {"--html --style " + dir.file("s.inc") + " - " + dir.file("plume.ans"), 64, "usage: plumeview FILE"},
        {"--html --fragment --style " + dir.file("same.inc") + " " + dir.file("same.inc") + " " + dir.file("plume.ans"),
         64, "same.inc: the style and the fragment need two files"},
        {"--html --fragment --style " + dir.file("plume.ans") + " - " + dir.file("plume.ans"), 73,
         "is the display file itself"},
    };
    ASSERT_EQ(::symlink(dir.file("plume.ans").c_str(), dir.file("link").c_str()), 0);
    const std::string display = read_file_bytes(dir.file("plume.ans"));
    for (const Case& c : cases) {
        EXPECT_EQ(shell(view + c.arguments + " >/dev/null 2>" + dir.file("err")), c.exit_code) << c.arguments;
        EXPECT_NE(read_file_bytes(dir.file("err")).find(c.error), std::string::npos)
            << read_file_bytes(dir.file("err"));
        EXPECT_EQ(read_file_bytes(dir.file("plume.ans")), display) << c.arguments;
    }
    EXPECT_EQ(shell(view + "--version | grep -qx 'plumeview 2.20'"), 0);
    for (const std::string& arguments : {std::string("--version"), std::string("--help"), dir.file("plume.ans"),
                                         "--html - " + dir.file("plume.ans")}) {
        EXPECT_EQ(shell(view + arguments + " >/dev/full 2>" + dir.file("err")), 74) << arguments;
        EXPECT_EQ(read_file_bytes(dir.file("err")), "plumeview: standard output: No space left on device\n")
            << arguments;
    }
    // A file-size limit is told as what it is; the old picture stays.
    write_file_bytes(dir.file("old.png"), "old picture");
    EXPECT_EQ(shell("ulimit -f 2; " + view + "--png " + dir.file("old.png") + " " + dir.file("plume.ans") + " 2>" +
                    dir.file("err")),
              74);
    EXPECT_NE(read_file_bytes(dir.file("err")).find("File too large"), std::string::npos)
        << read_file_bytes(dir.file("err"));
    EXPECT_EQ(read_file_bytes(dir.file("old.png")), "old picture");
    // The page to a file, and the fragment to standard output.
    const TextScreen screen = view_display(display);
    EXPECT_EQ(shell(view + "--html " + dir.file("p.html") + " " + dir.file("plume.ans")), 0);
    EXPECT_EQ(read_file_bytes(dir.file("p.html")), screen_as_html(screen, HtmlForm::Page));
    EXPECT_EQ(shell(view + "--html --fragment - " + dir.file("plume.ans") + " >" + dir.file("out")), 0);
    EXPECT_EQ(read_file_bytes(dir.file("out")), screen_as_html(screen, HtmlForm::Fragment));
    // The style apart, and the fragment without it.
    EXPECT_EQ(shell(view + "--html --fragment --style " + dir.file("style.inc") + " " + dir.file("block.inc") + " " +
                    dir.file("plume.ans")),
              0);
    EXPECT_EQ(read_file_bytes(dir.file("style.inc")), fragment_style());
    EXPECT_EQ(read_file_bytes(dir.file("block.inc")), screen_as_html(screen, HtmlForm::FragmentAlone));
    EXPECT_FALSE(std::filesystem::exists(dir.file("same.inc")));
}

// libansilove is opened only for a PNG: with it gone, every other use still
// works, and --png says which package it needs.
TEST(PlumeviewProgram, WorksWithoutTheImageLibraryButForAPng) {
    if (::geteuid() != 0 || shell("unshare -m true 2>/dev/null") != 0) {
        GTEST_SKIP() << (::geteuid() != 0 ? "hiding a system library needs root"
                                          : "hiding a system library needs a mount namespace, which "
                                            "unshare -m cannot make here (a chroot or a container)");
    }
    ScratchDir dir;
    write_file_bytes(dir.file("plume.ans"), ansi_display_of(ColorLayout::Blue));
    write_file_bytes(dir.file("empty"), "");
    const std::string view = std::string(PLUMEVIEW_BINARY) + " ";
    // An empty file bound over the library, in a mount namespace of the
    // command's own, is what a machine without libansilove1 offers dlopen.
    const std::string hidden =
        "unshare -m sh -c 'for library in $(ldconfig -p | sed -n \"s/.*libansilove.so.1 .*=> //p\"); "
        "do mount --bind " +
        dir.file("empty") + " \"$library\" || exit 99; done; exec " + view;
    EXPECT_EQ(shell(hidden + "--html " + dir.file("p.html") + " " + dir.file("plume.ans") + "'"), 0);
    EXPECT_EQ(read_file_bytes(dir.file("p.html")),
              screen_as_html(view_display(ansi_display_of(ColorLayout::Blue)), HtmlForm::Page));
    EXPECT_EQ(shell(hidden + dir.file("plume.ans") + " >/dev/null'"), 0);
    EXPECT_EQ(shell(hidden + "--help >/dev/null'"), 0);
    EXPECT_EQ(
        shell(hidden + "--png " + dir.file("p.png") + " " + dir.file("plume.ans") + " 2>" + dir.file("err") + "'"), 69);
    EXPECT_EQ(read_file_bytes(dir.file("err"))
                  .rfind("plumeview: --png needs libansilove.so.1 (Debian package libansilove1): ", 0),
              0u)
        << read_file_bytes(dir.file("err"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("p.png")));
    // And the program names no image library of its own.
    EXPECT_NE(shell("readelf -d " + std::string(PLUMEVIEW_BINARY) + " | grep -q 'NEEDED.*libansilove'"), 0);
}

}  // namespace
}  // namespace plume
