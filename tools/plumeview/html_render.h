// A screen as a web page: the cells as text in the PC's colours, with no
// script and nothing to fetch, so that a board's web site can serve it as
// it is, behind a strict Content-Security-Policy too.
#pragma once

#include <string>

#include "platform/text_screen.h"

namespace plume {

enum class HtmlForm {
    Page,      // a whole HTML5 document, titled with the thought
    Fragment,  // the block and its style alone, for a page that includes it
};

// The rows down to the last that is not blank, each cut after its last
// cell that is not a plain blank, as screen_for_terminal writes them; each
// run of cells in one attribute is one element.
std::string screen_as_html(const TextScreen& screen, HtmlForm form);

// The thought a display shows: the first text below its caption ("... a
// thought for you..."), without the frame around it; empty where there is
// no caption.
std::string displayed_thought(const TextScreen& screen);

}  // namespace plume
