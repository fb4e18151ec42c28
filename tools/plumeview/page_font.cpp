/*
 * Cuts the built-in WOFF font down to the glyphs of a given set of characters, and writes such a
 * set as a CSS unicode-range. A cut splits the font into tables, finds each character's old glyph
 * through the character map, renumbers the kept glyphs from 0, rebuilds the tables that depend on
 * glyph numbers and writes a new WOFF. The steps share one list of tables, changed in place, so
 * everything needed from an old table is read before its bytes are replaced. Checksums come last,
 * once the tables have their final contents.
 */
#include "tools/plumeview/page_font.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace plume {
namespace {

// WOFF 1.0 and the TrueType tables, as far as a font is cut here.
constexpr std::uint32_t kWoffSignature = 0x774F4646;  // "wOFF"
constexpr std::uint32_t kTrueTypeFlavor = 0x00010000;
constexpr std::size_t kWoffHeaderSize = 44;
constexpr std::size_t kWoffEntrySize = 20;
constexpr std::size_t kSfntHeaderSize = 12;
constexpr std::size_t kSfntEntrySize = 16;
constexpr std::uint32_t kChecksumMagic = 0xB1B0AFBA;
constexpr std::size_t kHeadChecksumAdjustment = 8;
constexpr std::size_t kHeadIndexToLocFormat = 50;
constexpr std::size_t kHheaNumberOfHMetrics = 34;
constexpr std::size_t kMaxpNumGlyphs = 4;
constexpr std::size_t kOs2FirstCharIndex = 64;
constexpr std::size_t kOs2LastCharIndex = 66;
constexpr std::uint16_t kMicrosoftPlatform = 3;
constexpr std::uint16_t kUnicodeBmpEncoding = 1;
constexpr std::uint16_t kSegmentedMapping = 4;
// A format 4 mapping holds 16-bit characters only, so those above this count as missing from the
// font.
constexpr char32_t kLastBmpCharacter = 0xFFFF;

// Reads past the end give 0: the font is the program's own, but a cut
// must never read outside it whatever it holds.
std::uint32_t read_u16(std::string_view bytes, std::size_t at) {
    // The size is tested first because size() - 2 would wrap round for a shorter string and let
    // the read through.
    if (bytes.size() < 2 || at > bytes.size() - 2) {
        return 0;
    }
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]) << 8U |
                                      static_cast<unsigned char>(bytes[at + 1]));
}

// Each half is checked by itself, so a word that straddles the end keeps its high half and gets 0
// for the low one.
std::uint32_t read_u32(std::string_view bytes, std::size_t at) {
    return read_u16(bytes, at) << 16U | read_u16(bytes, at + 2);
}

void append_u16(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>(value >> 8U & 0xFFU));
    out.push_back(static_cast<char>(value & 0xFFU));
}

void append_u32(std::string& out, std::uint32_t value) {
    append_u16(out, value >> 16U);
    append_u16(out, value & 0xFFFFU);
}

// A place past the end is left alone: the string never grows, so a table keeps its length.
void set_u16(std::string& bytes, std::size_t at, std::uint32_t value) {
    if (at + 2 <= bytes.size()) {
        bytes[at] = static_cast<char>(value >> 8U & 0xFFU);
        bytes[at + 1] = static_cast<char>(value & 0xFFU);
    }
}

void set_u32(std::string& bytes, std::size_t at, std::uint32_t value) {
    set_u16(bytes, at, value >> 16U);
    set_u16(bytes, at + 2, value & 0xFFFFU);
}

// Rounds up to a multiple of 4, the alignment of tables in both sfnt and WOFF: 5 gives 8, while 8
// and 0 stay as they are.
std::size_t padded(std::size_t length) {
    return (length + 3) & ~std::size_t{3};
}

void pad(std::string& bytes) {
    bytes.resize(padded(bytes.size()), '\0');
}

// The sum of a table's big-endian words, its last one padded with zeros.
std::uint32_t table_checksum(std::string_view bytes) {
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < bytes.size(); at += 4) {
        std::uint32_t word = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            word = word << 8U | (at + i < bytes.size() ? static_cast<unsigned char>(bytes[at + i]) : 0U);
        }
        // Overflow is meant: table checksums are sums modulo 2^32, which unsigned arithmetic
        // gives.
        sum += word;
    }
    return sum;
}

