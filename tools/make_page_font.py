#!/usr/bin/python3
"""Makes the font of plumeview's web page, Plume Cells, from DejaVu Sans Mono.

   make_page_font.py OUT.woff2 OUT.woff OUT_STROKES.h

The page draws code page 437 and nothing else, so the font holds those 256
glyphs alone, in one cell of the PC's proportions: 1024 units wide (half an
em) and 2048 high (an em), the baseline 410 above the cell's foot. At the
page's 20 px each cell is 10 x 20 px, and the font's ascent and descent are
whole pixels at device scales 1, 1.25, 1.5 and 2, so rows meet exactly.

Letters and symbols are DejaVu Sans Mono's, scaled into the cell. The box
drawing, shades and blocks (0xB0 to 0xDF) are drawn here on the cell's
8 x 16 grid, the PC's, so that lines reach the cell's edges and a frame
joins whatever the zoom; strokes that go on into the next cell reach a
little beyond the edge, so that no seam shows where two cells meet.

OUT.woff2 is the whole font, for a style that many pages share. OUT.woff is
the same font in the form a page's font is cut from: a WOFF file whose
tables are stored as they are, but the name table (the licence, the same in
every page), compressed once here; plumeview takes the glyphs that a page
shows from it and compresses nothing at run time.

The same strokes of the box drawing and blocks (0xB3 to 0xDF) go to
OUT_STROKES.h as rectangles of that grid, for the page to draw them as
shapes of one colour each: a shape has no seam inside it at any scale,
where two glyphs that meet are each rounded on their own.

Needs Debian's fonts-dejavu-core, python3-fonttools and python3-brotli. The
Bitstream Vera licence of DejaVu allows a modified font under another name:
the result is named Plume Cells and keeps the licence in its name table.
"""
import io
import struct
import sys
import zlib

from fontTools.pens.recordingPen import DecomposingRecordingPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.subset import Options, Subsetter
from fontTools.ttLib import TTFont

SOURCE = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
FAMILY = "Plume Cells"

ADVANCE = 1024  # the cell's width
ASCENT = 1638  # 16 px of 20, to the unit
DESCENT = 410  # 4 px of 20
UNIT = 128  # one of the PC's 8 x 16 pixels
OVERSHOOT = 16  # how far a stroke that goes on reaches into the next cell
TOP = ASCENT
BOTTOM = -DESCENT

# The glyphs of code page 437's bytes 0x01 to 0x1F and 0x7F; the rest are
# the code page as Python's codec has it. 0x00, 0x20 and 0xFF are blank.
CONTROL_GLYPHS = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def cp437_glyphs():
    glyphs = {0x01 + i: ord(c) for i, c in enumerate(CONTROL_GLYPHS)}
    glyphs[0x7F] = ord("⌂")
    for byte in range(0x20, 0x7F):
        glyphs[byte] = byte
    for byte in range(0x80, 0x100):
        glyphs[byte] = ord(bytes([byte]).decode("cp437"))
    return glyphs


# The lines of each box-drawing byte: the arm up, down, left and right,
# 0 none, 1 single, 2 double.
BOX_ARMS = {
    0xB3: (1, 1, 0, 0), 0xB4: (1, 1, 1, 0), 0xB5: (1, 1, 2, 0), 0xB6: (2, 2, 1, 0),
    0xB7: (0, 2, 1, 0), 0xB8: (0, 1, 2, 0), 0xB9: (2, 2, 2, 0), 0xBA: (2, 2, 0, 0),
    0xBB: (0, 2, 2, 0), 0xBC: (2, 0, 2, 0), 0xBD: (2, 0, 1, 0), 0xBE: (1, 0, 2, 0),
    0xBF: (0, 1, 1, 0), 0xC0: (1, 0, 0, 1), 0xC1: (1, 0, 1, 1), 0xC2: (0, 1, 1, 1),
    0xC3: (1, 1, 0, 1), 0xC4: (0, 0, 1, 1), 0xC5: (1, 1, 1, 1), 0xC6: (1, 1, 0, 2),
    0xC7: (2, 2, 0, 1), 0xC8: (2, 0, 0, 2), 0xC9: (0, 2, 0, 2), 0xCA: (2, 0, 2, 2),
    0xCB: (0, 2, 2, 2), 0xCC: (2, 2, 0, 2), 0xCD: (0, 0, 2, 2), 0xCE: (2, 2, 2, 2),
    0xCF: (1, 0, 2, 2), 0xD0: (2, 0, 1, 1), 0xD1: (0, 1, 2, 2), 0xD2: (0, 2, 1, 1),
    0xD3: (2, 0, 0, 1), 0xD4: (1, 0, 0, 2), 0xD5: (0, 1, 0, 2), 0xD6: (0, 2, 0, 1),
    0xD7: (2, 2, 1, 1), 0xD8: (1, 1, 2, 2), 0xD9: (1, 0, 1, 0), 0xDA: (0, 1, 0, 1),
}

