#include "platform/posix/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/path_case.h"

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

class ReplacingOutput final : public BufferedOutput {
public:
    ReplacingOutput(int fd, std::string temporary, std::string target)
        : BufferedOutput(fd), temporary_(std::move(temporary)), target_(std::move(target)) {}
    ~ReplacingOutput() override {
        int ignored = 0;
        close_descriptor(ignored);
        if (!committed_) {
            ::unlink(temporary_.c_str());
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
        if (!close_descriptor(error)) {
            return false;
        }
        if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
            error = errno;
            return false;
        }
        committed_ = true;
        return true;
    }

private:
    std::string temporary_;
    std::string target_;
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
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno;
        return nullptr;
    }
    return std::make_unique<InPlaceOutput>(fd);
}

std::unique_ptr<OutputFile> open_replacement(const std::string& path, bool exists, const struct stat& st, int& error) {
    std::string temporary = directory_of(path) + "/." + base_name_of(path) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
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
    return std::make_unique<ReplacingOutput>(fd, std::move(temporary), path);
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

std::unique_ptr<OutputFile> PosixFileSystem::create_output(std::string_view name, int& error) {
    if (name.empty()) {
        error = ENOENT;
        return nullptr;
    }
    std::string path = path_of(name);
    bool exists = false;
    struct stat st {};
    if (!follow_links(path, exists, st, error)) {
        return nullptr;
    }
    if (exists && S_ISDIR(st.st_mode)) {
        error = EISDIR;
        return nullptr;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        return open_special_in_place(path, error);
    }
    // A file that its owner made read-only is not replaced behind its back.
    if (exists && ::access(path.c_str(), W_OK) != 0) {
        error = errno;
        return nullptr;
    }
    return open_replacement(path, exists, st, error);
}

}  // namespace plume
