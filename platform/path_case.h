// Resolution of a file name without regard to letter case, as on the PC
// file systems these files were made for: "PLUME.cfg" finds PLUME.CFG, and
// /HOME/BBS/TEXT/PLUME.ANS finds /home/bbs/text/plume.ans.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plume {

// What the resolver needs to know of a directory tree. Paths are as built
// by the resolver: "" is the current directory, "/" the root.
class DirectoryLookup {
public:
    virtual ~DirectoryLookup() = default;
    virtual bool has_entry(const std::string& path) = 0;
    // The entry names of a directory; false if it cannot be listed.
    virtual bool list_entries(const std::string& directory, std::vector<std::string>& names) = 0;
};

// Each component: the exact name if it exists, else the first entry (in
// byte order) that matches it ignoring the case of a to z, else the name
// as written together with every component after it.
std::string resolve_name_ignoring_case(std::string_view name, DirectoryLookup& lookup);

bool equal_ignoring_case(std::string_view a, std::string_view b);

}  // namespace plume