# Where strokes lie, in grid pixels from the left and from the top: the
# single line two pixels thick across the middle, a double one as two
# such lines with two pixels between.
SINGLE = (3, 5)
DOUBLE = ((1, 3), (5, 7))
SINGLE_ACROSS = (7, 9)
DOUBLE_ACROSS = ((5, 7), (9, 11))


def x_of(column):
    return column * UNIT


def y_of(row):
    return TOP - row * UNIT


def rectangle(pen, left, bottom, right, top):
    pen.moveTo((left, bottom))
    pen.lineTo((left, top))
    pen.lineTo((right, top))
    pen.lineTo((right, bottom))
    pen.closePath()


def strokes(kind, bands_single, bands_double):
    return [bands_single] if kind == 1 else list(bands_double)


def stop_of(arm_kind, bands_single, bands_double, near):
    """The far edge (seen from the arm) of the stroke where an arm stops."""
    bands = strokes(arm_kind, bands_single, bands_double)
    return bands[0 if near else -1]


def arm_strokes(kind, toward_start, opposite, beside, bands, across, length):
    """The strokes of one arm as (band, from, to): the band across the arm,
    and how far along it the stroke goes, in grid pixels from the cell's
    start edge (its top, or its left), OVER standing for a reach past an
    edge. `beside` holds the perpendicular arms (before and after the
    arm's own strokes), `across` where their strokes lie, `length` the
    cell's grid pixels along the arm."""
    perpendicular = [k for k in beside if k]
    over = OVERSHOOT / UNIT
    result = []
    for index, band in enumerate(strokes(kind, *bands)):
        sides = perpendicular if kind == 1 else [k for k in [beside[index]] if k]
        if opposite == kind and (kind == 1 or not sides):
            stop = None  # straight on through the cell
        elif sides and (kind == 2 or len(perpendicular) == 2):
            stop = stop_of(max(sides), *across, near=toward_start)  # a T, or a double line's own side
        else:
            stop = stop_of(max(beside), *across, near=not toward_start)  # a corner: round the far stroke
        if toward_start:
            result.append((band, -over, length + over if stop is None else stop[1]))
        else:
            result.append((band, -over if stop is None else stop[0], length + over))
    return result


def draw_box(pen, arms):
    """Each arm's strokes, from the cell's edge to where they meet the
    others: a double line stops at the perpendicular arm on its own side,
    goes on through where the opposite arm continues it, and turns the
    corner at the far stroke otherwise; a single line goes through where it
    is continued, stops at the near stroke of a T, and at the far one of a
    corner. Vertical and horizontal arms follow the same rules, the axes
    swapped."""
    up, down, left, right = arms
    for kind, toward_start, opposite in ((up, True, down), (down, False, up)):
        if kind:
            for (first, last), start, stop in arm_strokes(kind, toward_start, opposite, (left, right),
                                                         (SINGLE, DOUBLE), (SINGLE_ACROSS, DOUBLE_ACROSS), 16):
                rectangle(pen, x_of(first), y_of(stop), x_of(last), y_of(start))
    for kind, toward_start, opposite in ((left, True, right), (right, False, left)):
        if kind:
            for (first, last), start, stop in arm_strokes(kind, toward_start, opposite, (up, down),
                                                         (SINGLE_ACROSS, DOUBLE_ACROSS), (SINGLE, DOUBLE), 8):
                rectangle(pen, x_of(start), y_of(last), x_of(stop), y_of(first))


def draw_shade(pen, lit):
    """A shade as the PC drew it: in each row of the grid, the pixels whose
    column is lit in that row's phase."""
    for row in range(16):
        for column in range(8):
            if lit(row, column):
                rectangle(pen, x_of(column), y_of(row + 1), x_of(column + 1), y_of(row))


def draw_block(pen, left, top, right, bottom):
    """A block of the grid; edges on the cell's border reach past it."""
    x0 = x_of(left) - (OVERSHOOT if left == 0 else 0)
    x1 = x_of(right) + (OVERSHOOT if right == 8 else 0)
    y1 = y_of(top) + (OVERSHOOT if top == 0 else 0)
    y0 = y_of(bottom) - (OVERSHOOT if bottom == 16 else 0)
    rectangle(pen, x0, y0, x1, y1)


