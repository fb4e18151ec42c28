#include "tools/plumedat/thought_source.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/cp437.h"

namespace plume {
namespace {

// The text is a view into the parser's own buffer, valid only while that line or entry is being
// translated.
struct SourceLine {
    int number;
    std::string_view text;
};

bool is_blank(std::string_view text) {
    // Empty text counts as blank too, since nothing is found in it.
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

std::string_view trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Ends a code page 437 or fortune source wherever it stands, even inside a line; feed does not
// look for it in a UTF-8 source.
constexpr char kEndOfFile = 26;

std::string describe(char32_t code_point) {
    char buffer[16];
    // At least four hex digits, so byte 27 gives "U+001B"; even eight digits fit the buffer.
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(code_point));
    return buffer;
}

// A character that a terminal would act on or that reorders or breaks the
// line it stands in: a C1 control, a bidirectional control, a line or
// paragraph separator, an invisible format character. A report names it
// by its number alone, so that the line on the terminal stays as written.
bool acts_on_a_terminal(char32_t code_point) {
    return (code_point >= 0x80 && code_point <= 0x9F) || (code_point >= 0x200B && code_point <= 0x200F) ||
           (code_point >= 0x2028 && code_point <= 0x202E) || (code_point >= 0x2060 && code_point <= 0x2069) ||
           code_point == 0xFEFF || (code_point >= 0xFFF9 && code_point <= 0xFFFB);
}

// "U+20AC '€'", or "U+202E" alone for a character a terminal would act on.
std::string quoted(char32_t code_point) {
    if (acts_on_a_terminal(code_point)) {
        return describe(code_point);
    }
    std::string character;
    append_utf8(character, code_point);
    return describe(code_point) + " '" + character + "'";
}

// Where the problems of a line go: each built only while it can still be
// told, past the first kMaxProblemsTold counted, so that a line of a
// million bad bytes costs no million strings; or only noted (`told` null).
struct ProblemSink {
    std::vector<SourceProblem>* told = nullptr;
    int* more = nullptr;
    bool any = false;
    SkipReason first = SkipReason::TooLong;  // what the first problem was, where `any`

