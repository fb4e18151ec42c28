// A screen as a web page: the cells as text in the PC's colours, drawn in
// the page's own font (carried in the page), with no script and nothing to
// fetch, so that a board's web site can serve it as it is, behind a strict
// Content-Security-Policy too. The grid is hidden from screen readers; the
// display's words follow it as text.
#pragma once

#include <string>

#include "platform/text_screen.h"

namespace plume {

enum class HtmlForm {
    Page,           // a whole HTML5 document, titled with the thought
    Fragment,       // the block and its style alone, for a page that includes it
    FragmentAlone,  // the block without its style, which fragment_style() gives
};

// The rows down to the last that is not blank, each cut after its last
// cell that is not a plain blank, as screen_for_terminal writes them; each
// run of cells in one attribute is one element.
std::string screen_as_html(const TextScreen& screen, HtmlForm form);

// The style of every display's block, for the head of a page that
// includes fragments written without it: its font and the colours of every
// attribute, so that it stays right whatever display comes next.
std::string fragment_style();

// The thought a display shows: the first text below its caption ("... a
// thought for you..."), without the frame around it; empty where there is
// no caption.
std::string displayed_thought(const TextScreen& screen);

}  // namespace plume
