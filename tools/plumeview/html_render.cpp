#include "tools/plumeview/html_render.h"

#include <array>

#include "platform/cp437.h"
#include "platform/pc_colors.h"
#include "tools/plumeview/display_view.h"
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

// Cells are 16 pixels high, as on the PC; box-drawing glyphs of the fonts
// named reach from line to line at this line height, so frames join.
constexpr std::string_view kBlockStyle =
    "{display:inline-block;margin:0;padding:16px;width:80ch;background:#000;color:#aaa;"
    "font-family:'DejaVu Sans Mono','Liberation Mono','Cascadia Mono',Consolas,Menlo,monospace;"
    "font-size:16px;line-height:1.17;white-space:pre;font-variant-ligatures:none}";
constexpr std::string_view kPageStyle = "body{margin:0;padding:24px;background:#1c1c1c}";
constexpr std::string_view kUntitled = "A thought of the day";
// Nothing may be fetched or run: only the page's own style applies.
constexpr std::string_view kContentPolicy = "default-src 'none'; style-src 'unsafe-inline'";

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

std::string block_style(const AttributesUsed& used) {
    std::string block = ".";
    block += kBlockClass;
    std::string style = block;
    style += kBlockStyle;
    style += '\n';
    for (std::size_t attribute = 0; attribute < used.size(); ++attribute) {
        if (used[attribute]) {
            const auto byte = static_cast<std::uint8_t>(attribute);
            style += block + " ." + attribute_class(byte) + "{color:" + hex_color(rgb_of(pc::text_color_of(byte))) +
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
    // A line end right after the start tag is dropped by every HTML parser,
    // so that the first row, blank or not, is kept by a line end of its own.
    const std::string pre =
        "<pre class=\"" + std::string(kBlockClass) + "\">\n" + block_rows(screen, used) + "</pre>\n";
    if (form == HtmlForm::Fragment) {
        return "<style>\n" + block_style(used) + "</style>\n" + pre;
    }
    const std::string thought = displayed_thought(screen);
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
           std::string(kContentPolicy) +
           "\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           escaped(thought.empty() ? kUntitled : thought) + "</title>\n<style>\n" + std::string(kPageStyle) + "\n" +
           block_style(used) + "</style>\n</head>\n<body>\n" + pre + "</body>\n</html>\n";
}

}  // namespace plume