    template <typename Message>
    void add(int line, int column, SkipReason reason, Message message) {
        if (!any) {
            first = reason;
        }
        any = true;
        if (told == nullptr) {
            return;
        }
        if (told->size() < kMaxProblemsTold) {
            told->push_back({line, column, message()});
        } else {
            ++*more;
        }
    }
};

// Translates one line to code page 437; every character that cannot be
// held is reported, with its column counted in characters. `columns` is
// how many characters it has.
std::string translate_line(SourceLine line, bool utf8, ProblemSink& problems, int& columns) {
    constexpr std::uint8_t kFirstPrintable = 0x20;
    constexpr std::uint8_t kLastPrintable = 0x7E;
    std::string out;
    out.reserve(line.text.size());
    int column = 0;
    std::size_t position = 0;
    while (position < line.text.size()) {
        // Where only whether the line is sound counts (a fortune entry),
        // its first problem or its 71st character settles it.
        if (problems.told == nullptr && (problems.any || static_cast<std::size_t>(column) > kMaxThoughtLength)) {
            break;
        }
        // Printable ASCII is itself in code page 437 and in UTF-8 alike:
        // a run of it is taken at once.
        const auto printable = [&](std::size_t at) {
            const auto byte = static_cast<std::uint8_t>(line.text[at]);
            return byte >= kFirstPrintable && byte <= kLastPrintable;
        };
        std::size_t run_end = position;
        while (run_end < line.text.size() && printable(run_end)) {
            ++run_end;
        }
        if (run_end > position) {
            out.append(line.text.substr(position, run_end - position));
            column += static_cast<int>(run_end - position);
            position = run_end;
            continue;
        }
        ++column;
        if (!utf8) {
            const auto byte = static_cast<std::uint8_t>(line.text[position++]);
            if (is_control_byte(byte)) {
                problems.add(line.number, column, SkipReason::ControlByte,
                             [&] { return "control character " + describe(byte) + " in a thought"; });
            }
            out.push_back(static_cast<char>(byte));
            continue;
        }
        char32_t code_point = 0;
        if (!decode_utf8(line.text, position, code_point)) {
            problems.add(line.number, column, SkipReason::NotUtf8,
                         [] { return std::string("not valid UTF-8 (use --cp437 for code page 437 text)"); });
            continue;
        }
        std::uint8_t byte = 0;
        if (!cp437_from_unicode(code_point, byte)) {
            problems.add(line.number, column, SkipReason::NotInCp437,
                         [&] { return quoted(code_point) + " is not in code page 437"; });
        } else if (is_control_byte(byte)) {
            problems.add(line.number, column, SkipReason::ControlByte,
                         [&] { return "control character " + describe(code_point) + " in a thought"; });
        } else {
            out.push_back(static_cast<char>(byte));
        }
    }
    columns = column;
    return out;
}

// A joined fortune entry of more bytes than 70 characters can take is too
// long, whatever it holds: it is not kept growing.
constexpr std::size_t kMaxEntryBytes = kMaxThoughtLength * 4;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// A line is kept only as far as a thought of 70 characters and one more
// can reach (four bytes each in UTF-8): past that it is too long whatever
// follows, and its further bytes are counted, not kept, so that a source
// without line ends grows nothing.
constexpr std::size_t kMaxLineBytes = (kMaxThoughtLength + 1) * 4;

}  // namespace

bool is_fortune(SourceFormat format) {
    return format == SourceFormat::Fortune || format == SourceFormat::FortuneCp437;
}

bool is_utf8(SourceFormat format) {
    return format == SourceFormat::Utf8 || format == SourceFormat::Fortune;
}

std::string skip_reasons_text(const std::array<int, kSkipReasons>& skipped) {
    constexpr std::array<std::string_view, kSkipReasons> kReasons = {"too long", "with a control byte",
                                                                     "not valid UTF-8", "not in code page 437"};
    std::string text;
    for (std::size_t reason = 0; reason < kSkipReasons; ++reason) {
        if (skipped[reason] > 0) {
            text += (text.empty() ? "" : ", ") + std::to_string(skipped[reason]) + " " + std::string(kReasons[reason]);
        }
    }
    return text;
}

ThoughtSourceParser::ThoughtSourceParser(SourceFormat format, std::optional<std::size_t> limit)
    : format_(format), limit_(limit) {}

void ThoughtSourceParser::feed(std::string_view bytes) {
    if (ended_) {
        return;
    }
    if (format_ != SourceFormat::Utf8) {
        if (const std::size_t end = bytes.find(kEndOfFile); end != std::string_view::npos) {
            bytes = bytes.substr(0, end);
            ended_ = true;
        }
    }
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view part = bytes.substr(0, end);
        if (line_.empty() && end != std::string_view::npos) {
            // A whole line in this piece: taken where it stands.
            line_bytes_ = part.size();
            take_line(part.substr(0, kMaxLineBytes));
            line_bytes_ = 0;
            bytes.remove_prefix(end + 1);
            continue;
        }
        line_bytes_ += part.size();
        line_.append(part.substr(0, kMaxLineBytes - std::min(line_.size(), kMaxLineBytes)));
        if (end == std::string_view::npos) {
            return;
        }
        bytes.remove_prefix(end + 1);
        take_line(line_);
        line_.clear();
        line_bytes_ = 0;
    }
}

