// Files as the programs use them: existence, read-only input, and output
// that replaces its target whole.
//
// Names resolve as the file system was made to (see NameMatching): plume
// and plumecfg resolve them without regard to letter case, component by
// component (see path_case.h), plumedat takes them exactly as written.
//
// Input is read only from regular files (symbolic links followed), and
// opening one never waits: a FIFO or a device is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace plume {

enum class NameMatching {
    IgnoringCase,  // an exact match wins, else a case-insensitive one; a new name is created as written
    Exact,
};

// The error of an input that is neither a regular file nor a directory (a
// FIFO, a device, a socket); it lies outside the errno values.
inline constexpr int kErrorNotRegularFile = -1;
// An input larger than any file of its kind (a PLUME.CFG over its limit).
inline constexpr int kErrorTooLarge = -2;
// A file that another run is rewriting in place, for longer than a run waits.
inline constexpr int kErrorBusy = -3;
// Where an output must be replaced whole or not at all (a web page): its
// folder allows no new file, a new file would not keep the group that
// reads the old one, or the old one has other names that a new one drops.
inline constexpr int kErrorNoNewFile = -4;
inline constexpr int kErrorWouldLoseGroup = -5;
inline constexpr int kErrorWouldDropLinks = -6;
// A file rewritten in place whose new content is whole in it, but whose
// last step the disk did not confirm (an fsync that failed after the cut).
inline constexpr int kErrorNotDurable = -7;
// A symbolic link that another user put in a folder that others may write,
// which the program does not follow (as the kernel's fs.protected_symlinks).
inline constexpr int kErrorUnsafeLink = -8;
// A file with other links in such a folder, which a rewrite would write
// through and which the run may not replace either.
inline constexpr int kErrorSharedHardLink = -9;
// Where an output is replaced whole or not at all: a new file would have
// another owner, or could not carry the old one's access list or other
// extended attributes.
inline constexpr int kErrorWouldLoseOwner = -10;
inline constexpr int kErrorWouldLoseAttributes = -11;
// A name that was put to another file between its look-up and its open.
inline constexpr int kErrorChanged = -12;

// What every program says of an output whose new name is in place but
// whose folder's sync failed: the file is written, only not yet durable.
inline constexpr std::string_view kFolderNotConfirmed = "written, but the disk did not confirm its folder";

// What an error number means, for a message.
std::string error_text(int error);

class InputFile {
public:
    virtual ~InputFile() = default;
    virtual bool size(std::uint64_t& bytes, int& error) = 0;
    // Reads up to `count` bytes at `offset`; `got` falls short only at the end.
    virtual bool read_at(std::uint64_t offset, void* buffer, std::size_t count, std::size_t& got, int& error) = 0;
};

class OutputFile {
public:
    virtual ~OutputFile() = default;
    virtual bool write(std::string_view bytes, int& error) = 0;
    // Completes the file. A regular file is replaced whole only here; an
    // output destroyed without a successful commit leaves the target as it
    // was and nothing beside it.
    virtual bool commit(int& error) = 0;
};

// How create_output would write a name.
enum class OutputWay {
    Replace,         // a new file, renamed over the target when complete
    RewriteInPlace,  // an existing file in a folder that allows no new file
    WriteToDevice,   // a device or a FIFO, written as the bytes come
    None,            // not at all
};

struct OutputPlan {
    OutputWay way = OutputWay::None;
    int error = 0;       // why not, where `way` is None
    std::string reason;  // why in place; for Replace, what a replacement drops (empty: nothing)
    // A device other than /dev/null, whose room no look can tell: only a
    // write would (/dev/full takes none).
    bool room_unknown = false;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // True when the directory holds an entry of that name, of any kind.
    // False with `error` 0 when it holds none; false with the errno of the
    // failure when looking could not tell (an I/O error listing a folder or
    // in the entry's status), which is no "not found".
    virtual bool exists(std::string_view name, int& error) = 0;
    // Null with `error` set when the name cannot be opened: EISDIR for a
    // directory, kErrorNotRegularFile for anything else that is no regular
    // file.
    virtual std::unique_ptr<InputFile> open_input(std::string_view name, int& error) = 0;
    // Null with `error` set when the file cannot be created: an invalid
    // name, a missing directory, a directory of that name, or a file that
    // cannot be replaced.
    virtual std::unique_ptr<OutputFile> create_output(std::string_view name, int& error) = 0;
    // True when both names exist and reach one file (letter case resolved
    // and links followed); false on any failure.
    virtual bool same_file(std::string_view a, std::string_view b) = 0;
    // The name as it resolves (letter case found, links not followed).
    virtual std::string resolved_name(std::string_view name) = 0;
    // What create_output would do with the name, doing none of it, for
    // output of `size` bytes (a file-size limit may stand in the way). Each
    // plan holds the room of those planned before it on the same file
    // system, as a run that writes them all needs it.
    virtual OutputPlan plan_output(std::string_view name, std::uint64_t size) = 0;
    // Makes the names that committed outputs took durable (their folders
    // synced, each once), so that a power loss after this leaves the new
    // files: called after the last commit and before any word that a file
    // was written. False with `error` where the disk did not confirm it,
    // and `failed` the name (as given to create_output) of the first output
    // whose folder it was.
    virtual bool sync_folders(int& error, std::string& failed) = 0;
};

}  // namespace plume