// The largest power of two at or below `count`, and its exponent, for an
// sfnt directory's and a cmap's binary-search fields.
std::pair<std::uint32_t, std::uint32_t> power_below(std::uint32_t count) {
    // 10 gives 8 and 3. A count of 0 gives 1 and 0, as 1 does.
    std::uint32_t power = 1;
    std::uint32_t exponent = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++exponent;
    }
    return {power, exponent};
}

// For a compressed table, `length` and `checksum` describe the unpacked bytes, so neither can be
// worked out from `bytes`.
struct Table {
    std::string tag;
    std::string bytes;         // as the sfnt holds it, or as stored where `compressed`
    std::uint32_t length = 0;  // in the sfnt
    std::uint32_t checksum = 0;
    bool compressed = false;
};

// The tables of a WOFF whose tables are stored as they are; a compressed
// one is kept as it is stored, to be carried over unread.
std::optional<std::vector<Table>> read_woff(std::string_view woff) {
    // A file too short for these fields reads as 0 and is refused here as well.
    if (read_u32(woff, 0) != kWoffSignature || read_u32(woff, 4) != kTrueTypeFlavor) {
        return std::nullopt;
    }
    const std::uint32_t count = read_u16(woff, 12);
    std::vector<Table> tables;
    for (std::uint32_t i = 0; i < count; ++i) {
        // An entry is five words: tag, offset, stored length, unpacked length and checksum.
        // Reading them before the bounds test is harmless, since reads past the end give 0.
        const std::size_t entry = kWoffHeaderSize + i * kWoffEntrySize;
        const std::uint32_t offset = read_u32(woff, entry + 4);
        const std::uint32_t stored = read_u32(woff, entry + 8);
        // The offset is compared before it is subtracted, so the room left cannot wrap round; one
        // bad entry refuses the whole font.
        if (entry + kWoffEntrySize > woff.size() || offset > woff.size() || woff.size() - offset < stored) {
            return std::nullopt;
        }
        tables.push_back(Table{.tag = std::string(woff.substr(entry, 4)),
                               .bytes = std::string(woff.substr(offset, stored)),
                               .length = read_u32(woff, entry + 12),
                               .checksum = read_u32(woff, entry + 16),
                               .compressed = stored != read_u32(woff, entry + 12)});
    }
    return tables;
}

// A compressed table counts as absent, because its bytes cannot be read or changed here. The
// pointer goes into the vector and holds only while no table is added or removed.
Table* find_table(std::vector<Table>& tables, std::string_view tag) {
    const auto found = std::find_if(tables.begin(), tables.end(), [&](const Table& t) { return t.tag == tag; });
    return found == tables.end() || found->compressed ? nullptr : &*found;
}

// The glyph of a character in a segmented (format 4) mapping; 0 where
// there is none.
std::uint32_t glyph_of(std::string_view map, char32_t character) {
    // The four arrays follow a 14-byte header, with a reserved word after the first. With 3
    // segments the ends are at 14, the starts at 22, the deltas at 28 and the range offsets at 34.
    const std::size_t segments = read_u16(map, 6) / 2;
    const std::size_t ends = 14;
    const std::size_t starts = ends + 2 * segments + 2;
    const std::size_t deltas = starts + 2 * segments;
    const std::size_t range_offsets = deltas + 2 * segments;
    for (std::size_t i = 0; i < segments; ++i) {
        // Segments are sorted by their ends, so the first that ends at or after the character is
        // the only one that can hold it; a start beyond the character means it falls in a gap.
        if (read_u16(map, ends + 2 * i) < character) {
            continue;
        }
        const std::uint32_t start = read_u16(map, starts + 2 * i);
        if (character < start) {
            return 0;
        }
        const std::uint32_t delta = read_u16(map, deltas + 2 * i);
        const std::uint32_t range_offset = read_u16(map, range_offsets + 2 * i);
        if (range_offset == 0) {
            // Deltas work modulo 65536, so a large one serves as a negative: character 65 with
            // delta 0xFFC2 (-62) is glyph 3.
            return (character + delta) & 0xFFFFU;
        }
        // A range offset counts bytes from its own place in the array, hence the address of the
        // entry itself in the sum.
        const std::uint32_t glyph =
            read_u16(map, range_offsets + 2 * i + range_offset + 2 * std::size_t{character - start});
        // A 0 in the glyph array means missing and must stay 0; adding the delta would turn it
        // into some other glyph.
        return glyph == 0 ? 0 : (glyph + delta) & 0xFFFFU;
    }
    return 0;
}