// A line without its LF, and without the CR of a CR LF line end.
void ThoughtSourceParser::take_line(std::string_view text) {
    ++line_number_;
    const bool cut = line_bytes_ > text.size();
    if (!cut && !text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
    }
    if (line_number_ == 1 && is_utf8(format_) && text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    if (is_fortune(format_)) {
        if (text == "%") {
            end_entry();
            entry_line_ = line_number_ + 1;
        } else if (cut) {
            entry_too_long_ = true;
            entry_.clear();
        } else {
            add_to_entry(text);
        }
        return;
    }
    if (is_blank(text)) {
        return;
    }
    ProblemSink problems{.told = &parsed_.problems, .more = &parsed_.more_problems};
    int columns = 0;
    std::string thought = translate_line(SourceLine{line_number_, text}, is_utf8(format_), problems, columns);
    if (cut) {
        problems.add(line_number_, 0, SkipReason::TooLong, [&] {
            return "a line of " + std::to_string(line_bytes_) + " bytes, over " + std::to_string(kMaxThoughtLength) +
                   " characters (only its first " + std::to_string(kMaxLineBytes) + " bytes were read)";
        });
    } else if (static_cast<std::size_t>(columns) > kMaxThoughtLength) {
        problems.add(line_number_, 0, SkipReason::TooLong, [&] {
            return std::to_string(columns) + " characters, at most " + std::to_string(kMaxThoughtLength);
        });
    }
    keep_thought(std::move(thought));
}

// Lines are joined by one space and blank ones dropped: "  To be,", "" and "or not " become "To
// be, or not".
void ThoughtSourceParser::add_to_entry(std::string_view text) {
    const std::string_view part = trim(text);
    if (part.empty() || entry_too_long_) {
        return;
    }
    if (!entry_.empty()) {
        entry_.push_back(' ');
    }
    entry_.append(part);
    if (entry_.size() > kMaxEntryBytes) {
        // Stays set until end_entry, so the rest of the entry is passed over without using memory.
        // The limit is 280 bytes, four for each of 70 characters.
        entry_too_long_ = true;
        entry_.clear();
    }
}

void ThoughtSourceParser::skip_entry(SkipReason reason) {
    ++parsed_.skipped;
    ++parsed_.skipped_for[static_cast<std::size_t>(reason)];
}

void ThoughtSourceParser::end_entry() {
    if (entry_too_long_) {
        skip_entry(SkipReason::TooLong);
    } else if (!entry_.empty()) {
        for (char& ch : entry_) {
            ch = ch == '\t' ? ' ' : ch;
        }
        ProblemSink problems;
        int columns = 0;
        std::string thought = translate_line(SourceLine{entry_line_, entry_}, is_utf8(format_), problems, columns);
        if (problems.any) {
            skip_entry(problems.first);
        } else if (static_cast<std::size_t>(columns) > kMaxThoughtLength) {
            skip_entry(SkipReason::TooLong);
        } else {
            keep_thought(std::move(thought));
        }
    }
    entry_.clear();
    entry_too_long_ = false;
}

// Every sound thought is counted; those a database can take are kept.
void ThoughtSourceParser::keep_thought(std::string thought) {
    ++sound_;
    // Counting goes on past the limit, so that finish can tell how many were left out: with a
    // limit of 10 and 15 thoughts, 10 are kept and sound_ is 15.
    if (parsed_.thoughts.size() < limit_.value_or(kMaxThoughts)) {
        parsed_.thoughts.push_back(std::move(thought));
    }
}

void ThoughtSourceParser::add_problems(std::vector<SourceProblem>& problems) {
    for (SourceProblem& problem : problems) {
        // Past kMaxProblemsTold only the number grows, so a source full of bad lines cannot fill
        // memory with messages.
        if (parsed_.problems.size() < kMaxProblemsTold) {
            parsed_.problems.push_back(std::move(problem));
        } else {
            ++parsed_.more_problems;
        }
    }
}

ParsedSource ThoughtSourceParser::finish() {
    if (!line_.empty()) {
        take_line(line_);
        line_.clear();
    }
    if (is_fortune(format_)) {
        end_entry();
    }
    if (limit_ && sound_ > *limit_) {
        parsed_.left_out = static_cast<int>(sound_ - *limit_);
    }
    if (!limit_ && sound_ > kMaxThoughts) {
        std::vector<SourceProblem> too_many{{0, 0,
                                             std::to_string(sound_) + " thoughts, a database holds at most " +
                                                 std::to_string(kMaxThoughts) + " (--limit " +
                                                 std::to_string(kMaxThoughts) + " keeps the first of them)"}};
        add_problems(too_many);
    } else if (parsed_.thoughts.empty() && parsed_.problems.empty() && parsed_.more_problems == 0) {
        parsed_.problems.push_back({0, 0, "no thoughts to write"});
    }
    return std::move(parsed_);
}

ParsedSource parse_thought_source(std::string_view bytes, SourceFormat format, std::optional<std::size_t> limit) {
    ThoughtSourceParser parser(format, limit);
    parser.feed(bytes);
    return parser.finish();
}

}  // namespace plume
