// The file system of the running Linux system.
//
// Output to a regular file (or to a name that does not exist yet) goes to a
// temporary file in the same directory, which is renamed over the target
// when it is complete, keeping the old file's mode (replacing_output.h). A
// symbolic link is followed, so its target is replaced, not the link. A
// device, a FIFO or any other special file is written in place
// (device_output.h), and a regular file that cannot be renamed over (its
// folder allows no new file, or is a shared sticky folder and the file
// another user's) is rewritten in place (rewriting_output.h), and so is one
// that a new file could not stand in for: its group reads it where others
// may not and a new file could not be given that group, or it has more
// than one name.
//
// Every operating system call goes through a SystemCalls record, so that a
// test can make any of them fail.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/file_system.h"
#include "platform/posix/system_calls.h"

namespace plume {

// Whether a regular file may be rewritten in place where a new file could
// not take its place as it is (plume's displays, PLUME.CFG), or is replaced
// whole or not at all (plumeview's pages and pictures, which web readers
// fetch whole: a rewrite would show them torn).
enum class WriteWays { WholeOrInPlace, WholeOnly };

class PosixFileSystem final : public FileSystem {
public:
    explicit PosixFileSystem(NameMatching matching = NameMatching::IgnoringCase,
                             const SystemCalls& calls = real_system_calls(), WriteWays ways = WriteWays::WholeOrInPlace)
        : matching_(matching), calls_(calls), ways_(ways) {}
    bool exists(std::string_view name, int& error) override;
    std::unique_ptr<InputFile> open_input(std::string_view name, int& error) override;
    std::unique_ptr<OutputFile> create_output(std::string_view name, int& error) override;
    bool same_file(std::string_view a, std::string_view b) override;
    std::string resolved_name(std::string_view name) override;
    OutputPlan plan_output(std::string_view name, std::uint64_t size) override;

private:
    struct OutputTarget {
        std::string path;
        bool exists = false;
        struct stat status {};
    };

    std::string path_of(std::string_view name) const;
    bool find_output_target(std::string_view name, OutputTarget& target, int& error) const;
    OutputPlan choose_way(const OutputTarget& target) const;

    NameMatching matching_;
    const SystemCalls& calls_;
    WriteWays ways_;
};

}  // namespace plume
