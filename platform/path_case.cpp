/*
 * Rebuilds a path one component at a time, asking the lookup for the exact name before listing the
 * directory for one that differs only in case. The part already resolved is the directory of the
 * next question, so the components must go from left to right. Once a component matches nothing,
 * the rest is joined as written without further lookups.
 */
#include "platform/path_case.h"

#include <algorithm>

namespace plume {
namespace {

char fold_case(char c) {
    // Folds A to Z only ('A', 65, becomes 'a', 97); bytes above 127 must match exactly.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

std::string join_path(const std::string& directory, std::string_view name) {
    // Empty means the current directory; a slash added here would make the name absolute.
    if (directory.empty()) {
        return std::string(name);
    }
    if (directory.back() == '/') {
        return directory + std::string(name);
    }
    return directory + "/" + std::string(name);
}

}  // namespace

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return fold_case(x) == fold_case(y); });
}

std::string resolve_name_ignoring_case(std::string_view name, DirectoryLookup& lookup) {
    std::string resolved = (!name.empty() && name.front() == '/') ? "/" : "";
    bool resolving = true;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        const std::string_view component = name.substr(start, end - start);
        start = end + 1;
        // Leading, doubled and trailing slashes give empty components, so "a//b" becomes "a/b".
        if (component.empty()) {
            continue;
        }
        if (!resolving || component == "." || component == ".." || lookup.has_entry(join_path(resolved, component))) {
            resolved = join_path(resolved, component);
            continue;
        }
        std::vector<std::string> names;
        std::string match;
        if (lookup.list_entries(resolved, names)) {
            // A directory lists its names in no fixed order; sorting makes the choice between
            // README and Readme repeatable, README first.
            std::sort(names.begin(), names.end());
            for (const std::string& candidate : names) {
                if (equal_ignoring_case(candidate, component)) {
                    match = candidate;
                    break;
                }
            }
        }
        if (match.empty()) {
            resolving = false;
            resolved = join_path(resolved, component);
        } else {
            resolved = join_path(resolved, match);
        }
    }
    // The loop drops a trailing slash; it is put back so that "dir/" still names a directory.
    if (!name.empty() && name.back() == '/' && !resolved.empty() && resolved.back() != '/') {
        resolved.push_back('/');
    }
    return resolved;
}

}  // namespace plume
