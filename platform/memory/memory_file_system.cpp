/*
 * Keeps a file tree in one map from path to entry and answers the file calls from it, with errno
 * values a test can plant. A name given to the file calls first goes through the case-ignoring
 * resolver, which sees the map through a small lookup adapter. An opened input works on its own
 * copy of the bytes. An output collects its bytes apart and puts them into the map only at commit,
 * so it holds a reference to the map and must not outlive the file system.
 */
#include "platform/memory/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/path_case.h"

namespace plume {
namespace {

// "a/b" gives "a", "/a" gives "/", and a bare "a" gives "", the current directory.
std::string parent_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return "";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

class MemoryLookup final : public DirectoryLookup {
public:
    MemoryLookup(const std::map<std::string, MemoryEntry>& entries, bool reverse)
        : entries_(entries), reverse_(reverse) {}
    bool has_entry(const std::string& path) override { return entries_.count(path) != 0; }
    // Finds direct children by comparing parents over the whole map, whose order is byte order. A
    // directory without entries, or one that is not there, lists as empty and still succeeds.
    bool list_entries(const std::string& directory, std::vector<std::string>& names) override {
        for (const auto& [path, entry] : entries_) {
            if (parent_of(path) == directory) {
                names.push_back(path.substr(directory.empty() ? 0 : path.rfind('/') + 1));
            }
        }
        if (reverse_) {
            std::reverse(names.begin(), names.end());
        }
        return true;
    }

private:
    const std::map<std::string, MemoryEntry>& entries_;
    bool reverse_;
};

class MemoryInputFile final : public InputFile {
public:
    MemoryInputFile(std::string bytes, std::uint64_t vanished, std::uint64_t grown)
        : bytes_(std::move(bytes)), vanished_(vanished), grown_(grown) {}
    // With 10 bytes held, 5 vanished tells 15 and 3 grown tells 7. The min keeps the unsigned sum
    // from wrapping below zero when more has grown than is held.
    bool size(std::uint64_t& bytes, int&) override {
        bytes = bytes_.size() + vanished_ - std::min<std::uint64_t>(grown_, bytes_.size());
        return true;
    }
    // A read at or past the end succeeds with `got` 0; of 10 bytes, 4 asked for at offset 8 give
    // 2.
    bool read_at(std::uint64_t offset, void* buffer, std::size_t count, std::size_t& got, int&) override {
        got = 0;
        if (offset < bytes_.size()) {
            got = std::min<std::uint64_t>(count, bytes_.size() - offset);
            std::memcpy(buffer, bytes_.data() + offset, got);
        }
        return true;
    }

private:
    std::string bytes_;
    std::uint64_t vanished_;
    std::uint64_t grown_;
};

class MemoryOutputFile final : public OutputFile {
public:
    MemoryOutputFile(std::map<std::string, MemoryEntry>& entries, std::string path, std::uint64_t limit,
                     int commit_error)
        : entries_(entries), path_(std::move(path)), limit_(limit), commit_error_(commit_error) {}
    bool write(std::string_view bytes, int& error) override {
        if (bytes_.size() + bytes.size() > limit_) {
            error = ENOSPC;
            // The refused piece is dropped whole, and a later smaller one may still fit. The flag
            // stays set so that commit cannot store text with a gap in it.
            failed_ = true;
            return false;
        }
        bytes_.append(bytes);
        return true;
    }
    bool commit(int& error) override {
        if (failed_ || commit_error_ != 0) {
            error = failed_ ? ENOSPC : commit_error_;
            return false;
        }
        // Reached only when nothing failed, so a failed commit leaves the old entry untouched.
        // Other flags of an existing entry, such as is_special, stay as they were.
        MemoryEntry& entry = entries_[path_];
        entry.is_directory = false;
        entry.bytes = bytes_;
        return true;
    }

private:
    std::map<std::string, MemoryEntry>& entries_;
    std::string path_;
    std::uint64_t limit_;
    int commit_error_;
    std::string bytes_;
    bool failed_ = false;
};

}  // namespace

// Replaces the whole entry, flags and planted sizes included. Parent directories are not made
// along with it.
void MemoryFileSystem::add_file(const std::string& path, std::string bytes) {
    entries_[path] = MemoryEntry{.bytes = std::move(bytes)};
}

void MemoryFileSystem::add_directory(const std::string& path) {
    entries_[path] = MemoryEntry{.is_directory = true};
}

// Takes the exact path, without case matching. The pointer stays good while other entries are
// added, as map nodes do not move.
MemoryEntry* MemoryFileSystem::find(const std::string& path) {
    auto it = entries_.find(path);
    return it == entries_.end() ? nullptr : &it->second;
}

std::string MemoryFileSystem::resolved_name(std::string_view name) {
    MemoryLookup lookup(entries_, list_in_reverse_);
    return resolve_name_ignoring_case(name, lookup);
}

bool MemoryFileSystem::exists(std::string_view name, int& error) {
    const std::string path = resolved_name(name);
    // Planted errors are keyed by the resolved path, so every spelling that resolves to it fails
    // alike.
    const auto failing = lookup_errors_.find(path);
    error = failing == lookup_errors_.end() ? 0 : failing->second;
    return !name.empty() && error == 0 && find(path) != nullptr;
}

std::unique_ptr<InputFile> MemoryFileSystem::open_input(std::string_view name, int& error) {
    const MemoryEntry* entry = find(resolved_name(name));
    if (entry == nullptr) {
        error = ENOENT;
        return nullptr;
    }
    if (entry->is_directory || entry->is_special || !entry->readable) {
        error = entry->is_directory ? EISDIR : entry->is_special ? kErrorNotRegularFile : EACCES;
        return nullptr;
    }
    return std::make_unique<MemoryInputFile>(entry->bytes, entry->vanished_bytes, entry->grown_bytes);
}

bool MemoryFileSystem::same_file(std::string_view a, std::string_view b) {
    const std::string first = resolved_name(a);
    // The second name needs no lookup of its own: equal to a path that exists, it exists too.
    return !a.empty() && find(first) != nullptr && first == resolved_name(b);
}

OutputPlan MemoryFileSystem::plan_output(std::string_view name, std::uint64_t size) {
    const std::string path = resolved_name(name);
    const std::string parent = parent_of(path);
    // The current directory and the root need no entry of their own; any other parent must have
    // been added as a directory, else the answer is ENOENT.
    const MemoryEntry* directory = parent.empty() || parent == "/" ? nullptr : find(parent);
    if (name.empty() || ((!parent.empty() && parent != "/") && (directory == nullptr || !directory->is_directory))) {
        return {.way = OutputWay::None, .error = ENOENT};
    }
    if (const MemoryEntry* entry = find(path)) {
        if (entry->is_directory || !entry->writable) {
            return {.way = OutputWay::None, .error = entry->is_directory ? EISDIR : EACCES};
        }
        // Comes before the size check, so a device is planned whatever the limit.
        if (entry->is_special) {
            return {.way = OutputWay::WriteToDevice};
        }
    }
    if (size > output_limit_of(path)) {
        return {.way = OutputWay::None, .error = ENOSPC};
    }
    return {.way = OutputWay::Replace};
}

std::uint64_t MemoryFileSystem::output_limit_of(const std::string& path) const {
    const auto own = output_limits_.find(path);
    // The smaller limit wins: 100 for all and 500 for this path gives 100.
    return own == output_limits_.end() ? output_limit_ : std::min(output_limit_, own->second);
}

std::unique_ptr<OutputFile> MemoryFileSystem::create_output(std::string_view name, int& error) {
    // Size 0 passes any limit here, so running out of room shows up in write() instead.
    const OutputPlan plan = plan_output(name, 0);
    if (plan.way == OutputWay::None) {
        error = plan.error;
        return nullptr;
    }
    ++outputs_created_;
    // Noted at creation, so an output that is never committed counts for the next sync too.
    unsynced_.emplace_back(name);
    const std::string path = resolved_name(name);
    const auto commit_error = commit_errors_.find(path);
    return std::make_unique<MemoryOutputFile>(entries_, path, output_limit_of(path),
                                              commit_error == commit_errors_.end() ? 0 : commit_error->second);
}

bool MemoryFileSystem::sync_folders(int& error, std::string& failed) {
    ++folder_syncs_;
    const std::vector<std::string> due = std::move(unsynced_);
    // A moved-from vector has no promised content, so it is emptied by hand. This happens before
    // the planted error is looked at, so a failed sync also starts the list afresh.
    unsynced_.clear();
    if (folder_sync_error_ != 0) {
        error = folder_sync_error_;
        failed = !folder_sync_failed_.empty() ? folder_sync_failed_ : due.empty() ? std::string() : due.front();
        return false;
    }
    return true;
}

}  // namespace plume
