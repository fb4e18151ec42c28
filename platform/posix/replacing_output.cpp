#include "platform/posix/replacing_output.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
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
// The attributes (chattr) that a new file of the run's user may be given
// and that say how the file is kept, not who may change it: no dump, no
// atime, synchronous, compressed or not, no copy on write (which takes only
// on an empty file, as the new one is). Append-only and immutable files
// are never replaced.
constexpr int kCarriedAttributes = FS_NODUMP_FL | FS_NOATIME_FL | FS_SYNC_FL | FS_COMPR_FL | FS_NOCOMP_FL | FS_NOCOW_FL;

bool can_name_unnamed_files(const SystemCalls& calls) {
    return calls.faccessat(AT_FDCWD, "/proc/self/fd", X_OK, 0) == 0;
}

class ReplacingOutput final : public BufferedOutput {
public:
    ReplacingOutput(const SystemCalls& calls, FileDescriptor fd, HeldTarget target, std::string temporary,
                    FolderSyncs& syncs)
        : BufferedOutput(calls, std::move(fd)),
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
            calls_.unlinkat(target_.folder.get(), temporary_.c_str(), 0);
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
        // Both names in the one folder held since the walk: rename(2) by
        // path would walk the two anew, one after the other.
        const int folder = target_.folder.get();
        if (calls_.renameat(folder, temporary_.c_str(), folder, target_.name.c_str()) != 0) {
            error = errno;
            return false;
        }
        committed_ = true;
        release_temporary_file();  // the name is the target's now
        syncs_.add(folder, target_.folder_status, target_.output_name);
        return true;
    }

private:
    bool give_name(int& error) {
        const std::string self = descriptor_path(fd_.get());
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            std::string name = temporary_name(calls_, target_.name);
            guard_temporary_file(target_.folder.get(), name);
            if (calls_.linkat(AT_FDCWD, self.c_str(), target_.folder.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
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

    HeldTarget target_;
    std::string temporary_;  // empty while the file has no name
    FolderSyncs& syncs_;
    bool committed_ = false;
    FileDescriptor lock_;
};

// A named temporary file in the folder, locked as its own; none open, with
// errno set, where none can be made.
FileDescriptor open_named_temporary(const SystemCalls& calls, const HeldTarget& target, std::string& temporary) {
    const int folder = target.folder.get();
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        temporary = temporary_name(calls, target.name);
        guard_temporary_file(folder, temporary);
        FileDescriptor fd(
            calls, calls.openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.is_open()) {
            const Hold hold = hold_as_own(calls, fd.get(), folder, temporary);
            if (hold == Hold::Held) {
                return fd;
            }
            const int error = errno;
            if (hold == Hold::Failed) {
                calls.unlinkat(folder, temporary.c_str(), 0);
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

// An unnamed file in the target's folder, or a named one where the file
// system or the system has no unnamed files; none open, with errno set,
// otherwise.
FileDescriptor open_temporary(const SystemCalls& calls, const HeldTarget& target, std::string& temporary) {
    if (can_name_unnamed_files(calls)) {
        FileDescriptor fd(calls, calls.openat(target.folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (fd.is_open()) {
            // Before it can have a name: a file of a live run is never
            // taken for a stale one.
            calls.flock(fd.get(), LOCK_EX | LOCK_NB);
            return fd;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
            return fd;
        }
    }
    return open_named_temporary(calls, target, temporary);
}

}  // namespace

std::unique_ptr<OutputFile> open_replacing_output(const SystemCalls& calls, const OutputTarget& target,
                                                  FolderSyncs& syncs, int& error) {
    HeldTarget held;
    if (!hold_target(calls, target, held, error)) {
        return nullptr;
    }
    remove_stale_temporaries(calls, held.folder.get(), held.name);
    std::string temporary;
    FileDescriptor fd = open_temporary(calls, held, temporary);
    if (!fd.is_open()) {
        error = errno;
        return nullptr;
    }
    if (target.exists) {
        // Not the owner's to give, where the file was another's: the new
        // file stays ours, with the old group where it is ours to give
        // (where a user would give either away, the file is rewritten in
        // place instead: output_way.cpp).
        if (calls.fchown(fd.get(), target.status.st_uid, target.status.st_gid) != 0) {
            calls.fchown(fd.get(), static_cast<uid_t>(-1), target.status.st_gid);
        }
        calls.fchmod(fd.get(), target.status.st_mode & 07777);
        // What lsattr shows goes with it where the new file can carry it;
        // a file system that keeps none keeps none for either.
        const int carried = target.attributes & kCarriedAttributes;
        int flags = 0;
        if (carried != 0 && calls.get_attributes(fd.get(), &flags) == 0) {
            flags |= carried;
            calls.set_attributes(fd.get(), &flags);
        }
        // Who else may read and write it, and what else was put on it,
        // go with it; where they cannot, the caller writes it in place.
        std::vector<ExtendedAttribute> attributes;
        if (!read_extended_attributes(calls, target.file.get(), attributes, error) ||
            !give_extended_attributes(calls, fd.get(), attributes, error)) {
            error = kErrorWouldLoseAttributes;
            if (!temporary.empty()) {
                calls.unlinkat(held.folder.get(), temporary.c_str(), 0);
                release_temporary_file();
            }
            return nullptr;
        }
    } else {
        calls.fchmod(fd.get(), creation_mode(calls));
    }
    return std::make_unique<ReplacingOutput>(calls, std::move(fd), std::move(held), std::move(temporary), syncs);
}

}  // namespace plume
