// The file system of the running Linux system.
//
// Output to a regular file (or to a name that does not exist yet) goes to a
// temporary file in the same directory, which is renamed over the target
// when it is complete, keeping the old file's owner, mode and extended
// attributes (replacing_output.h). A symbolic link is followed, so its
// target is replaced, not the link, but only where another user could not
// have planted it (link_following.h). A device, a FIFO or any other special
// file is written in place (device_output.h), and a regular file that a
// new file could not stand in for is rewritten in place
// (rewriting_output.h), or refused where the output is written whole or
// not at all: the rules are output_way.h's.
//
// Every operating system call goes through a SystemCalls record, so that a
// test can make any of them fail.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/posix/folder_sync.h"
#include "platform/posix/output_way.h"
#include "platform/posix/system_calls.h"

namespace plume {

class PosixFileSystem final : public FileSystem {
public:
    explicit PosixFileSystem(NameMatching matching = NameMatching::IgnoringCase,
                             const SystemCalls& calls = real_system_calls(), WriteWays ways = WriteWays::WholeOrInPlace)
        : matching_(matching), calls_(calls), ways_(ways), syncs_(calls) {}
    bool exists(std::string_view name, int& error) override;
    std::unique_ptr<InputFile> open_input(std::string_view name, int& error) override;
    std::unique_ptr<OutputFile> create_output(std::string_view name, int& error) override;
    bool same_file(std::string_view a, std::string_view b) override;
    std::string resolved_name(std::string_view name) override;
    OutputPlan plan_output(std::string_view name, std::uint64_t size) override;
    bool sync_folders(int& error, std::string& failed) override;

private:
    std::string path_of(std::string_view name) const;
    bool find_output_target(std::string_view name, OutputTarget& target, int& error) const;
    OutputPlan decide_output(std::string_view name, OutputTarget& target, const TriedWay& tried) const;

    NameMatching matching_;
    const SystemCalls& calls_;
    WriteWays ways_;
    FolderSyncs syncs_;           // what committed outputs left to sync
    std::vector<HeldRoom> held_;  // the room that plans so far hold, by file system
};

}  // namespace plume
