// An in-memory file tree for tests, with the same case-insensitive names
// and replace-whole output as the real one, and faults to inject.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace plume {

struct MemoryEntry {
    bool is_directory = false;
    bool is_special = false;  // a FIFO or a device: no input from it
    // Its size tells this many more bytes than a read finds, as of a file
    // that shrank after its size was taken.
    std::uint64_t vanished_bytes = 0;
    // Its size tells this many fewer bytes than a read finds, as of a file
    // that grew after its size was taken.
    std::uint64_t grown_bytes = 0;
    std::string bytes;
    bool readable = true;
    bool writable = true;
    bool operator==(const MemoryEntry&) const = default;
};

class MemoryFileSystem final : public FileSystem {
public:
    void add_file(const std::string& path, std::string bytes);
    void add_directory(const std::string& path);
    MemoryEntry* find(const std::string& path);
    const std::map<std::string, MemoryEntry>& entries() const { return entries_; }

    // A directory lists its names in reverse byte order, as a real one may
    // list them in any order.
    void list_in_reverse(bool reverse) { list_in_reverse_ = reverse; }
    // Output files fail with ENOSPC once they would hold more than this.
    void limit_output_size(std::uint64_t bytes) { output_limit_ = bytes; }
    // The same for the output of this path alone (beside the limit of all).
    void limit_output_size_of(const std::string& path, std::uint64_t bytes) { output_limits_[path] = bytes; }
    int outputs_created() const { return outputs_created_; }

    // Looking up any name that resolves to this path fails with this errno.
    void fail_lookup(const std::string& name, int error) { lookup_errors_[name] = error; }
    // The commit of an output to this path fails with this errno, the old
    // file left as it was.
    void fail_commit(const std::string& path, int error) { commit_errors_[path] = error; }

    bool exists(std::string_view name, int& error) override;
    std::unique_ptr<InputFile> open_input(std::string_view name, int& error) override;
    std::unique_ptr<OutputFile> create_output(std::string_view name, int& error) override;
    bool same_file(std::string_view a, std::string_view b) override;
    std::string resolved_name(std::string_view name) override;
    OutputPlan plan_output(std::string_view name, std::uint64_t size) override;
    // Counts the syncs that follow a commit, and fails them where told.
    bool sync_folders(int& error, std::string& failed) override;
    // The sync fails, naming `name`'s folder (the first output since the
    // last sync where `name` is empty).
    void fail_folder_sync(int error, std::string name = {}) {
        folder_sync_error_ = error;
        folder_sync_failed_ = std::move(name);
    }
    int folder_syncs() const { return folder_syncs_; }

private:
    std::map<std::string, MemoryEntry> entries_;
    std::uint64_t output_limit_ = UINT64_MAX;
    std::map<std::string, std::uint64_t> output_limits_;
    std::uint64_t output_limit_of(const std::string& path) const;
    bool list_in_reverse_ = false;
    int outputs_created_ = 0;
    std::map<std::string, int, std::less<>> lookup_errors_;
    std::map<std::string, int> commit_errors_;
    int folder_sync_error_ = 0;
    std::string folder_sync_failed_;
    std::vector<std::string> unsynced_;  // the outputs created since the last sync, by the names given
    int folder_syncs_ = 0;
};

}  // namespace plume
