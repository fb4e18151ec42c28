#include "platform/posix/rewriting_output.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix/file_descriptor.h"
#include "platform/posix/file_io.h"
#include "platform/posix/link_following.h"
#include "platform/posix/signal_restore.h"

namespace plume {
namespace {

// Twenty to fifty nodes may rewrite one display at logon; each takes
// about a millisecond.
constexpr int kLockWaitMs = 3000;
constexpr int kLockRetryMs = 10;

// Fails, changing nothing, where the new size is beyond the file-size
// limit or the disk has no room for it.
bool make_room(const SystemCalls& calls, int fd, std::size_t size, int& error) {
    if (beyond_file_size_limit(calls, size)) {
        error = EFBIG;
        return false;
    }
    if (size > 0 && calls.fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
        error = errno;
        return false;
    }
    return true;
}

bool lock_for_rewrite(const SystemCalls& calls, int fd, int& error) {
    for (int waited = 0;; waited += kLockRetryMs) {
        if (calls.flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return true;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            error = errno;
            return false;
        }
        if (waited >= kLockWaitMs) {
            error = kErrorBusy;
            return false;
        }
        calls.sleep_milliseconds(kLockRetryMs);
    }
}

// The target opened for its rewrite and locked. An existing file is opened
// without O_CREAT, which a shared sticky folder refuses for another user's
// file (fs.protected_regular); a link put in its place since it was looked
// at is not followed; in a shared folder, a file that has other links by
// the time it is open is refused.
bool open_for_rewrite(const SystemCalls& calls, const std::string& path, bool create, FileDescriptor& fd, int& error) {
    const int flags = O_RDWR | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0);
    fd = FileDescriptor(calls, calls.open(path.c_str(), flags, 0666));
    if (!fd.is_open()) {
        error = errno;
        return false;
    }
    struct stat opened = {};
    struct stat folder = {};
    if (calls.fstat(fd.get(), &opened) != 0) {
        error = errno;
        return false;
    }
    if (opened.st_nlink > 1 && calls.stat(directory_of(path).c_str(), &folder) == 0 &&
        is_shared_folder(folder, calls.geteuid())) {
        error = kErrorSharedHardLink;
        return false;
    }
    return lock_for_rewrite(calls, fd.get(), error);
}

class RewritingOutput final : public OutputFile {
public:
    // `created_in`: for a file that the commit creates (`fd` not open), the
    // syncs that must take its folder; null for an existing file.
    RewritingOutput(const SystemCalls& calls, FileDescriptor fd, FolderSyncs* created_in, std::string path)
        : calls_(calls), fd_(std::move(fd)), created_in_(created_in), path_(std::move(path)) {}

    bool write(std::string_view bytes, int&) override {
        bytes_.append(bytes);
        return true;
    }

    bool commit(int& error) override {
        if (!fd_.is_open() && (!fits_limit(error) || !open_for_rewrite(calls_, path_, true, fd_, error))) {
            return false;
        }
        struct stat status = {};
        if (calls_.fstat(fd_.get(), &status) != 0) {
            error = errno;
            return false;
        }
        const auto old_size = static_cast<std::uint64_t>(status.st_size);
        std::string overwritten(static_cast<std::size_t>(std::min<std::uint64_t>(old_size, bytes_.size())), '\0');
        std::size_t got = 0;
        if (!read_at(calls_, fd_.get(), 0, overwritten.data(), overwritten.size(), got, error)) {
            return false;
        }
        overwritten.resize(got);
        if (!make_room(calls_, fd_.get(), bytes_.size(), error)) {
            return false;
        }
        const EndingSignalsHeld held;
        // On the disk before the old tail is cut: until then a failure,
        // the fsync's too, puts the old bytes back whole.
        if (!write_all_at(calls_, fd_.get(), bytes_, 0, error) || !sync(error) ||
            !cut_to(static_cast<std::uint64_t>(bytes_.size()), error)) {
            put_back(overwritten, old_size);
            return false;
        }
        // The cut is the last step and cannot be undone: the new content is
        // whole in the file, and a failure says so.
        if (old_size > bytes_.size() && calls_.fsync(fd_.get()) != 0) {
            error = kErrorNotDurable;
            return false;
        }
        if (created_in_ != nullptr) {
            created_in_->add(directory_of(path_));
        }
        return true;
    }

private:
    bool fits_limit(int& error) {
        if (beyond_file_size_limit(calls_, bytes_.size())) {
            error = EFBIG;
            return false;
        }
        return true;
    }

    bool sync(int& error) {
        if (calls_.fsync(fd_.get()) != 0) {
            error = errno;
            return false;
        }
        return true;
    }

    bool cut_to(std::uint64_t size, int& error) {
        if (calls_.ftruncate(fd_.get(), static_cast<off_t>(size)) != 0) {
            error = errno;
            return false;
        }
        return true;
    }

    // The old bytes that the new ones overwrote, and the old length: the
    // tail beyond the new bytes was never touched (it is cut only last).
    void put_back(const std::string& overwritten, std::uint64_t old_size) {
        int ignored = 0;
        write_all_at(calls_, fd_.get(), overwritten, 0, ignored);
        cut_to(old_size, ignored);
        calls_.fsync(fd_.get());
    }

    const SystemCalls& calls_;
    FileDescriptor fd_;
    FolderSyncs* created_in_;
    std::string path_;
    std::string bytes_;
};

}  // namespace

std::unique_ptr<OutputFile> open_rewriting_output(const SystemCalls& calls, const OutputTarget& target,
                                                  FolderSyncs& syncs, int& error) {
    if (!target.exists) {
        // Made only at the commit, once its size is known to pass the
        // file-size limit: a folder that keeps every name (append-only)
        // would keep an empty one for good. Refused now where the folder
        // allows no new file, as the open would be.
        if (calls.access(directory_of(target.path).c_str(), W_OK | X_OK) != 0) {
            error = errno;
            return nullptr;
        }
        return std::make_unique<RewritingOutput>(calls, FileDescriptor(), &syncs, target.path);
    }
    FileDescriptor fd;
    if (!open_for_rewrite(calls, target.path, false, fd, error)) {
        return nullptr;
    }
    return std::make_unique<RewritingOutput>(calls, std::move(fd), nullptr, target.path);
}

}  // namespace plume
