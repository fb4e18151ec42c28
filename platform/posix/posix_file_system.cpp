#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/path_case.h"
#include "platform/posix/signal_restore.h"

namespace plume {
namespace {

constexpr int kMaxSymlinkHops = 40;
constexpr std::size_t kOutputBufferSize = 4096;

class PosixLookup final : public DirectoryLookup {
public:
    bool has_entry(const std::string& path) override {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0;
    }
    bool list_entries(const std::string& directory, std::vector<std::string>& names) override {
        DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
        if (dir == nullptr) {
            return false;
        }
        // readdir_r is deprecated; readdir is safe for a stream of one thread.
        // cppcheck-suppress readdirCalled
        while (const dirent* entry = ::readdir(dir)) {
            names.emplace_back(entry->d_name);
        }
        ::closedir(dir);
        return true;
    }
};

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links to the name that a write would reach. `exists`
// tells whether that name exists; `st` is its status then.
bool follow_links(std::string& path, bool& exists, struct stat& st, int& error) {
    for (int hop = 0; hop < kMaxSymlinkHops; ++hop) {
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                error = errno;
                return false;
            }
            exists = false;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            return true;
        }
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0) {
            error = errno;
            return false;
        }
        target.resize(static_cast<std::size_t>(length));
        if (target.empty() || target.front() != '/') {
            target.insert(0, directory_of(path) + "/");
        }
        path = std::move(target);
    }
    error = ELOOP;
    return false;
}

bool write_all(int fd, const char* data, std::size_t size, int& error) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

mode_t creation_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
}

class PosixInputFile final : public InputFile {
public:
    explicit PosixInputFile(int fd) : fd_(fd) {}
    ~PosixInputFile() override { ::close(fd_); }
    PosixInputFile(const PosixInputFile&) = delete;
    PosixInputFile& operator=(const PosixInputFile&) = delete;

    bool size(std::uint64_t& bytes, int& error) override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) {
            error = errno;
            return false;
        }
        bytes = static_cast<std::uint64_t>(st.st_size);
        return true;
    }

    bool read_at(std::uint64_t offset, void* buffer, std::size_t count, std::size_t& got, int& error) override {
        got = 0;
        auto* out = static_cast<char*>(buffer);
        while (got < count) {
            const ssize_t n = ::pread(fd_, out + got, count - got, static_cast<off_t>(offset + got));
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                error = errno;
                return false;
            }
            if (n == 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    int fd_;
};

// Buffers the bytes and writes them to `fd_`; the subclasses decide what
// completing and abandoning mean.
class BufferedOutput : public OutputFile {
public:
    explicit BufferedOutput(int fd) : fd_(fd) { buffer_.reserve(kOutputBufferSize); }
    BufferedOutput(const BufferedOutput&) = delete;
    BufferedOutput& operator=(const BufferedOutput&) = delete;

    bool write(std::string_view bytes, int& error) override {
        if (failed_) {
            error = failure_;
            return false;
        }
        if (buffer_.size() + bytes.size() > kOutputBufferSize && !flush(error)) {
            return false;
        }
        if (bytes.size() >= kOutputBufferSize) {
            return record(write_all(fd_, bytes.data(), bytes.size(), error), error);
        }
        buffer_.append(bytes);
        return true;
    }

protected:
    bool flush(int& error) {
        if (failed_) {
            error = failure_;
            return false;
        }
        const bool ok = write_all(fd_, buffer_.data(), buffer_.size(), error);
        buffer_.clear();
        return record(ok, error);
    }

    bool close_descriptor(int& error) {
        const int fd = fd_;
        fd_ = -1;
        if (fd >= 0 && ::close(fd) != 0) {
            error = errno;
            return false;
        }
        return true;
    }

    int fd_;

private:
    bool record(bool ok, int error) {
        if (!ok) {
            failed_ = true;
            failure_ = error;
        }
        return ok;
    }

    std::string buffer_;
    bool failed_ = false;
    int failure_ = 0;
};

// A device or a FIFO: written as the bytes come.
class InPlaceOutput final : public BufferedOutput {
public:
    explicit InPlaceOutput(int fd) : BufferedOutput(fd) {}
    ~InPlaceOutput() override {
        int ignored = 0;
        close_descriptor(ignored);
    }
    bool commit(int& error) override {
        const bool flushed = flush(error);
        int close_error = 0;
        const bool closed = close_descriptor(close_error);
        if (flushed && !closed) {
            error = close_error;
        }
        return flushed && closed;
    }
};

bool read_whole(int fd, std::string& bytes, int& error) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = errno;
        return false;
    }
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool write_at_start(int fd, std::string_view bytes, int& error) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = errno;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Fails, changing nothing, where the new size is beyond the file-size
// limit or the disk has no room for it.
bool make_room(int fd, std::size_t size, int& error) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur) {
        error = EFBIG;
        return false;
    }
    if (size > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
        error = errno;
        return false;
    }
    return true;
}