// The view points into `cmap` and is good only until that string changes. Where no fitting mapping
// exists it is empty, and glyph_of then finds no segments and gives 0 for every character.
std::string_view unicode_map(const std::string& cmap) {
    const std::uint32_t records = read_u16(cmap, 2);
    for (std::uint32_t i = 0; i < records; ++i) {
        const std::size_t record = 4 + 8 * std::size_t{i};
        const std::uint32_t offset = read_u32(cmap, record + 4);
        if (read_u16(cmap, record) == kMicrosoftPlatform && read_u16(cmap, record + 2) == kUnicodeBmpEncoding &&
            offset < cmap.size() && read_u16(cmap, offset) == kSegmentedMapping) {
            return std::string_view(cmap).substr(offset);
        }
    }
    return {};
}

// A format 4 mapping of each character to its place in the cut font: a
// segment for each run whose glyphs follow each other, then the end.
std::string segmented_map(const std::vector<std::pair<char32_t, std::uint32_t>>& glyphs) {
    struct Segment {
        std::uint32_t start;
        std::uint32_t end;
        std::uint32_t delta;
    };
    std::vector<Segment> segments;
    for (const auto& [character, glyph] : glyphs) {
        // With A (65) at glyph 1 and B (66) at 2, both deltas are 0xFFC0 and one segment holds
        // them. D (68) at glyph 3 leaves a gap and has delta 0xFFBF, so it starts another.
        const std::uint32_t delta = (glyph - character) & 0xFFFFU;
        if (!segments.empty() && segments.back().end + 1 == character && segments.back().delta == delta) {
            segments.back().end = character;
        } else {
            segments.push_back(Segment{.start = character, .end = character, .delta = delta});
        }
    }
    // The format requires a last segment that ends at 0xFFFF; delta 1 wraps that character to
    // glyph 0.
    segments.push_back(Segment{.start = kLastBmpCharacter, .end = kLastBmpCharacter, .delta = 1});
    const auto count = static_cast<std::uint32_t>(segments.size());
    const auto [power, exponent] = power_below(count);
    std::string map;
    append_u16(map, kSegmentedMapping);
    // 16 bytes of header and reserved word, and four 2-byte arrays: 40 for 3 segments. The search
    // fields below are then 6, 4, 1 and 2.
    append_u16(map, 16 + 8 * count);  // the length
    append_u16(map, 0);               // the language
    append_u16(map, 2 * count);
    append_u16(map, 2 * power);
    append_u16(map, exponent);
    append_u16(map, 2 * count - 2 * power);
    for (const Segment& s : segments) {
        append_u16(map, s.end);
    }
    append_u16(map, 0);  // reserved
    for (const Segment& s : segments) {
        append_u16(map, s.start);
    }
    for (const Segment& s : segments) {
        append_u16(map, s.delta);
    }
    for (std::size_t i = 0; i < segments.size(); ++i) {
        append_u16(map, 0);  // no range offsets: every glyph by its delta
    }
    std::string cmap;
    append_u16(cmap, 0);  // version
    append_u16(cmap, 1);  // one encoding
    append_u16(cmap, kMicrosoftPlatform);
    append_u16(cmap, kUnicodeBmpEncoding);
    // The mapping starts right after the 4-byte header and the single 8-byte record.
    append_u32(cmap, 12);
    return cmap + map;
}

// The sfnt's checksum, as its head table's adjustment makes it the magic
// number: over the sfnt's header and directory, and each table's sum.
std::uint32_t checksum_adjustment(const std::vector<Table>& tables) {
    const auto count = static_cast<std::uint32_t>(tables.size());
    const auto [power, exponent] = power_below(count);
    // The directory is the one the unpacked sfnt would have, with its tables in this order and
    // each padded to 4 bytes. It is built only to be summed. For 10 tables its search fields are
    // 128, 3 and 32.
    std::string directory;
    append_u32(directory, kTrueTypeFlavor);
    append_u16(directory, count);
    append_u16(directory, 16 * power);
    append_u16(directory, exponent);
    append_u16(directory, 16 * count - 16 * power);
    std::size_t offset = kSfntHeaderSize + kSfntEntrySize * count;
    std::uint32_t sum = 0;
    for (const Table& table : tables) {
        directory += table.tag;
        append_u32(directory, table.checksum);
        append_u32(directory, static_cast<std::uint32_t>(offset));
        append_u32(directory, table.length);
        offset += padded(table.length);
        sum += table.checksum;
    }
    // The head table's own sum must have been taken with its adjustment field at 0, or the total
    // misses the magic number. The subtraction wraps modulo 2^32 as the sums do.
    return kChecksumMagic - (sum + table_checksum(directory));
}

