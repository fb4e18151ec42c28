// The floor of a run that makes two files durable: a process that writes
// each of two small files as plume writes a display (a file without a name
// in the target's folder, its bytes, fsync, a name, the rename into place),
// then syncs their folder once, so that both names are on the disk, and
// does nothing else.
//
//   fsync_floor FILE FILE   (in the folder where they are to be)
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>

namespace {

constexpr char kBytes[640] = {};  // about a display's size

bool write_durably(const char* target) {
    const int fd = open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    char self[64];
    char temporary[4096];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    std::snprintf(temporary, sizeof temporary, ".%s.%d.0", target, static_cast<int>(getpid()));
    const bool done = write(fd, kBytes, sizeof kBytes) == static_cast<ssize_t>(sizeof kBytes) && fsync(fd) == 0 &&
                      linkat(AT_FDCWD, self, AT_FDCWD, temporary, AT_SYMLINK_FOLLOW) == 0 &&
                      rename(temporary, target) == 0;
    close(fd);
    return done;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (!write_durably(argv[i])) {
            std::perror(argv[i]);
            return 1;
        }
    }
    const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = folder >= 0 && fsync(folder) == 0;
    if (folder >= 0) {
        close(folder);
    }
    if (!synced) {
        std::perror(".");
        return 1;
    }
    return 0;
}
