// The file system of the running Linux system.
//
// Output to a regular file (or to a name that does not exist yet) goes to a
// temporary file in the same directory, which is renamed over the target
// when it is complete, keeping the old file's mode. A symbolic link is
// followed, so its target is replaced, not the link. A device, a FIFO or
// any other special file is written in place, as is a regular file whose
// directory allows no temporary file.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/file_system.h"

namespace plume {

class PosixFileSystem final : public FileSystem {
public:
    explicit PosixFileSystem(NameMatching matching = NameMatching::IgnoringCase) : matching_(matching) {}
    bool exists(std::string_view name) override;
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

    NameMatching matching_;
};

}  // namespace plume
