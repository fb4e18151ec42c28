#include "platform/posix/replacing_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/buffered_output.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/file_io.h"
#include "platform/posix/signal_restore.h"

namespace plume {
namespace {

constexpr int kNameAttempts = 100;

// A name for a temporary file beside the target, unique to this process.
std::string temporary_name(const SystemCalls& calls, const std::string& path, int attempt) {
    return directory_of(path) + "/." + base_name_of(path) + "." + std::to_string(calls.getpid()) + "." +
           std::to_string(attempt);
}

std::string unnamed_file_path(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

bool can_name_unnamed_files(const SystemCalls& calls) {
    return calls.access("/proc/self/fd", X_OK) == 0;
}

// The process that a name from temporary_name for this target was made
// by, or 0 where the name is no such name.
pid_t maker_of_temporary(std::string_view name, std::string_view base) {
    if (name.size() < base.size() + 5 || name[0] != '.' || name.substr(1, base.size()) != base ||
        name[base.size() + 1] != '.') {
        return 0;
    }
    const std::string_view numbers = name.substr(base.size() + 2);
    const std::size_t dot = numbers.find('.');
    const auto digits = [](std::string_view text) {
        return !text.empty() && text.size() <= 9 &&
               std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
    };
    if (dot == std::string_view::npos || !digits(numbers.substr(0, dot)) || !digits(numbers.substr(dot + 1))) {
        return 0;
    }
    pid_t pid = 0;
    for (const char ch : numbers.substr(0, dot)) {
        pid = (pid * 10) + (ch - '0');
    }
    return pid;
}

// Whether the process is gone; one that is not ours to signal lives.
bool is_gone(const SystemCalls& calls, pid_t pid) {
    return calls.kill(pid, 0) != 0 && errno == ESRCH;
}

// The temporary files of earlier runs that are gone: left where SIGKILL
// (a stop timeout, the OOM killer) came between their name and their
// rename. A name whose process lives is left, and a live run holds a lock
// on its own from before it has a name, so that no file of a run still at
// work is ever taken (a PID of another namespace, or one used again).
void remove_stale_temporaries(const SystemCalls& calls, const std::string& path) {
    const std::string folder = directory_of(path);
    const std::string base = base_name_of(path);
    std::vector<std::string> stale;
    if (DIR* dir = calls.opendir(folder.c_str())) {
        while (const dirent* entry = calls.readdir(dir)) {
            const pid_t maker = maker_of_temporary(entry->d_name, base);
            if (maker > 0 && is_gone(calls, maker)) {
                stale.push_back(folder + "/" + entry->d_name);
            }
        }
        calls.closedir(dir);
    }
    for (const std::string& name : stale) {
        FileDescriptor fd(calls,
                          calls.open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
        struct stat held {};
        struct stat named {};
        // Still the file that was locked, under the name it was found by.
        if (fd.is_open() && calls.flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && calls.fstat(fd.get(), &held) == 0 &&
            S_ISREG(held.st_mode) && calls.lstat(name.c_str(), &named) == 0 && named.st_ino == held.st_ino &&
            named.st_dev == held.st_dev) {
            calls.unlink(name.c_str());
        }
    }
}

class ReplacingOutput final : public BufferedOutput {
public:
    ReplacingOutput(const SystemCalls& calls, FileDescriptor fd, std::string target, std::string temporary)
        : BufferedOutput(calls, std::move(fd)),
          target_(std::move(target)),
          temporary_(std::move(temporary)),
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
        release_temporary_file();  // the name is the target's now
        return true;
    }

private:
    bool give_name(int& error) {
        const std::string self = unnamed_file_path(fd_.get());
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            std::string name = temporary_name(calls_, target_, attempt);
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
    FileDescriptor lock_;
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
        temporary = temporary_name(calls, path, attempt);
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
    remove_stale_temporaries(calls, path);
    std::string temporary;
    FileDescriptor fd(calls, open_temporary(calls, path, temporary));
    if (!fd.is_open()) {
        error = errno;
        return nullptr;
    }
    // Before it can have a name: a file of a live run is never taken for
    // a stale one.
    calls.flock(fd.get(), LOCK_EX | LOCK_NB);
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
        calls.fchmod(fd.get(), creation_mode(calls));
    }
    return std::make_unique<ReplacingOutput>(calls, std::move(fd), path, std::move(temporary));
}

}  // namespace plume
