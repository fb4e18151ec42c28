// plumedat: makes, lists and checks the thought database PLUME.DAT.
#include <langinfo.h>
#include <sysexits.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "generator/thought_database.h"
#include "platform/cp437.h"
#include "platform/path_case.h"
#include "platform/posix/fd_output_stream.h"
#include "platform/posix/posix_file_system.h"
#include "platform/posix/tool_start.h"
#include "support/command_line.h"
#include "support/input_file.h"
#include "support/text_helpers.h"
#include "tools/plumedat/database_image.h"
#include "tools/plumedat/thought_source.h"

namespace plume {
namespace {

// The limits 70 and 32768 and the exit status 65 are typed out in the help, so a change to
// kMaxThoughtLength, kMaxThoughts or the status has to be made here as well.
constexpr ToolText kTool{
    .name = "plumedat",
    .usage =
        "usage: plumedat build [--cp437] [--fortune] [--limit N] SOURCE DAT\n"
        "       plumedat list DAT\n"
        "       plumedat check DAT\n",
    .help =
        "Makes, lists and checks PLUME.DAT, the thought database of plume.\n"
        "\n"
        "  build SOURCE DAT   one thought per line of SOURCE (UTF-8), at most 70\n"
        "                     characters each; blank lines are skipped. Nothing is\n"
        "                     written unless every line is sound.\n"
        "    --cp437          SOURCE is code page 437 text, taken byte for byte\n"
        "    --fortune        SOURCE is a fortune(6) file; entries that do not fit\n"
        "                     a thought are skipped and counted by reason; with\n"
        "                     --cp437, a fortune file in code page 437\n"
        "    --limit N        keeps the first N thoughts (1 to 32768) and counts\n"
        "                     the rest; without it a longer SOURCE is refused\n"
        "  list DAT           the thoughts, numbered from 1\n"
        "  check DAT          reports every defect; exit status 65 if there is one\n"
        "  --help, --version\n",
};

// One object for the whole run, made in run and passed down, so that an output error met deep in a
// command is still known when the run ends.
struct Streams {
    FdOutputStream out{STDOUT_FILENO, StreamText::Raw};
    FdOutputStream err{STDERR_FILENO, StreamText::Raw};
    int out_error = 0;  // the first write to standard output that failed
};

void say(OutputStream& stream, std::string_view text) {
    // A failed write to standard error is dropped, as there is nowhere left to report it.
    int ignored = 0;
    stream.write(text, ignored);
}

// Standard output, whose first failure is kept for the end of the run.
void tell(Streams& io, std::string_view text) {
    // After a failure nothing more is written, so the output breaks off at one point and does not
    // resume after a gap. The command itself carries on.
    if (io.out_error == 0) {
        io.out.write(text, io.out_error);
    }
}

int complain(Streams& io, int exit_code, std::string_view text) {
    return plume::complain(kTool, io.err, exit_code, text);
}

// Far above any file of thoughts a database can hold; what is larger is
// not read into memory.
constexpr InputFileKind kSourceFile{.max_bytes = 64ull << 20,
                                    .too_large = "over 64 MiB, too large for a source of thoughts"};

// "1 thought", "2 thoughts".
std::string counted(std::size_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// An empty limit means that none was given; dispatch also relies on this to refuse a second
// --limit.
struct BuildOptions {
    SourceFormat format = SourceFormat::Utf8;
    std::optional<std::size_t> limit;
};

// plume reads PLUME.DAT by that exact name where the folder has one, and
// another letter case only where it has none: a database written beside
// one under another case would never be read, so the sysop is told.
void note_unread_database(Streams& io, const std::string& target) {
    const std::size_t slash = target.rfind('/');
    // The slash stays with the folder so that a name can be appended directly: "data/plume.dat"
    // splits into "data/" and "plume.dat", and a name without a slash has an empty folder.
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string_view base = std::string_view(target).substr(folder.size());
    // Only a name that differs from the expected one in letter case alone can be mistaken for it,
    // so other names pass without a note.
    if (base == kThoughtDatabaseName || !equal_ignoring_case(base, kThoughtDatabaseName)) {
        return;
    }
    // A second file system, because the one from dispatch matches names exactly, while this
    // question has to be asked with the case-blind lookup that plume uses.
    PosixFileSystem as_plume_reads(NameMatching::IgnoringCase);
    const std::string read = folder + std::string(kThoughtDatabaseName);
    // The target has been written by now, so the lookup sees the folder as plume will find it.
    // When it leads to the target itself, there is nothing to tell.
    if (!as_plume_reads.same_file(read, target)) {
        say(io.err, "plumedat: note: plume reads " + printable(as_plume_reads.resolved_name(read)) + ", not " +
                        printable(target) + "\n");
    }
}

int build_database(Streams& io, FileSystem& files, const BuildOptions& options, const std::string& source,
                   const std::string& target) {
    // Checked before anything is read or created, since saving replaces the target whole and would
    // put records in place of the user's text.
    if (files.same_file(source, target)) {
        return complain(io, EX_CANTCREAT,
                        printable(target) + " is the source " + printable(source) + ": nothing written");
    }
    // A block at a time: the memory is what the database takes, not what
    // the source holds.
    ThoughtSourceParser parser(options.format, options.limit);
    std::string problem;
    if (const int status = read_file_in_blocks(
            files, source, kSourceFile, [&](std::string_view block) { parser.feed(block); }, problem);
        status != EX_OK) {
        return complain(io, status, problem);
    }
    // Called after the last block, when the parser has seen the whole source; before that its
    // result would be incomplete.
    const ParsedSource parsed = parser.finish();
    // One problem is enough to stop here, before the output is created, so an existing database
    // stays as it was.
    if (!parsed.problems.empty()) {
        for (const SourceProblem& p : parsed.problems) {
            std::string where = printable(source);
            if (p.line > 0) {
                where.append(":").append(std::to_string(p.line));
            }
            if (p.column > 0) {
                where.append(":").append(std::to_string(p.column));
            }
            say(io.err, "plumedat: " + where + ": " + p.message + "\n");
        }
        if (parsed.more_problems > 0) {
            say(io.err, "plumedat: " + printable(source) + ": " +
                            counted(static_cast<std::size_t>(parsed.more_problems), "more problem", "more problems") +
                            " after these\n");
        }
        return complain(io, EX_DATAERR, "nothing written to " + printable(target));
    }
    // save_database has already said why it failed, so its status is passed on without another
    // message.
    if (const int status = save_database(kTool, io.err, files, target, parsed.thoughts); status != EX_OK) {
        return status;
    }
    std::string summary =
        "wrote " + counted(parsed.thoughts.size(), "thought", "thoughts") + " to " + printable(target);
    // A fortune source gets its skip count even when it is zero, as in "(0 entries skipped)"; the
    // reasons follow when there are some.
    if (is_fortune(options.format)) {
        const std::string reasons = skip_reasons_text(parsed.skipped_for);
        summary += " (" + counted(static_cast<std::size_t>(parsed.skipped), "entry", "entries") + " skipped" +
                   (reasons.empty() ? "" : ": " + reasons) + ")";
    }
    if (parsed.left_out > 0) {
        summary +=
            " (" + counted(static_cast<std::size_t>(parsed.left_out), "thought", "thoughts") + " left out by --limit)";
    }
    tell(io, "plumedat: " + summary + "\n");
    // Thoughts hold one byte per character by now, so size() is the length in characters.
    const auto full_length = static_cast<std::uint64_t>(
        std::count_if(parsed.thoughts.begin(), parsed.thoughts.end(),
                      [](const std::string& thought) { return thought.size() == kMaxThoughtLength; }));
    if (const std::string note = full_length_note(full_length); !note.empty()) {
        tell(io, "plumedat: " + note + "\n");
    }
    // A note alone: the database is in place, so the run still succeeds.
    note_unread_database(io, target);
    return EX_OK;
}

bool terminal_uses_utf8() {
    // Without this call the program stays in the C locale, and nl_langinfo would not answer for
    // the user's terminal.
    std::setlocale(LC_CTYPE, "");
    return std::string_view(nl_langinfo(CODESET)) == "UTF-8";
}

// Code page 437 for the terminal: control bytes as their PC glyphs, so a
// stored escape byte is shown, never obeyed.
std::string for_terminal(std::string_view thought, bool utf8) {
    std::string out;
    for (char ch : thought) {
        // Unsigned, because with a signed char the bytes from 128 up would be negative and fail
        // the comparisons below.
        const auto byte = static_cast<std::uint8_t>(ch);
        const bool control = is_control_byte(byte);
        // Byte 0x82 comes out as an e with acute accent on a UTF-8 terminal and as a question mark
        // elsewhere. Plain ASCII passes through unchanged either way.
        if (utf8 && (control || byte >= 128)) {
            append_utf8(out, cp437_glyph(byte));
        } else {
            out.push_back(control || byte >= 128 ? '?' : ch);
        }
    }
    return out;
}

// The database opened, with its size; anything but EX_OK comes after
// saying why.
int open_database(Streams& io, FileSystem& files, const std::string& name, std::unique_ptr<InputFile>& file,
                  std::uint64_t& size) {
    int error = 0;
    file = files.open_input(name, error);
    // A file that opens but cannot tell its size counts as unreadable too, so on EX_OK the caller
    // has both an open file and a valid size.
    if (!file || !file->size(size, error)) {
        return complain(io, EX_NOINPUT, printable(name) + ": " + error_text(error));
    }
    return EX_OK;
}

// Standard output a line at a time as the records come, so that a database
// of any size lists in flat memory.
int list_database(Streams& io, FileSystem& files, const std::string& name) {
    std::unique_ptr<InputFile> file;
    std::uint64_t size = 0;
    if (const int status = open_database(io, files, name, file, size); status != EX_OK) {
        return status;
    }
    const bool utf8 = terminal_uses_utf8();
    std::uint64_t number = 0;
    int read_error = 0;
    std::uint64_t beyond = 0;
    const bool read = read_thoughts(
        *file,
        [&](std::string_view thought) {
            // Room for the longest 64-bit number, 20 digits, with two spaces and the closing zero:
            // 23 bytes. Five columns line up the numbers to 32768.
            char prefix[24];
            std::snprintf(prefix, sizeof prefix, "%5llu  ", static_cast<unsigned long long>(++number));
            tell(io, prefix + for_terminal(thought, utf8) + "\n");
        },
        beyond, read_error);
    // Comes before the check for a failed read, as the count is known from the file's size by
    // then. It goes to standard error, so that standard output holds the thoughts alone.
    if (beyond > 0) {
        say(io.err, "plumedat: " + printable(name) + ": " + counted(beyond, "more record", "more records") +
                        " not listed, beyond the " + std::to_string(kMaxThoughts) + " that plume reads\n");
    }
    if (!read) {
        return complain(io, EX_IOERR, printable(name) + ": cannot read: " + error_text(read_error));
    }
    return EX_OK;
}

int check_database(Streams& io, FileSystem& files, const std::string& name) {
    std::unique_ptr<InputFile> file;
    std::uint64_t size = 0;
    if (const int status = open_database(io, files, name, file, size); status != EX_OK) {
        return status;
    }
    // Worked out from the size alone and told first, so the counts appear even when reading the
    // records then fails.
    tell(io, printable(name) + ": " + counted(size / kThoughtRecordSize, "record", "records") + ", " +
                 counted(size % kThoughtRecordSize, "trailing byte", "trailing bytes") + "\n");
    DatabaseReport report;
    int error = 0;
    // The argument types select the function from database_image.h, not this one again. Defects
    // are the report itself and go to standard output, while a failed read goes to standard error.
    const bool read = check_database(
        *file, report, [&](const std::string& defect) { tell(io, printable(name) + ": " + defect + "\n"); }, error);
    if (!read) {
        return complain(io, EX_IOERR, printable(name) + ": cannot read: " + error_text(error));
    }
    // A full-length thought is valid, so this note leaves the exit status alone.
    if (const std::string note = full_length_note(report.full_length); !note.empty()) {
        tell(io, printable(name) + ": " + note + "\n");
    }
    return report.defects == 0 ? EX_OK : EX_DATAERR;
}

// 1 to the most a database holds, in decimal digits only.
std::optional<std::size_t> parse_limit(const std::string& text) {
    std::size_t limit = 0;
    // from_chars skips no blanks and takes no minus sign for an unsigned type. It stops at the
    // first character that is no digit, so "12x" ends early and is refused by the comparison with
    // the end. A number too big for the type comes back as an error, and 0 and 32769 fail the
    // range check; "007" counts as 7.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), limit);
    if (text.empty() || text[0] == '+' || error != std::errc() || end != text.data() + text.size() || limit < 1 ||
        limit > kMaxThoughts) {
        return std::nullopt;
    }
    return limit;
}

int usage(Streams& io) {
    return refuse_usage(kTool, io.err);
}

int dispatch(Streams& io, const std::vector<std::string>& args) {
    // Asked first, so that help and version need no valid command.
    if (const std::optional<int> answered = answer_help_or_version(args, kTool, io.out, io.err)) {
        return *answered;
    }
    if (args.empty()) {
        return usage(io);
    }
    const std::string& command = args[0];
    std::vector<std::string> operands;
    BuildOptions options;
    bool cp437 = false;
    bool fortune = false;
    bool repeated = false;
    // Options may stand before, between or after the operands. Those of build are tied to that
    // command, so "list --cp437" ends in the refusal of unknown options below.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (command == "build" && args[i] == "--cp437") {
            // A repeated flag is just remembered here; the check before build_database then turns
            // it into a usage error.
            repeated = repeated || cp437;
            cp437 = true;
        } else if (command == "build" && args[i] == "--fortune") {
            repeated = repeated || fortune;
            fortune = true;
        } else if (command == "build" && args[i] == "--limit" && i + 1 < args.size() && !options.limit) {
            // Steps over N, which would otherwise be taken for an operand. A --limit without a
            // value, or a second one, does not get here and is refused as an unknown option.
            options.limit = parse_limit(args[++i]);
            if (!options.limit) {
                return usage(io);
            }
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            // A lone "-" is too short for this branch and counts as a file name. A file whose name
            // begins with a dash can be given as "./-name".
            return usage(io);
        } else {
            operands.push_back(args[i]);
        }
    }
    // The names are taken exactly as written: a tool that makes files
    // must never reach a file of another name.
    PosixFileSystem files(NameMatching::Exact);
    options.format = fortune ? (cp437 ? SourceFormat::FortuneCp437 : SourceFormat::Fortune)
                             : (cp437 ? SourceFormat::Cp437 : SourceFormat::Utf8);
    if (command == "build" && operands.size() == 2 && !repeated) {
        return build_database(io, files, options, operands[0], operands[1]);
    }
    if (command == "list" && operands.size() == 1) {
        return list_database(io, files, operands[0]);
    }
    if (command == "check" && operands.size() == 1) {
        return check_database(io, files, operands[0]);
    }
    // Reached by an unknown command, a wrong number of operands and a repeated flag.
    return usage(io);
}

// Every mode, and a run whose standard output could not be written says
// so: a report that nobody received is no success.
int run(const std::vector<std::string>& args) {
    Streams io;
    const int status = dispatch(io, args);
    // This takes the place of the command's own status, even of EX_DATAERR from a check. After a
    // build the new database is already in place, and just its summary was lost.
    if (io.out_error != 0) {
        return complain(io, EX_IOERR, "standard output: " + error_text(io.out_error));
    }
    return status;
}

}  // namespace
}  // namespace plume

int main(int argc, char** argv) {
    // dispatch takes args[0] as the command, so the list that run receives must not begin with the
    // program's name.
    return plume::start_tool(argc, argv, plume::run);
}