// A regular file in a directory that allows no new file: the one case
// that cannot be replaced whole. The new bytes are kept until commit; then
// room is made for them first, they are written over the old ones from
// the start and the file is cut to their length, and a write that fails
// part way puts the old bytes back. Readers can see the file change while
// it is written.
class RewritingOutput final : public OutputFile {
public:
    explicit RewritingOutput(int fd) : fd_(fd) {}
    ~RewritingOutput() override { ::close(fd_); }
    RewritingOutput(const RewritingOutput&) = delete;
    RewritingOutput& operator=(const RewritingOutput&) = delete;

    bool write(std::string_view bytes, int&) override {
        bytes_.append(bytes);
        return true;
    }
    bool commit(int& error) override {
        std::string old;
        if (!read_whole(fd_, old, error) || !make_room(fd_, bytes_.size(), error)) {
            return false;
        }
        bool written = write_at_start(fd_, bytes_, error);
        if (written && ::ftruncate(fd_, static_cast<off_t>(bytes_.size())) != 0) {
            error = errno;
            written = false;
        }
        if (!written) {
            int ignored = 0;
            write_at_start(fd_, old, ignored);
            if (::ftruncate(fd_, static_cast<off_t>(old.size())) != 0) {
                // The old bytes are back; only the length may be off.
            }
            return false;
        }
        if (::fsync(fd_) != 0) {
            error = errno;
            return false;
        }
        return true;
    }

private:
    int fd_;
    std::string bytes_;
};

// A name for a temporary file beside the target, unique to this process.
std::string temporary_name(const std::string& path, int attempt) {
    return directory_of(path) + "/." + base_name_of(path) + "." + std::to_string(::getpid()) + "." +
           std::to_string(attempt);
}

// The new file, written beside the target and renamed over it when it is
// complete. Where the file system can, it has no name while it is written
// (O_TMPFILE), and one only for the instant before the rename; else it is
// a named temporary file from the start. Either name is removed if a
// signal ends the program, and by the destructor when the file was not
// completed.
class ReplacingOutput final : public BufferedOutput {
public:
    ReplacingOutput(int fd, std::string target, std::string temporary)
        : BufferedOutput(fd), target_(std::move(target)), temporary_(std::move(temporary)) {}
    ~ReplacingOutput() override {
        int ignored = 0;
        close_descriptor(ignored);
        if (!temporary_.empty() && !committed_) {
            ::unlink(temporary_.c_str());
            release_temporary_file();
        }
    }
    bool commit(int& error) override {
        if (!flush(error)) {
            return false;
        }
        // On disk before the rename, so a crash leaves the old file or the new one.
        if (::fsync(fd_) != 0) {
            error = errno;
            return false;
        }
        if (temporary_.empty() && !give_name(error)) {
            return false;
        }
        if (!close_descriptor(error)) {
            return false;
        }
        if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
            error = errno;
            return false;
        }
        committed_ = true;
        release_temporary_file();  // the name is the target's now
        return true;
    }

private:
    bool give_name(int& error) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = temporary_name(target_, attempt);
            guard_temporary_file(name);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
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

std::unique_ptr<OutputFile> open_special_in_place(const std::string& path, int& error) {
    // Non-blocking so that a FIFO without a reader fails instead of hanging.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return std::make_unique<InPlaceOutput>(fd);
}

std::unique_ptr<OutputFile> open_regular_in_place(const std::string& path, int& error) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    return std::make_unique<RewritingOutput>(fd);
}

bool can_name_unnamed_files() {
    return ::access("/proc/self/fd", X_OK) == 0;
}

