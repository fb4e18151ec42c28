#include "platform/posix/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/posix/file_descriptor.h"

namespace plume {
namespace {

// The end of every temporary file's name: no name that a person gives a
// file by accident, so that the sweep below takes only what runs left.
constexpr std::string_view kTemporarySuffix = ".plume-tmp";
constexpr std::size_t kMaxNumberDigits = 10;
constexpr std::size_t kHostNameLimit = 64;  // HOST_NAME_MAX
constexpr std::size_t kMaxNameBytes = 255;  // NAME_MAX: the longest name a folder holds

bool is_number(std::string_view text) {
    return !text.empty() && text.size() <= kMaxNumberDigits &&
           std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// This host's name, as a temporary's name carries it: empty where it has
// none a name may hold.
std::string host_name(const SystemCalls& calls) {
    char buffer[kHostNameLimit + 1] = {};
    if (calls.gethostname(buffer, kHostNameLimit) != 0) {
        return {};
    }
    const std::string_view host(buffer);
    const bool fits = !host.empty() && host.find('/') == std::string_view::npos && host != "." && host != "..";
    return fits ? std::string(host) : std::string();
}

// Whether a name's end, after its target's name, is what temporary_name
// gives it on this host: "HOST.PID.N.plume-tmp", or the shape of earlier
// versions, which named no host ("PID.N.plume-tmp").
bool is_run_tail(std::string_view tail, std::string_view host) {
    if (!tail.ends_with(kTemporarySuffix)) {
        return false;
    }
    std::string_view middle = tail.substr(0, tail.size() - kTemporarySuffix.size());
    const std::size_t last = middle.rfind('.');
    if (last == std::string_view::npos || !is_number(middle.substr(last + 1))) {
        return false;
    }
    middle = middle.substr(0, last);
    const std::size_t pid = middle.rfind('.');
    if (!is_number(middle.substr(pid == std::string_view::npos ? 0 : pid + 1))) {
        return false;
    }
    const std::string_view named_host = pid == std::string_view::npos ? std::string_view() : middle.substr(0, pid);
    return named_host.empty() || named_host == host;
}

// Whether a name has the shape that temporary_name gives for this target
// on this host: ".NAME.HOST.PID.N.plume-tmp", NAME whole, or cut where the
// whole would pass the longest name a folder holds (the name then that
// long to the byte).
bool is_temporary_name(std::string_view name, std::string_view base, std::string_view host) {
    if (name.empty() || name[0] != '.') {
        return false;
    }
    const std::string_view named = name.substr(1);
    if (named.size() > base.size() && named.starts_with(base) && named[base.size()] == '.' &&
        is_run_tail(named.substr(base.size() + 1), host)) {
        return true;
    }
    if (name.size() != kMaxNameBytes) {
        return false;
    }
    for (std::size_t cut = std::min(base.size(), named.size()); cut-- > 1;) {
        if (named[cut] == '.' && named.substr(0, cut) == base.substr(0, cut) &&
            is_run_tail(named.substr(cut + 1), host)) {
            return true;
        }
    }
    return false;
}

// Whether the open file is one that a run of this user left: a regular
// file of one link whose lock no writer holds (a live run holds its own
// from before the file has a name, so that a free lock, not a dead PID,
// proves its writer gone, across a reboot too), still under its name.
bool is_left_by_a_run(const SystemCalls& calls, int fd, int folder, const std::string& name) {
    struct stat held = {};
    struct stat named = {};
    return calls.fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == calls.geteuid() &&
           held.st_nlink == 1 && calls.flock(fd, LOCK_EX | LOCK_NB) == 0 &&
           calls.fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == held.st_ino &&
           named.st_dev == held.st_dev;
}

// A number that another user cannot guess; the clock's where the kernel
// gives none.
std::uint32_t random_number(const SystemCalls& calls) {
    std::uint32_t number = 0;
    if (calls.getrandom(&number, sizeof number, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof number)) {
        timespec now = {};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        number = static_cast<std::uint32_t>(now.tv_nsec) ^ static_cast<std::uint32_t>(now.tv_sec);
    }
    return number;
}

}  // namespace

std::string temporary_name(const SystemCalls& calls, const std::string& base) {
    const std::string host = host_name(calls);
    const std::string tail = "." + (host.empty() ? "" : host + ".") + std::to_string(calls.getpid()) + "." +
                             std::to_string(random_number(calls)) + std::string(kTemporarySuffix);
    // A target's name that leaves too little room is cut: the tail is
    // what tells a run's temporary.
    return "." + base.substr(0, std::min(base.size(), kMaxNameBytes - 1 - tail.size())) + tail;
}

void remove_stale_temporaries(const SystemCalls& calls, int folder, const std::string& base) {
    std::vector<std::string> found;
    const std::string host = host_name(calls);
    const int listing = calls.openat(folder, ".", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC, 0);
    if (DIR* dir = listing >= 0 ? calls.fdopendir(listing) : nullptr) {
        while (const dirent* entry = calls.readdir(dir)) {
            if (is_temporary_name(entry->d_name, base, host)) {
                found.emplace_back(entry->d_name);
            }
        }
        calls.closedir(dir);
    } else if (listing >= 0) {
        calls.close(listing);
    }
    for (const std::string& name : found) {
        FileDescriptor fd(
            calls, calls.openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
        if (fd.is_open() && is_left_by_a_run(calls, fd.get(), folder, name)) {
            calls.unlinkat(folder, name.c_str(), 0);
        }
    }
}

Hold hold_as_own(const SystemCalls& calls, int fd, int folder, const std::string& name) {
    struct stat held = {};
    struct stat named = {};
    if (calls.flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK ? Hold::Swept : Hold::Failed;
    }
    if (calls.fstat(fd, &held) != 0) {
        return Hold::Failed;
    }
    if (calls.fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? Hold::Swept : Hold::Failed;
    }
    return named.st_ino == held.st_ino && named.st_dev == held.st_dev ? Hold::Held : Hold::Swept;
}

}  // namespace plume