std::string write_woff(std::vector<Table>& tables) {
    for (Table& table : tables) {
        // A compressed table keeps the length and checksum it was read with, as they belong to its
        // unpacked form.
        if (!table.compressed) {
            table.length = static_cast<std::uint32_t>(table.bytes.size());
            table.checksum = table_checksum(table.bytes);
        }
    }
    if (Table* head = find_table(tables, "head")) {
        // Set only after every checksum is known. The head's checksum is not taken again, since
        // the format defines it with this field at 0.
        set_u32(head->bytes, kHeadChecksumAdjustment, checksum_adjustment(tables));
    }
    const auto count = static_cast<std::uint32_t>(tables.size());
    std::size_t sfnt_size = kSfntHeaderSize + kSfntEntrySize * count;
    std::size_t offset = kWoffHeaderSize + kWoffEntrySize * count;
    std::string directory;
    std::string data;
    for (const Table& table : tables) {
        directory += table.tag;
        append_u32(directory, static_cast<std::uint32_t>(offset + data.size()));
        // The stored length leaves out the padding, but the next table's offset counts it, so each
        // table starts on a multiple of 4.
        append_u32(directory, static_cast<std::uint32_t>(table.bytes.size()));
        append_u32(directory, table.length);
        append_u32(directory, table.checksum);
        data += table.bytes;
        pad(data);
        sfnt_size += padded(table.length);
    }
    std::string woff;
    append_u32(woff, kWoffSignature);
    append_u32(woff, kTrueTypeFlavor);
    append_u32(woff, static_cast<std::uint32_t>(offset + data.size()));
    append_u16(woff, count);
    append_u16(woff, 0);  // reserved
    append_u32(woff, static_cast<std::uint32_t>(sfnt_size));
    append_u16(woff, 1);  // the font's version, 1.0
    append_u16(woff, 0);
    for (int i = 0; i < 5; ++i) {
        append_u32(woff, 0);  // no metadata, no private data
    }
    return woff + directory + data;
}

}  // namespace

