#include "tools/plumeview/html_render.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/cp437.h"
#include "platform/pc_colors.h"
#include "support/base64.h"
#include "tools/plumeview/display_view.h"
#include "tools/plumeview/page_font.h"
#include "tools/plumeview/page_font/page_strokes.h"
#include "tools/plumeview/pc_palette.h"

namespace plume {
namespace {

// Every class is under this prefix, so that none meets a class of the page
// that includes a fragment.
constexpr std::string_view kDisplayClass = "plume-display";
constexpr std::string_view kBlockClass = "plume-screen";
constexpr std::string_view kCellsClass = "plume-cells";    // the backgrounds
constexpr std::string_view kGlyphsClass = "plume-glyphs";  // what is drawn on them
constexpr std::string_view kTextClass = "plume-text";
constexpr std::string_view kTextColorClass = "plume-f";
constexpr std::string_view kBackgroundClass = "plume-b";
constexpr std::string_view kCaption = "thought for you...";
constexpr std::uint8_t kFirstFrameByte = 0xB0;  // shades, lines and blocks of code page 437
constexpr std::uint8_t kLastFrameByte = 0xDF;
constexpr int kBackgroundColors = 8;
using ColorsUsed = std::array<bool, pc::kColorCount>;
using GlyphsUsed = std::array<bool, 256>;  // by the byte of code page 437

// The grid is one picture, an SVG that scales as a whole: inside it each
// cell is 8 x 16 units, the PC's cell, and everything of one colour is one
// shape (its backgrounds; its lines and blocks, as the page's font draws
// them), so that no boundary inside a colour can show at any scale, where
// boxes each rounded on their own left seams. Letters are the font's
// glyphs at 16 units, whatever a minimum font size says, since it leaves
// a picture's text alone. At 800 + 32 pixels wide the cells are 10 x 20
// pixels; a narrower block (a phone, a sidebar) scales the picture down.
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
constexpr int kPixelsWide = 832;  // the picture at its full size, padding included
constexpr int kPaddingPixels = 16;
constexpr int kPixelsPerCellRow = 20;
constexpr std::string_view kToPixels = "matrix(1.25 0 0 1.25 16 16)";  // grid units to the picture's pixels
// The baseline of a row, in tenths of a unit below its top: the font's
// ascent, 0.8 of its em.
constexpr int kBaselineTenths = 128;
constexpr std::string_view kFontFamily = "Plume Cells";

// The block's width is given, not taken from its content, so that a host
// that sizes an element to its content (a flex item, a table cell) does
// not shrink it to nothing. Everything the block depends on is set on its
// own elements, above a host page's rules.
constexpr std::string_view kDisplayStyle =
    "{display:block;box-sizing:border-box;width:832px;max-width:100%;margin:0;padding:0;border:0;background:#000;"
    "overflow:visible;text-align:left;direction:ltr;unicode-bidi:isolate}";
// The picture's letters are the words again: kept out of a selection, so
// that a visitor copies the words once, in reading order.
constexpr std::string_view kScreenStyle =
    "{display:block;box-sizing:content-box;width:100%;min-width:0;max-width:none;height:auto;max-height:none;"
    "margin:0;padding:0;border:0;overflow:hidden;background:none;direction:ltr;unicode-bidi:isolate;"
    "-webkit-user-select:none;user-select:none}";
// The glyphs' style but the font family, which kFontFamily names: every
// inherited property that moves or changes a glyph set back, as a widget's
// reset does, so that a host's direction, case, shadow, spacing, features
// or baseline never reaches the picture.
constexpr std::string_view kGlyphStyle =
    "white-space:pre;letter-spacing:0;word-spacing:0;font-kerning:none;font-variant-ligatures:none;"
    "text-rendering:geometricPrecision;text-anchor:start;stroke:none;text-transform:none;text-shadow:none;"
    "text-decoration:none;font-feature-settings:normal;font-variation-settings:normal;dominant-baseline:auto;"
    "alignment-baseline:auto;baseline-shift:0;writing-mode:horizontal-tb;text-orientation:mixed;direction:ltr;"
    "unicode-bidi:normal;font:normal normal 400 16px/1 ";
// The same, as presentation attributes, for a host whose policy refuses
// the block's style ('unsafe-inline' not allowed): they stand below any
// style, but above what is inherited from the host.
constexpr std::string_view kGlyphAttributes =
    "direction=\"ltr\" writing-mode=\"lr-tb\" letter-spacing=\"0\" word-spacing=\"0\" "
    "dominant-baseline=\"alphabetic\" baseline-shift=\"baseline\" text-anchor=\"start\" "
    "font-family=\"'Plume Cells', monospace\" font-size=\"16\" font-style=\"normal\" font-weight=\"400\" "
    "font-variant=\"normal\"";
constexpr std::string_view kTextStyle =
    "{display:block;box-sizing:content-box;margin:0;padding:0 1em 1em;border:0;background:none;color:#ccc;"
    "font:normal normal 400 16px/1.4 sans-serif;white-space:normal;overflow-wrap:anywhere;text-align:left;"
    "text-indent:0;text-transform:none;letter-spacing:normal;word-spacing:normal;text-shadow:none}";
// A host's rules for its paragraphs (a colour, a font, a margin) reach
// each of the words' own.
constexpr std::string_view kParagraphStyle =
    "{display:block;max-width:none;margin:.6em 0 0;padding:0;border:0;background:none;color:inherit;font:inherit;"
    "text-align:inherit;text-indent:0;text-transform:inherit;letter-spacing:inherit;word-spacing:inherit;"
    "text-shadow:none}";
constexpr std::string_view kPageStyle =
    "body{margin:0;padding:24px;background:#1c1c1c}\n@media (max-width:600px){body{padding:8px}}";
constexpr std::string_view kUntitled = "A thought of the day";
// Nothing may be fetched or run: only the page's own style and its own
// font apply.
constexpr std::string_view kContentPolicy = "default-src 'none'; style-src 'unsafe-inline'; font-src data:";

// A rectangle of the grid, in units.
struct Box {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
using ShapesOfColors = std::array<std::vector<Box>, pc::kColorCount>;

void append_hex(std::string& out, std::uint8_t byte) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 15]);
}