// An unnamed file in the target's directory, or a named one where the file
// system or the system has no unnamed files; -1 with errno set otherwise.
int open_temporary(const std::string& path, std::string& temporary) {
    if (can_name_unnamed_files()) {
        const int fd = ::open(directory_of(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)) {
            return fd;
        }
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = temporary_name(path, attempt);
        guard_temporary_file(temporary);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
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

std::unique_ptr<OutputFile> open_replacement(const std::string& path, bool exists, const struct stat& st, int& error) {
    std::string temporary;
    const int fd = open_temporary(path, temporary);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM) {
            // The directory allows no new file: write the target itself,
            // which fails where the target cannot be written either.
            return open_regular_in_place(path, error);
        }
        error = errno;
        return nullptr;
    }
    if (exists) {
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Not the owner's to give: the new file stays ours.
        }
        ::fchmod(fd, st.st_mode & 07777);
    } else {
        ::fchmod(fd, creation_mode());
    }
    return std::make_unique<ReplacingOutput>(fd, path, std::move(temporary));
}

}  // namespace

std::string PosixFileSystem::path_of(std::string_view name) const {
    if (matching_ == NameMatching::Exact) {
        return std::string(name);
    }
    PosixLookup lookup;
    return resolve_name_ignoring_case(name, lookup);
}

bool PosixFileSystem::exists(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    struct stat st {};
    return ::lstat(path_of(name).c_str(), &st) == 0;
}

std::unique_ptr<InputFile> PosixFileSystem::open_input(std::string_view name, int& error) {
    const std::string path = path_of(name);
    // Non-blocking, so that a FIFO without a writer is refused, not waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = errno;
        ::close(fd);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? EISDIR : kErrorNotRegularFile;
        ::close(fd);
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return std::make_unique<PosixInputFile>(fd);
}

bool PosixFileSystem::same_file(std::string_view a, std::string_view b) {
    struct stat first {};
    struct stat second {};
    if (a.empty() || b.empty() || ::stat(path_of(a).c_str(), &first) != 0 || ::stat(path_of(b).c_str(), &second) != 0) {
        return false;
    }
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The output target of a name: letter case resolved and links followed,
// and what of it forbids a write. Kind of target in `exists` and `st`.
bool PosixFileSystem::find_output_target(std::string_view name, OutputTarget& target, int& error) const {
    if (name.empty()) {
        error = ENOENT;
        return false;
    }
    target.path = path_of(name);
    if (!follow_links(target.path, target.exists, target.status, error)) {
        return false;
    }
    if (target.exists && S_ISDIR(target.status.st_mode)) {
        error = EISDIR;
        return false;
    }
    // A file that its owner made read-only is not replaced behind its back.
    if (target.exists && ::access(target.path.c_str(), W_OK) != 0) {
        error = errno;
        return false;
    }
    return true;
}

std::unique_ptr<OutputFile> PosixFileSystem::create_output(std::string_view name, int& error) {
    OutputTarget target;
    if (!find_output_target(name, target, error)) {
        return nullptr;
    }
    if (target.exists && !S_ISREG(target.status.st_mode)) {
        return open_special_in_place(target.path, error);
    }
    return open_replacement(target.path, target.exists, target.status, error);
}

std::string PosixFileSystem::resolved_name(std::string_view name) {
    return path_of(name);
}

OutputPlan PosixFileSystem::plan_output(std::string_view name, std::uint64_t size) {
    OutputTarget target;
    int error = 0;
    if (!find_output_target(name, target, error)) {
        return {.way = OutputWay::None, .error = error};
    }
    if (target.exists && !S_ISREG(target.status.st_mode)) {
        return {.way = OutputWay::WriteToDevice};
    }
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur) {
        return {.way = OutputWay::None, .error = EFBIG};
    }
    if (::access(directory_of(target.path).c_str(), W_OK | X_OK) == 0) {
        return {.way = OutputWay::Replace};
    }
    // As open_replacement does: a folder that allows no new file leaves the
    // target itself, where there is one.
    if ((errno == EACCES || errno == EPERM) && target.exists) {
        return {.way = OutputWay::RewriteInPlace};
    }
    return {.way = OutputWay::None, .error = errno};
}

}  // namespace plume
