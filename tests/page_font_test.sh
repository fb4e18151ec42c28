#!/usr/bin/env bash
# The web page's font in the tree is what tools/make_page_font.py makes:
# made anew from Debian's DejaVu Sans Mono, it has the same glyphs, the
# same outlines and the same metrics (compared as a font, since another
# fonttools may pack the same font into other bytes); the table of its
# lines and blocks that the page draws as shapes is the same bytes.
#   page_font_test.sh SOURCE_DIR
set -euo pipefail
source=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/plume-font.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$source/tools/make_page_font.py" "$work/made.woff2" "$work/page_strokes.h"
# The same bytes each time it is made, so that a build can be reproduced.
"$source/tools/make_page_font.py" "$work/again.woff2" "$work/again.h"
if ! cmp -s "$work/made.woff2" "$work/again.woff2" || ! cmp -s "$work/page_strokes.h" "$work/again.h"; then
    echo "tools/make_page_font.py makes other bytes each time" >&2
    exit 1
fi
if ! cmp -s "$source/tools/plumeview/page_font/page_strokes.h" "$work/page_strokes.h"; then
    echo "page_strokes.h in the tree differs from the one the script makes; run" \
        "tools/make_page_font.py tools/plumeview/page_font/PlumeCells.woff2 tools/plumeview/page_font/page_strokes.h" >&2
    exit 1
fi
/usr/bin/python3 - "$source/tools/plumeview/page_font/PlumeCells.woff2" "$work/made.woff2" <<'PYTHON'
import sys
from fontTools.ttLib import TTFont


def outline(font, name):
    glyph = font["glyf"][name]
    if glyph.numberOfContours == 0:
        return ()
    coordinates, ends, flags = glyph.getCoordinates(font["glyf"])
    return (tuple(coordinates), tuple(ends), tuple(flags))


def described(path):
    font = TTFont(path)
    cmap = font.getBestCmap()
    return {
        "cmap": sorted(cmap),
        "outlines": {code: outline(font, name) for code, name in cmap.items()},
        "advances": {code: font["hmtx"][name][0] for code, name in cmap.items()},
        "metrics": (font["hhea"].ascent, font["hhea"].descent, font["OS/2"].sTypoAscender,
                    font["OS/2"].sTypoDescender, font["OS/2"].usWinAscent, font["OS/2"].usWinDescent),
        "family": font["name"].getDebugName(1),
        # The licence that allows the modified font, and where it is.
        "licence": (font["name"].getDebugName(13), font["name"].getDebugName(14)),
    }


kept, made = described(sys.argv[1]), described(sys.argv[2])
wrong = [key for key in kept if kept[key] != made[key]]
if wrong:
    sys.exit("the font in the tree differs from the one the script makes in: " + ", ".join(wrong) +
             "; run tools/make_page_font.py tools/plumeview/page_font/PlumeCells.woff2"
             " tools/plumeview/page_font/page_strokes.h")
licence, address = kept["licence"]
if not licence or "Bitstream" not in licence or not address or not address.startswith("http"):
    sys.exit(f"the font lacks its licence in its name table (13: {licence!r}, 14: {address!r})")
if len(kept["cmap"]) < 255:  # bytes 0x01 to 0xFF; 0x00 is a blank of its own
    sys.exit(f"the font holds {len(kept['cmap'])} characters, fewer than code page 437's 255 glyphs")
print(f"ok: {len(kept['cmap'])} characters, outlines, advances and metrics as the script makes them")
PYTHON