std::string cut_page_font(const std::vector<char32_t>& characters) {
    std::optional<std::vector<Table>> read = read_woff(page_font_woff());
    if (!read) {
        return {};
    }
    std::vector<Table>& tables = *read;
    // These pointers stay valid through the whole cut, because tables are only rewritten in place.
    // Tables not looked up here are carried over as they are.
    Table* head = find_table(tables, "head");
    Table* hhea = find_table(tables, "hhea");
    Table* maxp = find_table(tables, "maxp");
    Table* os2 = find_table(tables, "OS/2");
    Table* hmtx = find_table(tables, "hmtx");
    Table* cmap = find_table(tables, "cmap");
    Table* loca = find_table(tables, "loca");
    Table* glyf = find_table(tables, "glyf");
    if (head == nullptr || hhea == nullptr || maxp == nullptr || os2 == nullptr || hmtx == nullptr || cmap == nullptr ||
        loca == nullptr || glyf == nullptr) {
        return {};
    }
    const std::string_view map = unicode_map(cmap->bytes);
    const std::uint32_t glyph_count = read_u16(maxp->bytes, kMaxpNumGlyphs);
    // At least 1, so that metrics - 1 below cannot wrap round.
    const std::uint32_t metrics = std::max<std::uint32_t>(1, read_u16(hhea->bytes, kHheaNumberOfHMetrics));
    const bool long_offsets = read_u16(head->bytes, kHeadIndexToLocFormat) != 0;
    // Short offsets are stored halved: a stored 50 means byte 100 of the outlines.
    const auto glyph_at = [&](std::uint32_t glyph) {
        return long_offsets ? read_u32(loca->bytes, 4 * std::size_t{glyph})
                            : 2 * read_u16(loca->bytes, 2 * std::size_t{glyph});
    };

    // Glyph 0 first, the font's glyph for what it lacks; then each
    // character's, in the order of the characters.
    std::vector<std::uint32_t> kept{0};
    std::vector<std::pair<char32_t, std::uint32_t>> mapped;
    for (const char32_t character : characters) {
        const std::uint32_t glyph = character <= kLastBmpCharacter ? glyph_of(map, character) : 0;
        if (glyph == 0 || glyph >= glyph_count) {
            continue;
        }
        // Characters that share a glyph share its place, so its outline is carried once. With 0
        // and 36 kept, a further character of glyph 36 is mapped to 1.
        auto place = std::find(kept.begin(), kept.end(), glyph);
        if (place == kept.end()) {
            place = kept.insert(kept.end(), glyph);
        }
        mapped.emplace_back(character, static_cast<std::uint32_t>(place - kept.begin()));
    }
    if (mapped.empty()) {
        return {};
    }

    std::string outlines;
    std::string offsets;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> advances;  // and left side bearings
    for (const std::uint32_t glyph : kept) {
        // Each offset is noted before its outline is added. The one added after the loop marks the
        // end of the last glyph, as a glyph's length is the difference of two neighbours; equal
        // offsets mean a glyph without outline, such as a space.
        append_u32(offsets, static_cast<std::uint32_t>(outlines.size()));
        const std::uint32_t from = glyph_at(glyph);
        const std::uint32_t to = glyph_at(glyph + 1);
        // Offsets that run backwards or past the table leave the glyph empty instead of reading
        // outside it.
        if (from <= to && to <= glyf->bytes.size()) {
            outlines.append(glyf->bytes, from, to - from);
        }
        pad(outlines);
        // Glyphs past the full metrics share the last advance and have only a bearing, stored
        // after them. With 1 full metric, glyph 36 takes the advance at byte 0 and its bearing at
        // byte 74.
        const std::uint32_t metric = std::min(glyph, metrics - 1);
        const std::uint32_t bearing =
            glyph < metrics ? read_u16(hmtx->bytes, 4 * std::size_t{glyph} + 2)
                            : read_u16(hmtx->bytes, 4 * std::size_t{metrics} + 2 * std::size_t{glyph - metrics});
        advances.emplace_back(read_u16(hmtx->bytes, 4 * std::size_t{metric}), bearing);
    }
    append_u32(offsets, static_cast<std::uint32_t>(outlines.size()));
    // Advances that end the list alike are given once, as the format allows.
    std::size_t long_metrics = advances.size();
    // Advances 600, 500, 500 leave 2 full metrics, and three alike leave 1. The first always
    // stays, since later glyphs need an advance to repeat.
    while (long_metrics > 1 && advances[long_metrics - 1].first == advances[long_metrics - 2].first) {
        --long_metrics;
    }
    std::string widths;
    for (std::size_t i = 0; i < advances.size(); ++i) {
        if (i < long_metrics) {
            append_u16(widths, advances[i].first);
        }
        append_u16(widths, advances[i].second);
    }

    // From here on the old tables are gone: `map` and glyph_at must not be used any more.
    glyf->bytes = std::move(outlines);
    loca->bytes = std::move(offsets);
    hmtx->bytes = std::move(widths);
    cmap->bytes = segmented_map(mapped);
    // Cleared before write_woff sums the tables, since the old adjustment would spoil the head's
    // checksum.
    set_u32(head->bytes, kHeadChecksumAdjustment, 0);
    // The offsets were written as 32-bit words, which 1 declares, whatever the font used before.
    set_u16(head->bytes, kHeadIndexToLocFormat, 1);
    set_u16(hhea->bytes, kHheaNumberOfHMetrics, static_cast<std::uint32_t>(long_metrics));
    set_u16(maxp->bytes, kMaxpNumGlyphs, static_cast<std::uint32_t>(kept.size()));
    // The first and last mapped characters are the lowest and highest only because the characters
    // come in ascending order.
    set_u16(os2->bytes, kOs2FirstCharIndex, mapped.front().first);
    set_u16(os2->bytes, kOs2LastCharIndex, mapped.back().first);
    return write_woff(tables);
}

// Characters 0x20, 0x21, 0x22 and 0x41 give "U+20-22,U+41"; an empty list gives an empty string.
// The font is not consulted, so characters it lacks are listed too.
std::string unicode_range_of(const std::vector<char32_t>& characters) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const auto hex = [](char32_t value) {
        std::string digits;
        // The body runs once before the test, so that 0 is written as "0" and not as nothing.
        do {
            digits.insert(digits.begin(), kDigits[value & 15U]);
            value >>= 4U;
        } while (value != 0);
        return digits;
    };
    std::string range;
    for (std::size_t i = 0; i < characters.size();) {
        std::size_t last = i;
        while (last + 1 < characters.size() && characters[last + 1] == characters[last] + 1) {
            ++last;
        }
        range += (range.empty() ? "U+" : ",U+") + hex(characters[i]);
        if (last > i) {
            range += "-" + hex(characters[last]);
        }
        i = last + 1;
    }
    return range;
}

}  // namespace plume