SHADES = {
    0xB0: lambda row, column: column % 4 == (0 if row % 2 == 0 else 2),  # a quarter
    0xB1: lambda row, column: (row + column) % 2 == 0,  # a half
    0xB2: lambda row, column: column % 4 != (0 if row % 2 == 0 else 2),  # three quarters
}
BLOCKS = {
    0xDB: (0, 0, 8, 16),
    0xDC: (0, 8, 8, 16),
    0xDD: (0, 0, 4, 16),
    0xDE: (4, 0, 8, 16),
    0xDF: (0, 0, 8, 8),
}


class GridRecorder:
    """A pen that keeps each rectangle it is given in the cell's grid, as
    (left, top, right, bottom) from its top left corner, clipped to the
    cell: a shape has no seam to cover with a reach past the edge."""

    def __init__(self):
        self.rectangles = []
        self.points = []

    def moveTo(self, point):
        self.points = [point]

    def lineTo(self, point):
        self.points.append(point)

    def closePath(self):
        xs = [x for x, _ in self.points]
        ys = [y for _, y in self.points]

        def grid(value, top, most):
            return min(max(round((value if not top else TOP - value) / UNIT), 0), most)

        rectangle = (grid(min(xs), False, 8), grid(max(ys), True, 16), grid(max(xs), False, 8), grid(min(ys), True, 16))
        if rectangle not in self.rectangles:  # an arm on through the cell is drawn from both ends
            self.rectangles.append(rectangle)


def draw_strokes(pen, byte):
    if byte in BOX_ARMS:
        draw_box(pen, BOX_ARMS[byte])
    elif byte in SHADES:
        draw_shade(pen, SHADES[byte])
    else:
        draw_block(pen, *BLOCKS[byte])


STROKED_BYTES = range(0xB3, 0xE0)  # the shades stay glyphs: a pattern, not a shape


def strokes_header(path):
    lines = [
        "// Made by tools/make_page_font.py with PlumeCells.woff2: the box drawing",
        "// and blocks of code page 437 (0xB3 to 0xDF) as the font draws them, each",
        "// a list of rectangles on the cell's 8 x 16 grid, from its top left corner.",
        "#pragma once",
        "",
        "#include <array>",
        "#include <cstdint>",
        "",
        "namespace plume {",
        "",
        "struct GridRectangle {",
        "    std::uint8_t left = 0;",
        "    std::uint8_t top = 0;",
        "    std::uint8_t right = 0;",
        "    std::uint8_t bottom = 0;",
        "};",
        "",
    ]
    glyphs = []
    for byte in STROKED_BYTES:
        recorder = GridRecorder()
        draw_strokes(recorder, byte)
        glyphs.append(recorder.rectangles)
    most = max(len(rectangles) for rectangles in glyphs)
    lines += [
        f"inline constexpr std::uint8_t kFirstStrokedByte = 0x{STROKED_BYTES[0]:X};",
        f"inline constexpr std::uint8_t kLastStrokedByte = 0x{STROKED_BYTES[-1]:X};",
        f"inline constexpr std::size_t kMostStrokes = {most};",
        "",
        "struct StrokedGlyph {",
        "    std::uint8_t count = 0;",
        "    std::array<GridRectangle, kMostStrokes> strokes{};",
        "};",
        "",
        "// One line a byte, as the script writes it.",
        "// clang-format off",
        f"inline constexpr std::array<StrokedGlyph, {len(glyphs)}> kStrokedGlyphs = {{{{",
    ]
    for byte, rectangles in zip(STROKED_BYTES, glyphs):
        listed = ", ".join("{%d, %d, %d, %d}" % r for r in rectangles)
        lines.append(f"    {{{len(rectangles)}, {{{{{listed}}}}}}},  // 0x{byte:X}")
    lines += ["}};", "// clang-format on", "", "}  // namespace plume", ""]
    with open(path, "w", encoding="ascii") as out:
        out.write("\n".join(lines))


def drawn_glyph(byte, glyph_set):
    pen = TTGlyphPen(glyph_set)
    draw_strokes(pen, byte)
    return pen.glyph()


def scaled_glyph(name, glyph_set, scale):
    # Components drawn as outlines: a scaled component of a scaled glyph
    # would be scaled twice.
    outline = DecomposingRecordingPen(glyph_set)
    glyph_set[name].draw(outline)
    pen = TTGlyphPen(None)
    outline.replay(TransformPen(pen, (scale, 0, 0, scale, 0, 0)))
    return pen.glyph()


