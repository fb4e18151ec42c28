/*
 * Assembles the console banner as one string of escape sequences and frame characters, with the
 * version and the notice set into the top row.
 */
#include "generator/banner.h"

#include "support/text_helpers.h"

namespace plume {
namespace {

constexpr std::string_view kNotice = "(c) 2026 Plumewhistler Team";
// The notice has 27 characters; padded to 29, and with a 4-character version, the top row takes 7
// + 2 + 15 + 4 + 1 + 29 + 1 + 7 = 66 columns.
constexpr std::uint8_t kNoticeWidth = 29;

}  // namespace

std::string banner_bytes(std::string_view version) {
    std::string bytes;
    bytes +=
        "\x1b[?7h\x1b[40m\x1b[2J\x1b[2;1H\x1b[2C\x1b[0;34m\xDA\xC4\xC4\xC4\xC4\xC4\xC4\x1b[1m[ "
        "\x1b[0;36mPlumewhistler v";
    bytes += version;
    bytes += " \x1b[s\r\n";
    bytes += "\x1b[u";
    bytes += pad_to_width(Text(kNotice), kNoticeWidth, ' ').view();
    bytes +=
        "\x1b[1;34m]\x1b[0;34m\xC4\xC4\xC4\xC4\xC4\xC4\xBF\x1b[3;1H  \xB3\x1b[64C\xB3\x1b[4;1H  \xB3\x1b[64C\x1b[s\r\n";
    bytes +=
        "\x1b[u\xB3\x1b[5;1H  \xB3\x1b[64C\xB3\x1b[6;1H  \xB3\x1b[64C\xB3\x1b[7;1H  \xB3\x1b[64C\xB3\x1b[8;1H  \xB3"
        "\x1b[64C\xB3\x1b[9;1H  \xC0\xC4\xC4\xC4\xC4\x1b[s\r\n";
    bytes += "\x1b[u";
    // Four dashes went out before the break, so 64 lie between the corners, matching the 64-column
    // moves of the rows above.
    bytes.append(60, '\xC4');
    bytes += "\xD9\x1b[0m\r\n";
    return bytes;
}

}  // namespace plume