std::string hex_color(const Rgb& color) {
    std::string text = "#";
    for (std::uint8_t part : {color.red, color.green, color.blue}) {
        append_hex(text, part);
    }
    return text;
}

std::string color_class(std::string_view kind, int color) {
    return std::string(kind) + std::to_string(color);
}

// Tenths of a unit as an SVG number.
std::string tenths(int value) {
    return std::to_string(value / 10) + (value % 10 != 0 ? "." + std::to_string(value % 10) : "");
}

void append_escaped(std::string& out, char32_t glyph) {
    switch (glyph) {
        case '<':
            out += "&lt;";
            return;
        case '>':
            out += "&gt;";
            return;
        case '&':
            out += "&amp;";
            return;
        case '"':
            out += "&quot;";
            return;
        case '\'':
            out += "&#39;";
            return;
        default:
            append_utf8(out, glyph);
    }
}

std::string escaped(std::string_view utf8_text) {
    std::string out;
    std::size_t position = 0;
    char32_t code_point = 0;
    while (position < utf8_text.size()) {
        if (decode_utf8(utf8_text, position, code_point)) {
            append_escaped(out, code_point);
        }
    }
    return out;
}

bool is_blank(std::uint8_t byte) {
    return byte == ' ' || byte == 0 || byte == 0xFF;
}

bool is_stroked(std::uint8_t byte) {
    return byte >= kFirstStrokedByte && byte <= kLastStrokedByte;
}

