// The choice of the way a regular file (or a new name) is written, and
// what each way needs: a replacement (a new file renamed over the old one)
// wherever it changes nothing for the file's readers and writers, else a
// rewrite in place where the output may be written so, else a refusal
// with the reason.
//
// What decides is who may read and write the file before and after, and
// what a sysop or another user may have put in its way:
// - the attributes (chattr): an append-only or immutable file is not
//   written; a folder that allows no rename leaves only the file itself;
// - a file with other links in a shared folder (link_following.h), or
//   one whose owner is not its folder's: never written through them, but
//   replaced where a rename loses nothing else, or refused;
// - a sticky folder that refuses the rename of another user's file;
// - what a new file could not keep: the other links, the group that reads
//   it where others may not, the owner where the old owner would lose
//   access by it (only root gives a file away), the access ACL and other
//   extended attributes.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/posix/link_following.h"
#include "platform/posix/system_calls.h"

namespace plume {

// Whether a regular file may be rewritten in place where a new file could
// not take its place as it is (plume's displays, PLUME.CFG), or is replaced
// whole or not at all (plumeview's pages and pictures, which web readers
// fetch whole: a rewrite would show them torn).
enum class WriteWays { WholeOrInPlace, WholeOnly };

inline constexpr std::string_view kNoNewFileReason = "its folder allows no new file";

// What a run found out by trying where a look could not tell: a folder
// that refused the new file its permission seemed to allow, or an
// attribute that the new file could not be given.
struct TriedWay {
    bool new_file_refused = false;
    bool attributes_refused = false;
};

// The one rule of the way, which `--check` prints and the run carries out:
// the attributes, the file's own permission, the links and what else a
// rename would lose, the sticky bit, and the folder's permission (asked,
// and then as `tried` says).
OutputPlan choose_output_way(const SystemCalls& calls, WriteWays ways, const OutputTarget& target,
                             const TriedWay& tried = {});

// A file or folder's attributes (chattr), read through the name in its
// held folder ("." for the folder itself): 0 where its file system keeps
// none or the name is another file than `expected` now.
int attributes_of(const SystemCalls& calls, int folder, const char* name, const struct stat& expected);

// A file with other links is never written through them where another
// user may have made them: in a shared folder, or in a folder whose owner
// is not the file's (a hard link there to a file of root's, where
// fs.protected_hardlinks is off).
bool guards_links(const SystemCalls& calls, const struct stat& folder, const struct stat& file);

// Where no new file can be made: a rewrite in place for `reason`, or, for
// outputs written whole or not at all, a refusal.
OutputPlan in_place_or_refused(WriteWays ways, std::string_view reason);

// The room that outputs planned before hold on one file system, as a run
// writes them all: a second display there needs the first one's too.
struct HeldRoom {
    dev_t device = 0;
    std::uint64_t bytes = 0;
    int inodes = 0;
};

// Whether the folder's file system has the room a write needs beside what
// `held` holds there: `bytes` more (in whole blocks) and, for a new file,
// an inode. Asked of statvfs, and then, where the folder lets a file be
// made, found out the way the run will: an unnamed file made there and
// the bytes reserved for it (fallocate), then dropped, so that a file
// system whose counts do not show its needs (xfs's inode chunks) is told
// too. Nothing is named and nothing is left. A file system that cannot
// tell is taken to have room. On room, `held` takes the write's part.
bool has_room(const SystemCalls& calls, const OutputTarget& target, std::uint64_t bytes, bool new_file,
              std::vector<HeldRoom>& held);

}  // namespace plume
