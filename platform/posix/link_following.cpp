#include "platform/posix/link_following.h"

#include <cerrno>
#include <deque>
#include <string_view>

#include "platform/file_system.h"

namespace plume {
namespace {

constexpr int kMaxSymlinkHops = 40;
constexpr std::size_t kLinkTargetLimit = 4096;  // PATH_MAX bounds a link's target

// The components of a path, in order; empty ones and "." dropped.
void push_components(std::deque<std::string>& pending, std::string_view path) {
    std::deque<std::string> parts;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    pending.insert(pending.begin(), parts.begin(), parts.end());
}

// A path being built from the root or from the current folder, with no
// link in it: ".." can be taken off by name.
struct WalkedPath {
    bool absolute = false;
    std::deque<std::string> parts;

    std::string text() const {
        if (parts.empty()) {
            return absolute ? "/" : ".";
        }
        std::string out;
        for (const std::string& part : parts) {
            out += (out.empty() && !absolute ? "" : "/") + part;
        }
        return out;
    }
    std::string with(const std::string& part) const {
        return parts.empty() ? (absolute ? "/" : "") + part : text() + "/" + part;
    }
    void go_up() {
        if (!parts.empty() && parts.back() != "..") {
            parts.pop_back();
        } else if (!absolute) {
            parts.emplace_back("..");
        }
    }
};

// The kernel's fs.protected_symlinks rule, and root's wider one.
bool may_follow(const SystemCalls& calls, const std::string& folder, const struct stat& link) {
    struct stat status = {};
    if (calls.stat(folder.c_str(), &status) != 0) {
        return false;
    }
    const uid_t self = calls.geteuid();
    return !is_shared_folder(status, self) || link.st_uid == status.st_uid || link.st_uid == self;
}

bool read_link(const SystemCalls& calls, const std::string& path, std::string& target, int& error) {
    target.assign(kLinkTargetLimit, '\0');
    const ssize_t length = calls.readlink(path.c_str(), target.data(), target.size());
    if (length < 0) {
        error = errno;
        return false;
    }
    if (static_cast<std::size_t>(length) >= target.size()) {
        error = ENAMETOOLONG;
        return false;
    }
    target.resize(static_cast<std::size_t>(length));
    return true;
}

// The rest of a walk that stopped at a name that does not exist.
std::string joined(std::string head, const std::deque<std::string>& rest) {
    for (const std::string& part : rest) {
        head += "/" + part;
    }
    return head;
}

}  // namespace

bool is_shared_folder(const struct stat& folder, uid_t self) {
    const bool sticky_for_all = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return sticky_for_all || (self == 0 && (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0);
}

bool follow_links(const SystemCalls& calls, std::string& path, bool& exists, struct stat& status, int& error) {
    WalkedPath walked{.absolute = !path.empty() && path.front() == '/', .parts = {}};
    std::deque<std::string> pending;
    push_components(pending, path);
    int hops = 0;
    bool went_up_last = false;
    exists = true;
    if (pending.empty()) {
        return calls.lstat(path.c_str(), &status) == 0 || (error = errno, false);
    }
    while (!pending.empty()) {
        std::string part = std::move(pending.front());
        pending.pop_front();
        went_up_last = part == "..";
        if (went_up_last) {
            walked.go_up();
            continue;
        }
        const std::string candidate = walked.with(part);
        struct stat entry = {};
        if (calls.lstat(candidate.c_str(), &entry) != 0) {
            if (errno != ENOENT) {
                error = errno;
                return false;
            }
            exists = false;
            path = joined(candidate, pending);
            return true;
        }
        if (!S_ISLNK(entry.st_mode)) {
            walked.parts.push_back(std::move(part));
            status = entry;
            continue;
        }
        if (++hops > kMaxSymlinkHops) {
            error = ELOOP;
            return false;
        }
        if (!may_follow(calls, walked.text(), entry)) {
            error = kErrorUnsafeLink;
            return false;
        }
        std::string target;
        if (!read_link(calls, candidate, target, error)) {
            return false;
        }
        if (!target.empty() && target.front() == '/') {
            walked = WalkedPath{.absolute = true, .parts = {}};
        }
        push_components(pending, target);
    }
    path = walked.text();
    // Gone up by name: the status is the folder's reached, not the last seen.
    return !went_up_last || calls.lstat(path.c_str(), &status) == 0 || (error = errno, false);
}

}  // namespace plume
