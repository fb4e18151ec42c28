#include "platform/posix/replacing_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/buffered_output.h"
#include "platform/posix/file_io.h"
#include "platform/posix/signal_restore.h"

namespace plume {
namespace {

constexpr int kNameAttempts = 100;

// A name for a temporary file beside the target, unique to this process.
std::string temporary_name(const std::string& path, int attempt) {
    return directory_of(path) + "/." + base_name_of(path) + "." + std::to_string(::getpid()) + "." +
           std::to_string(attempt);
}

std::string unnamed_file_path(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

bool can_name_unnamed_files(const SystemCalls& calls) {
    return calls.access("/proc/self/fd", X_OK) == 0;
}

class ReplacingOutput final : public BufferedOutput {
public:
    ReplacingOutput(const SystemCalls& calls, FileDescriptor fd, std::string target, std::string temporary)
        : BufferedOutput(calls, std::move(fd)), target_(std::move(target)), temporary_(std::move(temporary)) {}
    ReplacingOutput(const ReplacingOutput&) = delete;
    ReplacingOutput& operator=(const ReplacingOutput&) = delete;
    ~ReplacingOutput() override {
        int ignored = 0;
        fd_.close(ignored);
        if (!temporary_.empty() && !committed_) {
            calls_.unlink(temporary_.c_str());
            release_temporary_file();
        }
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
        release_temporary_file();  // the name is the target's now
        return true;
    }

private:
    bool give_name(int& error) {
        const std::string self = unnamed_file_path(fd_.get());
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            std::string name = temporary_name(target_, attempt);
            guard_temporary_file(name);
            if (calls_.linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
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

    std::string target_;
    std::string temporary_;  // empty while the file has no name
    bool committed_ = false;
};

// An unnamed file in the target's folder, or a named one where the file
// system or the system has no unnamed files; -1 with errno set otherwise.
int open_temporary(const SystemCalls& calls, const std::string& path, std::string& temporary) {
    if (can_name_unnamed_files(calls)) {
        const int fd = calls.open(directory_of(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)) {
            return fd;
        }
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        temporary = temporary_name(path, attempt);
        guard_temporary_file(temporary);
        const int fd = calls.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            return fd;
        }
        const int error = errno;
        release_temporary_file();
        errno = error;
        if (error != EEXIST) {
            break;
        }
    }
    temporary.clear();
    return -1;
}

}  // namespace

std::unique_ptr<OutputFile> open_replacing_output(const SystemCalls& calls, const std::string& path, bool exists,
                                                  const struct stat& status, int& error) {
    std::string temporary;
    FileDescriptor fd(calls, open_temporary(calls, path, temporary));
    if (!fd.is_open()) {
        error = errno;
        return nullptr;
    }
    if (exists) {
        // Not the owner's to give, where the file was another's: the new
        // file stays ours, with the old group where it is ours to give
        // (where it is not, and the group reads more than others, the file
        // is rewritten in place instead: posix_file_system.cpp).
        if (calls.fchown(fd.get(), status.st_uid, status.st_gid) != 0) {
            calls.fchown(fd.get(), static_cast<uid_t>(-1), status.st_gid);
        }
        calls.fchmod(fd.get(), status.st_mode & 07777);
    } else {
        calls.fchmod(fd.get(), creation_mode());
    }
    return std::make_unique<ReplacingOutput>(calls, std::move(fd), path, std::move(temporary));
}

}  // namespace plume