// Boxes that meet or overlap along a row, then down a column, as one: the
// same shape in fewer bytes.
void merge_boxes(std::vector<Box>& boxes) {
    if (boxes.empty()) {
        return;
    }
    const auto merge = [&boxes](auto key, auto touches, auto extend) {
        std::sort(boxes.begin(), boxes.end(), [&](const Box& a, const Box& b) { return key(a) < key(b); });
        std::vector<Box> merged{boxes.front()};
        for (std::size_t i = 1; i < boxes.size(); ++i) {
            if (touches(merged.back(), boxes[i])) {
                extend(merged.back(), boxes[i]);
            } else {
                merged.push_back(boxes[i]);
            }
        }
        boxes.swap(merged);
    };
    const auto along_rows = [](const Box& b) { return std::array{b.top, b.bottom, b.left}; };
    const auto meet_in_row = [](const Box& a, const Box& b) {
        return a.top == b.top && a.bottom == b.bottom && b.left <= a.right;
    };
    const auto widen = [](Box& a, const Box& b) { a.right = std::max(a.right, b.right); };
    merge(along_rows, meet_in_row, widen);
    const auto down_columns = [](const Box& b) { return std::array{b.left, b.right, b.top}; };
    const auto meet_in_column = [](const Box& a, const Box& b) {
        return a.left == b.left && a.right == b.right && b.top <= a.bottom;
    };
    const auto lengthen = [](Box& a, const Box& b) { a.bottom = std::max(a.bottom, b.bottom); };
    merge(down_columns, meet_in_column, lengthen);
}

// Each colour's shape as one path, its boxes all drawn the same way round.
void append_paths(std::string& out, ShapesOfColors& shapes, std::string_view kind, ColorsUsed& used) {
    for (int color = 0; color < pc::kColorCount; ++color) {
        std::vector<Box>& boxes = shapes[static_cast<std::size_t>(color)];
        if (boxes.empty()) {
            continue;
        }
        merge_boxes(boxes);
        used[static_cast<std::size_t>(color)] = true;
        out += "<path class=\"" + color_class(kind, color) + "\" fill=\"" + hex_color(rgb_of(color)) + "\" d=\"";
        for (const Box& box : boxes) {
            const std::string width = std::to_string(box.right - box.left);
            out.append("M").append(std::to_string(box.left)).append(" ").append(std::to_string(box.top));
            out.append("h").append(width).append("v").append(std::to_string(box.bottom - box.top));
            out.append("h-").append(width).append("z");
        }
        out += "\"/>\n";
    }
}

// A row's letters, each run of one colour one text; blanks between letters
// of a colour stay in their run, and lines and blocks, being shapes, end it.
void append_row_text(std::string& out, const TextScreen& screen, int row, ColorsUsed& used, GlyphsUsed& glyphs) {
    int column = 1;
    while (column <= kScreenColumns) {
        const Cell first = read_cell(screen, column, row);
        if (is_blank(first.character) || is_stroked(first.character)) {
            ++column;
            continue;
        }
        const int color = pc::text_color_of(first.attribute);
        int end = column;  // one past the last letter of the run
        for (int next = column; next <= kScreenColumns; ++next) {
            const Cell cell = read_cell(screen, next, row);
            if (is_stroked(cell.character) ||
                (!is_blank(cell.character) && pc::text_color_of(cell.attribute) != color)) {
                break;
            }
            if (!is_blank(cell.character)) {
                end = next + 1;
            }
        }
        used[static_cast<std::size_t>(color)] = true;
        // The run's length is given too, so that a font other than the
        // page's (where the host's policy refused it) keeps the cells.
        out += "<text class=\"" + color_class(kTextColorClass, color) + "\" fill=\"" + hex_color(rgb_of(color)) +
               "\" x=\"" + std::to_string((column - 1) * kCellWidth) + "\" y=\"" +
               tenths((row - 1) * kCellHeight * 10 + kBaselineTenths) + "\" textLength=\"" +
               std::to_string((end - column) * kCellWidth) + "\">";
        for (; column < end; ++column) {
            const std::uint8_t character = read_cell(screen, column, row).character;
            const std::uint8_t byte = is_blank(character) ? std::uint8_t{' '} : character;
            glyphs[byte] = true;
            append_escaped(out, cp437_glyph(byte));
        }
        out += "</text>\n";
    }
}

// Whether the cell's glyph has a stroke that reaches its edge on `side`
// within the span from `from` to `to` (units across that edge).
enum class Edge : std::uint8_t { Left, Right, Top, Bottom };

