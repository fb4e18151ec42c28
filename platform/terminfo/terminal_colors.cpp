#include "platform/terminfo/terminal_colors.h"

#include "platform/pc_colors.h"

namespace plume {

short terminal_color(int pc_color) {
    return static_cast<short>(pc::ansi_color_of(pc_color) + (pc_color >= pc::kBright ? pc::kBright : 0));
}

namespace {

// Attributes alone: the terminal's own colours, the background as reverse.
TerminalLook monochrome_look(Cell cell, const ColorSupport& support) {
    const int fg = pc::text_color_of(cell.attribute);
    const int bg = pc::background_of(cell.attribute);
    return TerminalLook{
        .foreground = kOwnColor,
        .background = kOwnColor,
        .bold = fg > pc::kDarkGrey,
        .dim = fg == pc::kDarkGrey && support.can_dim,
        .reverse = bg != pc::kBlack,
        .blink = pc::is_blinking(cell.attribute),
    };
}

// The look without the attributes the terminal cannot show, so that what
// the painter remembers of the terminal is what it shows.
TerminalLook shown_look(TerminalLook look, const ColorSupport& support) {
    look.bold = look.bold && support.can_bold;
    look.blink = look.blink && support.can_blink;
    look.reverse = look.reverse && support.can_reverse;
    return look;
}

TerminalLook chosen_look(Cell cell, const ColorSupport& support) {
    if (support.depth == ColorDepth::Monochrome) {
        return monochrome_look(cell, support);
    }
    const int fg = pc::text_color_of(cell.attribute);
    const int bg = pc::background_of(cell.attribute);
    TerminalLook look{.blink = pc::is_blinking(cell.attribute)};
    int shown = fg;
    if (support.depth == ColorDepth::Eight) {
        look.bold = fg >= pc::kBright;
        shown = fg % pc::kBright;
        // Without bold, bright text on its own dark colour would vanish.
        if (!support.can_bold && shown == bg && fg != bg) {
            shown = bg == pc::kBlack ? pc::kLightGrey : pc::kBlack;
        }
    }
    look.foreground = terminal_color(shown);
    look.background = terminal_color(bg);
    return look;
}

}  // namespace

TerminalLook terminal_look(Cell cell, const ColorSupport& support) {
    return shown_look(chosen_look(cell, support), support);
}

ColorSupport color_support(const Terminfo& terminfo) {
    constexpr int kEightColors = 8;
    constexpr int kSixteenColors = 16;
    ColorSupport support{
        .can_dim = !terminfo.dim.empty(),
        .can_bold = !terminfo.bold.empty(),
        .can_blink = !terminfo.blink.empty(),
        .can_reverse = !terminfo.reverse.empty(),
    };
    // The painter sets colours by setaf and setab, never by pairs, so the
    // entry's count of pairs limits nothing.
    if (terminfo.color_count < kEightColors || terminfo.foreground.empty() || terminfo.background.empty()) {
        return support;
    }
    support.depth = terminfo.color_count >= kSixteenColors ? ColorDepth::Sixteen : ColorDepth::Eight;
    // With colours, bold (bright text of eight colours) and blink are the
    // attributes set beside them; an entry's ncv says which of them its
    // terminal drops or garbles there. (Dim and reverse are set on
    // monochrome terminals alone, where ncv does not apply.)
    support.can_bold = support.can_bold && (terminfo.attributes_without_colors & kNoColorBold) == 0;
    support.can_blink = support.can_blink && (terminfo.attributes_without_colors & kNoColorBlink) == 0;
    return support;
}

}  // namespace plume
