#include "platform/posix/replacing_output.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/buffered_output.h"
#include "platform/posix/extended_attributes.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/file_io.h"
#include "platform/posix/signal_restore.h"
#include "platform/posix/temporary_files.h"

namespace plume {
namespace {

constexpr int kNameAttempts = 100;

std::string unnamed_file_path(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

bool can_name_unnamed_files(const SystemCalls& calls) {
    return calls.access("/proc/self/fd", X_OK) == 0;
}

class ReplacingOutput final : public BufferedOutput {
public:
    ReplacingOutput(const SystemCalls& calls, FileDescriptor fd, FileDescriptor folder, std::string target,
                    std::string temporary, FolderSyncs& syncs)
        : BufferedOutput(calls, std::move(fd)),
          folder_(std::move(folder)),
          target_(std::move(target)),
          temporary_(std::move(temporary)),
          syncs_(syncs),
          // The file's lock lives as long as one of its descriptors: this
          // one keeps it until the name is the target's or gone.
          lock_(calls, calls.dup(fd_.get())) {}
    ReplacingOutput(const ReplacingOutput&) = delete;
    ReplacingOutput& operator=(const ReplacingOutput&) = delete;
    ~ReplacingOutput() override {
        int ignored = 0;
        fd_.close(ignored);
        if (!temporary_.empty() && !committed_) {
            calls_.unlink(temporary_.c_str());
            release_temporary_file();
        }
        lock_.close(ignored);
    }

    bool commit(int& error) override {
        if (!flush(error)) {
            return false;
        }
        // On disk before the rename, so that a crash leaves the old file or the new one.
        if (calls_.fsync(fd_.get()) != 0) {
            error = errno;
            return false;
        }
        if (temporary_.empty() && !give_name(error)) {
            return false;
        }
        if (!fd_.close(error)) {
            return false;
        }
        if (calls_.rename(temporary_.c_str(), target_.c_str()) != 0) {
            error = errno;
            return false;
        }
        committed_ = true;
        release_temporary_file();           // the name is the target's now
        syncs_.add(directory_of(target_));  // the rename is on the disk only with its folder
        return true;
    }

private:
    bool give_name(int& error) {
        const std::string self = unnamed_file_path(fd_.get());
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            std::string name = temporary_name(calls_, target_, attempt);
            guard_temporary_file(name);
            // In the folder that the file was made in, by its descriptor:
            // a name by path could reach a folder swapped in since.
            const std::string base = base_name_of(name);
            if (calls_.linkat(AT_FDCWD, self.c_str(), folder_.get(), base.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                temporary_ = std::move(name);
                return true;
            }
            error = errno;
            release_temporary_file();
            if (error != EEXIST) {
                break;
            }
        }
        return false;
    }

    FileDescriptor folder_;  // where an unnamed file was made; none for a named one
    std::string target_;
    std::string temporary_;  // empty while the file has no name
    FolderSyncs& syncs_;
    bool committed_ = false;
    FileDescriptor lock_;
};

// An unnamed file in the target's folder, or a named one where the file
// system or the system has no unnamed files; none open, with errno set,
// otherwise. An unnamed file comes with its folder, held from before the
// file is made until it has a name there: a name by path is walked anew
// each time, and a folder on the way may be swapped for a link meanwhile.
// (A named file needs none: its later renames by path find it only where
// it was made.)
FileDescriptor open_temporary(const SystemCalls& calls, const std::string& path, std::string& temporary,
                              FileDescriptor& folder) {
    if (can_name_unnamed_files(calls)) {
        folder = FileDescriptor(
            calls, calls.open(directory_of(path).c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0));
        if (!folder.is_open()) {
            return {};
        }
        const std::string in_folder = unnamed_file_path(folder.get());
        FileDescriptor fd(calls, calls.open(in_folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (fd.is_open()) {
            // Before it can have a name: a file of a live run is never
            // taken for a stale one.
            calls.flock(fd.get(), LOCK_EX | LOCK_NB);
            return fd;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
            return fd;
        }
        int ignored = 0;
        folder.close(ignored);
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        temporary = temporary_name(calls, path, attempt);
        guard_temporary_file(temporary);
        FileDescriptor fd(calls,
                          calls.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.is_open()) {
            const Hold hold = hold_as_own(calls, fd.get(), temporary);
            if (hold == Hold::Held) {
                return fd;
            }
            const int error = errno;
            if (hold == Hold::Failed) {
                calls.unlink(temporary.c_str());
            }
            release_temporary_file();
            errno = error;
            if (hold == Hold::Failed) {
                break;
            }
            continue;
        }
        const int error = errno;
        release_temporary_file();
        errno = error;
        if (error != EEXIST) {
            break;
        }
    }
    temporary.clear();
    return {};
}

}  // namespace

std::unique_ptr<OutputFile> open_replacing_output(const SystemCalls& calls, const std::string& path, bool exists,
                                                  const struct stat& status, FolderSyncs& syncs, int& error) {
    remove_stale_temporaries(calls, path);
    std::string temporary;
    FileDescriptor folder;
    FileDescriptor fd = open_temporary(calls, path, temporary, folder);
    if (!fd.is_open()) {
        error = errno;
        return nullptr;
    }
    if (exists) {
        // Not the owner's to give, where the file was another's: the new
        // file stays ours, with the old group where it is ours to give
        // (where a user would give either away, the file is rewritten in
        // place instead: output_way.cpp).
        if (calls.fchown(fd.get(), status.st_uid, status.st_gid) != 0) {
            calls.fchown(fd.get(), static_cast<uid_t>(-1), status.st_gid);
        }
        calls.fchmod(fd.get(), status.st_mode & 07777);
        // Who else may read and write it, and what else was put on it,
        // go with it; where they cannot, the caller writes it in place.
        std::vector<ExtendedAttribute> attributes;
        if (!read_extended_attributes(calls, path, attributes, error) ||
            !give_extended_attributes(calls, fd.get(), attributes, error)) {
            error = kErrorWouldLoseAttributes;
            if (!temporary.empty()) {
                calls.unlink(temporary.c_str());
                release_temporary_file();
            }
            return nullptr;
        }
    } else {
        calls.fchmod(fd.get(), creation_mode(calls));
    }
    return std::make_unique<ReplacingOutput>(calls, std::move(fd), std::move(folder), path, std::move(temporary),
                                             syncs);
}

}  // namespace plume