bool reaches_edge(const Cell& cell, Edge side, int from, int to) {
    if (!is_stroked(cell.character)) {
        return false;
    }
    const StrokedGlyph& glyph = kStrokedGlyphs[cell.character - kFirstStrokedByte];
    for (std::size_t i = 0; i < glyph.count; ++i) {
        const GridRectangle& r = glyph.strokes[i];
        const bool vertical_edge = side == Edge::Left || side == Edge::Right;
        const int low = vertical_edge ? r.top : r.left;
        const int high = vertical_edge ? r.bottom : r.right;
        const bool at_edge = (side == Edge::Left && r.left == 0) || (side == Edge::Right && r.right == kCellWidth) ||
                             (side == Edge::Top && r.top == 0) || (side == Edge::Bottom && r.bottom == kCellHeight);
        if (at_edge && low < to && from < high) {
            return true;
        }
    }
    return false;
}

// Where a line goes on into the next cell in another colour, the colour
// drawn first runs one unit under the next, which is drawn over it: at a
// fractional scale, two strokes that only meet leave a device pixel of
// background between them.
void overlap_joins(const TextScreen& screen, int column, int row, int color, const GridRectangle& r, Box& box) {
    constexpr int kOverlap = 1;
    const auto continues_under = [&](int next_column, int next_row, Edge side, int from, int to) {
        if (next_column < 1 || next_column > kScreenColumns || next_row < 1 || next_row > kScreenRows) {
            return false;
        }
        const Cell next = read_cell(screen, next_column, next_row);
        return pc::text_color_of(next.attribute) > color && reaches_edge(next, side, from, to);
    };
    if (r.right == kCellWidth && continues_under(column + 1, row, Edge::Left, r.top, r.bottom)) {
        box.right += kOverlap;
    }
    if (r.left == 0 && continues_under(column - 1, row, Edge::Right, r.top, r.bottom)) {
        box.left -= kOverlap;
    }
    if (r.bottom == kCellHeight && continues_under(column, row + 1, Edge::Top, r.left, r.right)) {
        box.bottom += kOverlap;
    }
    if (r.top == 0 && continues_under(column, row - 1, Edge::Bottom, r.left, r.right)) {
        box.top -= kOverlap;
    }
}

// The rows down to the last that is not blank, as one picture: the
// backgrounds, then the lines and blocks, then the letters.
// `text_colors` and `backgrounds` mark each colour that has a class, and
// `glyphs` each glyph of the letters.
std::string block_picture(const TextScreen& screen, ColorsUsed& text_colors, ColorsUsed& backgrounds,
                          GlyphsUsed& glyphs) {
    const int rows = last_shown_row(screen);
    ShapesOfColors cells;
    ShapesOfColors strokes;
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            const Cell cell = read_cell(screen, column, row);
            const int left = (column - 1) * kCellWidth;
            const int top = (row - 1) * kCellHeight;
            if (const int background = pc::background_of(cell.attribute); background != pc::kBlack) {
                cells[static_cast<std::size_t>(background)].push_back(
                    Box{.left = left, .top = top, .right = left + kCellWidth, .bottom = top + kCellHeight});
            }
            if (is_stroked(cell.character)) {
                const StrokedGlyph& glyph = kStrokedGlyphs[cell.character - kFirstStrokedByte];
                const int color = pc::text_color_of(cell.attribute);
                for (std::size_t i = 0; i < glyph.count; ++i) {
                    const GridRectangle& r = glyph.strokes[i];
                    Box box{
                        .left = left + r.left, .top = top + r.top, .right = left + r.right, .bottom = top + r.bottom};
                    overlap_joins(screen, column, row, color, r, box);
                    strokes[static_cast<std::size_t>(color)].push_back(box);
                }
            }
        }
    }
    const int height = rows * kPixelsPerCellRow + 2 * kPaddingPixels;
    std::string out = "<svg class=\"" + std::string(kBlockClass) + "\" viewBox=\"0 0 " + std::to_string(kPixelsWide) +
                      " " + std::to_string(height) + "\" width=\"" + std::to_string(kPixelsWide) + "\" height=\"" +
                      std::to_string(height) + "\" direction=\"ltr\" aria-hidden=\"true\">\n";
    backgrounds[pc::kBlack] = true;
    out += "<rect class=\"" + color_class(kBackgroundClass, pc::kBlack) + "\" fill=\"" + hex_color(rgb_of(pc::kBlack)) +
           "\" width=\"" + std::to_string(kPixelsWide) + "\" height=\"" + std::to_string(height) + "\"/>\n";
    out += "<g transform=\"" + std::string(kToPixels) + "\">\n";
    // The backgrounds unsmoothed: two colours that meet share their pixel
    // boundary, with no blend of both over the black between them.
    out += "<g class=\"" + std::string(kCellsClass) + "\" shape-rendering=\"crispEdges\">\n";
    append_paths(out, cells, kBackgroundClass, backgrounds);
    out += "</g>\n<g class=\"" + std::string(kGlyphsClass) + "\" " + std::string(kGlyphAttributes) + ">\n";
    append_paths(out, strokes, kTextColorClass, text_colors);
    for (int row = 1; row <= rows; ++row) {
        append_row_text(out, screen, row, text_colors, glyphs);
    }
    return out + "</g>\n</g>\n";
}

