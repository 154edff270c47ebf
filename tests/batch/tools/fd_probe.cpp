// batch_fd_probe: stands in for anglerot to look at what the batch hands its
// children. It appends to $FD_PROBE_LOG one line per run:
//   "<own extra descriptors> <batch's non-pipe descriptors> <batch's pipes beyond 0-2> <batch's on .pgm files>"
// where the first lists every descriptor beyond 0, 1 and 2 that the child
// inherited ("-" when none), then replaces itself with $FD_PROBE_PROGRAM.
// The batch is looked at only once it reads this child's output: before
// that it may still be closing the pipe ends it gave this child, a state
// that depends on which of the two ran first after the fork.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include <cstdlib>
#include <string>

namespace {

struct Listing {
    std::string extra;  // descriptors beyond 0-2, as "fd->target;"
    int count = 0;  // not counting pipes
    int pipes = 0;  // beyond 0, 1 and 2, which the batch's own caller chose
    int on_images = 0;
};

Listing list_descriptors(const std::string& folder, bool skip_own_dir) {
    Listing listing;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return listing;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const int fd = std::atoi(name.c_str());
        if (skip_own_dir && fd == dirfd(dir)) continue;
        char target[4096] = {};
        readlink((folder + "/" + name).c_str(), target, sizeof target - 1);
        const std::string t = target;
        if (t.rfind("pipe:", 0) == 0) {
            if (fd > 2) ++listing.pipes;
        }
        else
            ++listing.count;
        if (t.size() >= 4 && t.compare(t.size() - 4, 4, ".pgm") == 0) ++listing.on_images;
        if (fd > 2) listing.extra += name + "->" + t + ";";
    }
    closedir(dir);
    return listing;
}

// A blocking write of more than the pipe holds returns only after the batch
// has read from it, that is, once it is back in its loop.
bool wait_for_reader() {
    const int capacity = fcntl(1, F_GETPIPE_SZ);
    if (capacity < 0) return false;
    const std::vector<char> lines(static_cast<std::size_t>(capacity) + 1, '\n');
    std::size_t done = 0;
    while (done < lines.size()) {
        const ssize_t n = write(1, lines.data() + done, lines.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

int main(int, char** argv) {
    const char* log = std::getenv("FD_PROBE_LOG");
    const char* program = std::getenv("FD_PROBE_PROGRAM");
    if (log == nullptr || program == nullptr || !wait_for_reader()) return 125;
    const Listing own = list_descriptors("/proc/self/fd", true);
    const Listing batch = list_descriptors("/proc/" + std::to_string(getppid()) + "/fd", false);
    const std::string line = (own.extra.empty() ? "-" : own.extra) + " " + std::to_string(batch.count) + " " +
                             std::to_string(batch.pipes) + " " + std::to_string(batch.on_images) + "\n";
    const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 125;
    close(fd);
    argv[0] = const_cast<char*>(program);
    execv(program, argv);
    return 126;
}
