#!/usr/bin/env bash
# The web page's font in the tree is what tools/make_page_font.py makes:
# made anew from Debian's DejaVu Sans Mono, both forms have the same
# glyphs, the same outlines and the same metrics (compared as fonts, since
# another fonttools may pack the same font into other bytes); the table of
# its lines and blocks that the page draws as shapes is the same bytes.
# Then the font a page carries, read by fonttools: the glyphs its letters
# show and no other, each the whole font's, with the licence.
#   page_font_test.sh SOURCE_DIR PLUMEVIEW
set -euo pipefail
source=$1
plumeview=$2
fonts=$source/tools/plumeview/page_font
remake="tools/make_page_font.py tools/plumeview/page_font/PlumeCells.woff2 tools/plumeview/page_font/PlumeCells.woff tools/plumeview/page_font/page_strokes.h"
work=$(mktemp -d "${TMPDIR:-/tmp}/plume-font.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$source/tools/make_page_font.py" "$work/made.woff2" "$work/made.woff" "$work/page_strokes.h"
# The same bytes each time it is made, so that a build can be reproduced.
"$source/tools/make_page_font.py" "$work/again.woff2" "$work/again.woff" "$work/again.h"
for made in made.woff2 made.woff page_strokes.h; do
    again=${made/made/again}
    again=${again/page_strokes/again}
    if ! cmp -s "$work/$made" "$work/$again"; then
        echo "tools/make_page_font.py makes other bytes each time ($made)" >&2
        exit 1
    fi
done
if ! cmp -s "$fonts/page_strokes.h" "$work/page_strokes.h"; then
    echo "page_strokes.h in the tree differs from the one the script makes; run $remake" >&2
    exit 1
fi
# A display of letters, digits, signs, a shade, Greek, a control glyph and
# a line (drawn as a shape: no glyph), in two colours.
printf ' \r\n\033[0;37mAbc 123 (x)\r\n\033[1;33m\260\340\001\304\304 "&<>\r\n' >"$work/letters.ans"
"$plumeview" --html "$work/page.html" "$work/letters.ans"
"$plumeview" --html --fragment "$work/fragment.html" "$work/letters.ans"
# Every letter and sign of code page 437 that the page draws as a glyph,
# the lines and blocks left to shapes: a font of many runs of characters.
{
    printf ' \r\n'
    for byte in $(seq 32 126) $(seq 128 178) $(seq 224 254); do
        printf "\\$(printf '%03o' "$byte")"
        [ $((byte % 64)) -ne 63 ] || printf '\r\n'
    done
    printf '\r\n'
} >"$work/all.ans"
"$plumeview" --html "$work/all.html" "$work/all.ans"
/usr/bin/python3 - "$fonts" "$work" "$remake" <<'PYTHON'
import base64
import html
import io
import re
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


fonts, work, remake = sys.argv[1:4]
kept = described(f"{fonts}/PlumeCells.woff2")
for tree, made in (("PlumeCells.woff2", "made.woff2"), ("PlumeCells.woff", "made.woff")):
    for name, font in ((tree, described(f"{fonts}/{tree}")), ("its other form", described(f"{work}/{made}"))):
        wrong = [key for key in kept if kept[key] != font[key]]
        if wrong:
            sys.exit(f"{name} differs from the font the script makes in: {', '.join(wrong)}; run {remake}")
licence, address = kept["licence"]
if not licence or "Bitstream" not in licence or not address or not address.startswith("http"):
    sys.exit(f"the font lacks its licence in its name table (13: {licence!r}, 14: {address!r})")
if len(kept["cmap"]) < 255:  # bytes 0x01 to 0xFF; 0x00 is a blank of its own
    sys.exit(f"the font holds {len(kept['cmap'])} characters, fewer than code page 437's 255 glyphs")

# A cut font keeps the rest of the cut tables unread, the licence with
# them; each table's sum is checked as fonttools reads it.
for page in ("page.html", "fragment.html", "all.html"):
    text = open(f"{work}/{page}", encoding="utf-8").read()
    faces = re.findall(r"src:url\(data:font/woff;base64,([^)]*)\) format\('woff'\);unicode-range:([^}]*)}", text)
    if len(faces) != 1:
        sys.exit(f"{page}: {len(faces)} cut fonts, not one")
    cut_bytes = base64.b64decode(faces[0][0], validate=True)
    cut = TTFont(io.BytesIO(cut_bytes), checkChecksums=2)
    shown = set()
    for run in re.findall(r"<text [^>]*>([^<]*)</text>", text):
        shown |= {ord(c) for c in html.unescape(run)}
    got = described(io.BytesIO(cut_bytes))
    if set(got["cmap"]) != shown:
        sys.exit(f"{page}: the cut font holds {sorted(set(got['cmap']) ^ shown)} beyond or short of the letters")
    for code in shown:
        if got["outlines"][code] != kept["outlines"][code] or got["advances"][code] != kept["advances"][code]:
            sys.exit(f"{page}: U+{code:04X} is not the whole font's glyph")
    if got["metrics"] != kept["metrics"] or got["licence"] != kept["licence"] or got["family"] != kept["family"]:
        sys.exit(f"{page}: the cut font's metrics, names or licence are not the whole font's")
    if cut.getGlyphOrder()[0] != ".notdef" or len(cut.getGlyphOrder()) != len(shown) + 1:
        sys.exit(f"{page}: {len(cut.getGlyphOrder())} glyphs for {len(shown)} characters and .notdef")
    ranges = set()
    for part in faces[0][1].split(","):
        low, _, high = part.removeprefix("U+").partition("-")
        ranges |= set(range(int(low, 16), int(high or low, 16) + 1))
    if ranges != shown:
        sys.exit(f"{page}: the unicode-range {faces[0][1]} is not the letters'")
print(f"ok: {len(kept['cmap'])} characters, outlines, advances and metrics as the script makes them;"
      f" each page carries its glyphs alone (the last {len(shown)}), each the font's, with the licence")
PYTHON
