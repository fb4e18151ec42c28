#include "platform/posix/rewriting_output.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>

#include "platform/posix/file_descriptor.h"
#include "platform/posix/file_io.h"
#include "platform/posix/link_following.h"
#include "platform/posix/output_way.h"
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
// file (fs.protected_regular), and must be the one the walk saw; a file
// that has other links by the time it is open is refused where they may be
// another user's. A new one is made only where no file took the name since.
bool open_for_rewrite(const SystemCalls& calls, const HeldTarget& target, FileDescriptor& fd, int& error) {
    constexpr int kFlags = O_RDWR | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC;
    const bool create = !target.existed;
    fd = FileDescriptor(
        calls, calls.openat(target.folder.get(), target.name.c_str(), kFlags | (create ? O_CREAT | O_EXCL : 0), 0666));
    if (!fd.is_open()) {
        error = create && errno == EEXIST ? kErrorChanged : errno;
        return false;
    }
    struct stat opened = {};
    if (calls.fstat(fd.get(), &opened) != 0) {
        error = errno;
        return false;
    }
    if (!create && !is_same_file(opened, target.walked)) {
        error = kErrorChanged;
        return false;
    }
    if (opened.st_nlink > 1 && guards_links(calls, target.folder_status, opened)) {
        error = kErrorSharedHardLink;
        return false;
    }
    return lock_for_rewrite(calls, fd.get(), error);
}

class RewritingOutput final : public OutputFile {
public:
    // `syncs`: where a file that the commit creates (`fd` not open) has its
    // folder synced.
    RewritingOutput(const SystemCalls& calls, FileDescriptor fd, HeldTarget target, FolderSyncs& syncs)
        : calls_(calls), fd_(std::move(fd)), target_(std::move(target)), syncs_(syncs) {}

    bool write(std::string_view bytes, int&) override {
        bytes_.append(bytes);
        return true;
    }

    bool commit(int& error) override {
        if (!fd_.is_open() && (!fits_limit(error) || !open_for_rewrite(calls_, target_, fd_, error))) {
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
        if (!target_.existed) {
            syncs_.add(target_.folder.get(), target_.folder_status, target_.output_name);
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
    HeldTarget target_;
    FolderSyncs& syncs_;
    std::string bytes_;
};

}  // namespace

std::unique_ptr<OutputFile> open_rewriting_output(const SystemCalls& calls, const OutputTarget& target,
                                                  FolderSyncs& syncs, int& error) {
    HeldTarget held;
    if (!hold_target(calls, target, held, error)) {
        return nullptr;
    }
    FileDescriptor fd;
    // A new file is made only at the commit, once its size is known to
    // pass the file-size limit: a folder that keeps every name
    // (append-only) would keep an empty one for good.
    if (target.exists && !open_for_rewrite(calls, held, fd, error)) {
        return nullptr;
    }
    return std::make_unique<RewritingOutput>(calls, std::move(fd), std::move(held), syncs);
}

}  // namespace plume