def table_checksum(data):
    padded = data + b"\0" * (-len(data) % 4)
    return sum(struct.unpack(f">{len(padded) // 4}I", padded)) & 0xFFFFFFFF


def write_cuttable_woff(font, path):
    """The font as WOFF 1.0, every table stored as it is but the name."""
    sfnt = io.BytesIO()
    font.flavor = None
    font.save(sfnt)
    tables = TTFont(io.BytesIO(sfnt.getvalue())).reader
    tags = sorted(tables.keys())
    entries = []
    offset = 44 + 20 * len(tags)
    for tag in tags:
        data = tables[tag]
        stored = zlib.compress(data, 9) if tag == "name" else data
        entries.append((tag, offset, stored, len(data), table_checksum(data)))
        offset += len(stored) + (-len(stored) % 4)
    sfnt_size = 12 + 16 * len(tags) + sum(len(tables[t]) + (-len(tables[t]) % 4) for t in tags)
    out = struct.pack(">4sIIHHIHHIIIII", b"wOFF", 0x00010000, offset, len(tags), 0, sfnt_size, 1, 0, 0, 0, 0, 0, 0)
    for tag, at, stored, length, checksum in entries:
        out += struct.pack(">4sIIII", tag.encode("ascii"), at, len(stored), length, checksum)
    for _, _, stored, _, _ in entries:
        out += stored + b"\0" * (-len(stored) % 4)
    with open(path, "wb") as file:
        file.write(out)


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: make_page_font.py OUT.woff2 OUT.woff OUT_STROKES.h")
    glyphs = cp437_glyphs()
    font = TTFont(SOURCE, recalcTimestamp=False)  # the same bytes each time it is made
    cmap = font.getBestCmap()
    missing = [f"U+{c:04X}" for c in glyphs.values() if c not in cmap]
    if missing:
        sys.exit(f"make_page_font.py: {SOURCE} lacks {', '.join(missing)}")
    options = Options()
    options.hinting = False
    options.layout_features = []
    options.name_IDs = [0, 13, 14]
    options.name_languages = [0x409]
    options.drop_tables += ["FFTM", "GDEF", "GPOS", "GSUB", "kern"]
    subsetter = Subsetter(options)
    subsetter.populate(unicodes=list(glyphs.values()) + [0x20, 0xA0])
    subsetter.subset(font)

    cmap = font.getBestCmap()
    glyph_set = font.getGlyphSet()
    scale = ADVANCE / font["hmtx"]["A"][0]
    drawn_bytes = set(range(0xB0, 0xE0))
    new = {}
    for name in font.getGlyphOrder():
        new[name] = scaled_glyph(name, glyph_set, scale)
    for byte in drawn_bytes:
        new[cmap[glyphs[byte]]] = drawn_glyph(byte, glyph_set)
    glyf = font["glyf"]
    for name, glyph in new.items():
        glyf[name] = glyph
        glyph.recalcBounds(glyf)
        font["hmtx"][name] = (ADVANCE, getattr(glyph, "xMin", 0))

    hhea = font["hhea"]
    hhea.ascent, hhea.descent, hhea.lineGap = ASCENT, -DESCENT, 0
    hhea.advanceWidthMax = ADVANCE
    os2 = font["OS/2"]
    if os2.version < 4:  # the version that has USE_TYPO_METRICS
        os2.version = 4
        os2.sxHeight, os2.sCapHeight = round(1120 * scale), round(1493 * scale)
        os2.usDefaultChar, os2.usBreakChar, os2.usMaxContext = 0, 0x20, 0
    os2.sTypoAscender, os2.sTypoDescender, os2.sTypoLineGap = ASCENT, -DESCENT, 0
    os2.usWinAscent, os2.usWinDescent = ASCENT + OVERSHOOT, DESCENT + OVERSHOOT
    os2.fsSelection |= 1 << 7  # the typographic metrics are the line's
    os2.xAvgCharWidth = ADVANCE
    font["post"].isFixedPitch = 1

    names = font["name"]
    for name_id, text in ((1, FAMILY), (2, "Regular"), (3, FAMILY), (4, FAMILY), (6, "PlumeCells-Regular")):
        names.setName(text, name_id, 3, 1, 0x409)
    copyright_text = names.getDebugName(0)
    names.setName(copyright_text + " Plume Cells: DejaVu Sans Mono in the cells of code page 437.", 0, 3, 1, 0x409)

    write_cuttable_woff(font, sys.argv[2])
    font.flavor = "woff2"
    font.save(sys.argv[1])
    strokes_header(sys.argv[3])


if __name__ == "__main__":
    main()
