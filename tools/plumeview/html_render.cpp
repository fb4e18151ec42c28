#include "tools/plumeview/html_render.h"

#include <array>

#include "platform/cp437.h"
#include "platform/pc_colors.h"
#include "tools/plumeview/display_view.h"
#include "tools/plumeview/page_font.h"
#include "tools/plumeview/pc_palette.h"

namespace plume {
namespace {

// Every class is under this prefix, so that none meets a class of the page
// that includes a fragment.
constexpr std::string_view kBlockClass = "plume-screen";
constexpr std::string_view kAttributeClass = "plume-a";
constexpr std::uint8_t kScreenAttribute = Cell{}.attribute;  // the block's own colours
constexpr std::string_view kCaption = "thought for you...";
constexpr std::size_t kAttributeCount = 256;  // every attribute byte
using AttributesUsed = std::array<bool, kAttributeCount>;
constexpr std::uint8_t kFirstFrameByte = 0xB0;  // shades, lines and blocks of code page 437
constexpr std::uint8_t kLastFrameByte = 0xDF;

// The page's own font draws every cell: half an em wide, an em high, its
// lines reaching the cell's edges. Each row is an em high and each run of
// one colour a box of that height, so rows meet whatever the font's
// metrics; the block is 80 cells of 20 px where there is room, and scales
// down to the width of a narrower container (a phone) as one grid. Its
// width is given, not taken from its content, so that a host that sizes an
// element to its content (a flex item, a table cell) does not shrink it to
// nothing. Glyphs are placed at their exact advance (geometricPrecision),
// not each rounded to whole pixels, which at a scale of 1.25 would make
// every cell 13 pixels of 12.5. Everything the block depends on is set on
// its own elements, above a host page's rules.
constexpr std::string_view kFontFamily = "Plume Cells";
constexpr std::string_view kDisplayClass = "plume-display";
constexpr std::string_view kTextClass = "plume-text";
constexpr std::string_view kDisplayStyle =
    "{display:block;box-sizing:border-box;width:832px;max-width:100%;margin:0;padding:0;border:0;background:#000;"
    "container-type:inline-size;overflow:visible;text-align:left}";
// The grid's style but its font family, which kFontFamily names.
constexpr std::string_view kScreenStyle =
    "display:block;box-sizing:content-box;width:40em;height:auto;margin:0;padding:.8em;border:0;"
    "overflow:visible;background:#000;color:#aaa;font-style:normal;font-variant:normal;font-weight:400;"
    "line-height:1em;font-size:20px;font-size:clamp(6px,calc(100cqw / 41.6),20px);letter-spacing:0;"
    "word-spacing:0;text-indent:0;text-transform:none;white-space:pre;tab-size:8;font-variant-ligatures:none;"
    "font-kerning:none;text-rendering:geometricPrecision;text-size-adjust:none;-webkit-text-size-adjust:none;";
constexpr std::string_view kRunStyle =
    "{display:inline-block;height:1em;vertical-align:top;margin:0;padding:0;border:0;font:inherit}";
constexpr std::string_view kTextStyle =
    "{display:block;box-sizing:content-box;margin:0;padding:0 1em 1em;border:0;color:#ccc;"
    "font:normal normal 400 16px/1.4 sans-serif;white-space:normal}";
constexpr std::string_view kParagraphStyle = "{margin:.6em 0 0;padding:0}";
constexpr std::string_view kPageStyle =
    "body{margin:0;padding:24px;background:#1c1c1c}\n@media (max-width:600px){body{padding:8px}}";
constexpr std::string_view kUntitled = "A thought of the day";
// Nothing may be fetched or run: only the page's own style and its own
// font apply.
constexpr std::string_view kContentPolicy = "default-src 'none'; style-src 'unsafe-inline'; font-src data:";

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

std::string attribute_class(std::uint8_t attribute) {
    std::string name(kAttributeClass);
    append_hex(name, attribute);
    return name;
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

// The rows as text, each run of one attribute in one element; the block's
// own colours need none. `used` marks each attribute that has a class.
std::string block_rows(const TextScreen& screen, AttributesUsed& used) {
    std::string out;
    const int rows = last_shown_row(screen);
    for (int row = 1; row <= rows; ++row) {
        const int columns = last_shown_column(screen, row, true);
        int column = 1;
        while (column <= columns) {
            const std::uint8_t attribute = read_cell(screen, column, row).attribute & ~pc::kBlinkBit;
            const bool plain = attribute == kScreenAttribute;
            if (!plain) {
                used[attribute] = true;
                out += "<span class=\"" + attribute_class(attribute) + "\">";
            }
            for (; column <= columns; ++column) {
                const Cell cell = read_cell(screen, column, row);
                if ((cell.attribute & ~pc::kBlinkBit) != attribute) {
                    break;
                }
                append_escaped(out, cp437_glyph(cell.character));
            }
            if (!plain) {
                out += "</span>";
            }
        }
        out += '\n';
    }
    return out;
}

std::string base64(std::string_view bytes) {
    static constexpr std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i])) << 16;
        if (left > 1) {
            group |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i + 1])) << 8;
        }
        if (left > 2) {
            group |= static_cast<std::uint8_t>(bytes[i + 2]);
        }
        out.push_back(kDigits[(group >> 18) & 63]);
        out.push_back(kDigits[(group >> 12) & 63]);
        out.push_back(left > 1 ? kDigits[(group >> 6) & 63] : '=');
        out.push_back(left > 2 ? kDigits[group & 63] : '=');
    }
    return out;
}