// The page's font family from a font's bytes, of `format` (woff, woff2),
// for the characters that `range` names (empty: all the font has).
std::string font_face(std::string_view format, std::string_view font, std::string_view range) {
    return "@font-face{font-family:'" + std::string(kFontFamily) + "';src:url(data:font/" + std::string(format) +
           ";base64," + base64(font) + ") format('" + std::string(format) + "')" +
           (range.empty() ? "" : ";unicode-range:" + std::string(range)) + "}\n";
}

// The whole font, for the style that every display's fragments share.
std::string whole_font_face() {
    return font_face("woff2", page_font_woff2(), {});
}

// The font of the glyphs a display's letters show, and no other: a page
// carries what it draws. Its range lets a host that shows two displays, or
// the shared style beside one, join their faces into one family.
std::string own_font_face(const GlyphsUsed& glyphs) {
    std::vector<char32_t> characters;
    for (std::size_t byte = 0; byte < glyphs.size(); ++byte) {
        if (glyphs[byte]) {
            characters.push_back(cp437_glyph(static_cast<std::uint8_t>(byte)));
        }
    }
    std::sort(characters.begin(), characters.end());
    characters.erase(std::unique(characters.begin(), characters.end()), characters.end());
    const std::string font = cut_page_font(characters);
    if (font.empty()) {
        return {};
    }
    return font_face("woff", font, unicode_range_of(characters));
}

// The font, the block and the class of each colour that is marked used.
std::string block_style(std::string_view font_face, const ColorsUsed& text_colors, const ColorsUsed& backgrounds) {
    const std::string display = "." + std::string(kDisplayClass);
    const std::string screen = display + " ." + std::string(kBlockClass);
    std::string style(font_face);
    style += display + std::string(kDisplayStyle) + "\n";
    style += screen + std::string(kScreenStyle) + "\n";
    style += screen + " text{" + std::string(kGlyphStyle) + "'" + std::string(kFontFamily) + "',monospace}\n";
    style += display + " ." + std::string(kTextClass) + std::string(kTextStyle) + "\n";
    style += display + " ." + std::string(kTextClass) + " p," + display + " ." + std::string(kTextClass) + " h1" +
             std::string(kParagraphStyle) + "\n";
    for (int color = 0; color < pc::kColorCount; ++color) {
        if (text_colors[static_cast<std::size_t>(color)]) {
            style += display + " ." + color_class(kTextColorClass, color) + "{fill:" + hex_color(rgb_of(color)) + "}\n";
        }
    }
    for (int color = 0; color < kBackgroundColors; ++color) {
        if (backgrounds[static_cast<std::size_t>(color)]) {
            style +=
                display + " ." + color_class(kBackgroundClass, color) + "{fill:" + hex_color(rgb_of(color)) + "}\n";
        }
    }
    return style;
}

