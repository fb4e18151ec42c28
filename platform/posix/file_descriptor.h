// One open file descriptor and its owner: closed once, by the owner, with
// the close's own error reported where the caller asks for it.
#pragma once

#include "platform/posix/system_calls.h"

namespace plume {

class FileDescriptor {
public:
    FileDescriptor() = default;
    FileDescriptor(const SystemCalls& calls, int fd) : calls_(&calls), fd_(fd) {}
    ~FileDescriptor() {
        int ignored = 0;
        close(ignored);
    }
    FileDescriptor(FileDescriptor&& other) noexcept : calls_(other.calls_), fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            int ignored = 0;
            close(ignored);
            calls_ = other.calls_;
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    // False with `error` set where the close failed (a deferred write
    // error of some file systems); closed all the same.
    bool close(int& error);

private:
    const SystemCalls* calls_ = nullptr;
    int fd_ = -1;
};

}  // namespace plume