// The font, the block and the class of each attribute that `used` marks.
std::string block_style(const AttributesUsed& used) {
    const std::string display = "." + std::string(kDisplayClass);
    const std::string screen = display + " ." + std::string(kBlockClass);
    std::string style = "@font-face{font-family:'" + std::string(kFontFamily) + "';src:url(data:font/woff2;base64," +
                        base64(page_font_woff2()) + ") format('woff2')}\n";
    style += display + std::string(kDisplayStyle) + "\n";
    style += screen + "{" + std::string(kScreenStyle) + "font-family:'" + std::string(kFontFamily) + "',monospace}\n";
    style += screen + " span" + std::string(kRunStyle) + "\n";
    style += display + " ." + std::string(kTextClass) + std::string(kTextStyle) + "\n";
    style += display + " ." + std::string(kTextClass) + " p" + std::string(kParagraphStyle) + "\n";
    for (std::size_t attribute = 0; attribute < used.size(); ++attribute) {
        if (used[attribute]) {
            const auto byte = static_cast<std::uint8_t>(attribute);
            style += display + " ." + attribute_class(byte) + "{color:" + hex_color(rgb_of(pc::text_color_of(byte))) +
                     ";background:" + hex_color(rgb_of(pc::background_of(byte))) + "}\n";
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
std::string text_alternative(const TextScreen& screen) {
    std::string out = "<div class=\"" + std::string(kTextClass) + "\">";
    for (int row = 1; row <= kScreenRows; ++row) {
        if (const std::string text = framed_text(screen, row); !text.empty()) {
            out += "<p>" + escaped(text) + "</p>";
        }
    }
    return out + "</div>\n";
}

// The grid and the text, in the element that holds the block's style.
std::string display_block(const TextScreen& screen, AttributesUsed& used) {
    // A line end right after the start tag is dropped by every HTML parser,
    // so that the first row, blank or not, is kept by a line end of its own.
    return "<div class=\"" + std::string(kDisplayClass) + "\">\n<pre class=\"" + std::string(kBlockClass) +
           "\" aria-hidden=\"true\">\n" + block_rows(screen, used) + "</pre>\n" + text_alternative(screen) + "</div>\n";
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
    AttributesUsed used{};
    std::string block = display_block(screen, used);
    if (form == HtmlForm::FragmentAlone) {
        return block;
    }
    if (form == HtmlForm::Fragment) {
        return "<style>\n" + block_style(used) + "</style>\n" + block;
    }
    const std::string thought = displayed_thought(screen);
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
           std::string(kContentPolicy) +
           "\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           escaped(thought.empty() ? kUntitled : thought) + "</title>\n<style>\n" + std::string(kPageStyle) + "\n" +
           block_style(used) + "</style>\n</head>\n<body>\n" + block + "</body>\n</html>\n";
}

std::string fragment_style() {
    AttributesUsed every{};
    for (std::size_t attribute = 0; attribute < every.size(); ++attribute) {
        every[attribute] = (attribute & pc::kBlinkBit) == 0;  // blinking is shown as not blinking
    }
    return "<style>\n" + block_style(every) + "</style>\n";
}

}  // namespace plume