bool is_frame_or_blank(std::uint8_t byte) {
    return byte == ' ' || byte == 0 || (byte >= kFirstFrameByte && byte <= kLastFrameByte);
}

// A row's text without the frame and the blanks around it.
std::string framed_text(const TextScreen& screen, int row) {
    int first = 1;
    int last = kScreenColumns;
    while (first <= last && is_frame_or_blank(read_cell(screen, first, row).character)) {
        ++first;
    }
    while (last >= first && is_frame_or_blank(read_cell(screen, last, row).character)) {
        --last;
    }
    std::string text;
    for (int column = first; column <= last; ++column) {
        append_utf8(text, cp437_glyph(read_cell(screen, column, row).character));
    }
    return text;
}

// The display's words, row by row, without the frames around them: what a
// screen reader reads and a search engine finds, the grid being hidden.
// A page of its own has the first of them, the banner, as its heading; a
// fragment leaves the headings to its host.
std::string text_alternative(const TextScreen& screen, bool own_page) {
    std::string out = "<div class=\"" + std::string(kTextClass) + "\">";
    bool first = true;
    for (int row = 1; row <= kScreenRows; ++row) {
        if (const std::string text = framed_text(screen, row); !text.empty()) {
            const std::string_view element = first && own_page ? "h1" : "p";
            out += "<" + std::string(element) + ">" + escaped(text) + "</" + std::string(element) + ">";
            first = false;
        }
    }
    return out + "</div>\n";
}

// The picture's end and the text, after what goes inside the picture
// first (its style, in a fragment).
std::string display_block(const TextScreen& screen, const std::string& picture, std::string_view inside,
                          bool own_page = false) {
    const std::size_t start_end = picture.find('\n') + 1;
    return "<div class=\"" + std::string(kDisplayClass) + "\" dir=\"ltr\">\n" + picture.substr(0, start_end) +
           std::string(inside) + picture.substr(start_end) + "</svg>\n" + text_alternative(screen, own_page) +
           "</div>\n";
}

}  // namespace

std::string displayed_thought(const TextScreen& screen) {
    for (int row = 1; row <= kScreenRows; ++row) {
        if (framed_text(screen, row).find(kCaption) == std::string::npos) {
            continue;
        }
        for (int below = row + 1; below <= kScreenRows; ++below) {
            if (std::string text = framed_text(screen, below); !text.empty()) {
                return text;
            }
        }
        break;
    }
    return {};
}

std::string screen_as_html(const TextScreen& screen, HtmlForm form) {
    ColorsUsed text_colors{};
    ColorsUsed backgrounds{};
    GlyphsUsed glyphs{};
    const std::string picture = block_picture(screen, text_colors, backgrounds, glyphs);
    if (form == HtmlForm::FragmentAlone) {
        return display_block(screen, picture, {});
    }
    if (form == HtmlForm::Fragment) {
        // The style inside the picture: an SVG's style element may stand
        // anywhere in a body, where an HTML one may not, and it applies to
        // the whole page as one in the head would.
        return display_block(screen, picture,
                             "<style>\n" + block_style(own_font_face(glyphs), text_colors, backgrounds) + "</style>\n");
    }
    const std::string thought = displayed_thought(screen);
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
           std::string(kContentPolicy) +
           "\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           escaped(thought.empty() ? kUntitled : thought) + "</title>\n<style>\n" + std::string(kPageStyle) + "\n" +
           block_style(own_font_face(glyphs), text_colors, backgrounds) + "</style>\n</head>\n<body>\n<main>\n" +
           display_block(screen, picture, {}, true) + "</main>\n</body>\n</html>\n";
}

std::string fragment_style() {
    ColorsUsed text_colors{};
    ColorsUsed backgrounds{};
    text_colors.fill(true);
    std::fill_n(backgrounds.begin(), kBackgroundColors, true);
    return "<style>\n" + block_style(whole_font_face(), text_colors, backgrounds) + "</style>\n";
}

}  // namespace plume
