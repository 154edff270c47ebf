/*
 * Checks the life of a batch's scratch directories on real files: clearing those that finished
 * batches left behind, and making, reading and discarding one directory per image in a live area.
 * A directory's name carries the process id of its owner, and remove_abandoned spares it while
 * that process lives or while a lock is held on it. The tests keep the scratch root and the images
 * in separate temporary directories, so they can see that removal stays inside the root although
 * links lead out of it.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "batch/pool/scratch.hpp"
#include "batch/pool/scratch_names.hpp"
#include "temp_dir.hpp"

namespace anglerot::batch {
namespace {

// lstat does not follow links, so a link counts as existing even when its target is gone.
bool exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// A failed assertion returns from this helper only; the calling test runs on.
void write_file(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
}

// Gives the id of a process that has ended. The waitpid matters: until it is reaped, a dead child
// still holds its id and would look alive to a check by process id.
pid_t finished_pid() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

// A leftover as a killed batch leaves it: an image directory with its link
// and result, plus a link to something outside that must survive.
std::string make_leftover(const TempDir& root, pid_t owner, const TempDir& outside) {
    // The ending is fixed, so leftovers in the same root differ only by their owner's id.
    const std::string dir = root / ("anglerot-batch." + std::to_string(owner) + ".Ab12Cd");
    mkdir(dir.c_str(), 0700);
    mkdir((dir + "/0").c_str(), 0700);
    symlink((outside / "image.pgm").c_str(), (dir + "/0/rotain.pgm").c_str());
    write_file(dir + "/0/rota.in", " 1.\n");
    symlink(outside.path().c_str(), (dir + "/0/outside").c_str());
    return dir;
}

TEST(Abandoned, OnlyUnlockedDirectoriesOfFinishedBatchesAreRemoved) {
    TempDir root, outside;
    write_file(outside / "image.pgm", "P2\n");
    const std::string dead = make_leftover(root, finished_pid(), outside);
    const std::string alive = make_leftover(root, getpid(), outside);
    const std::string locked = make_leftover(root, finished_pid(), outside);
    // A flock lock belongs to the open file description, so it also stands against another open of
    // the directory within this same process.
    const int lock = open(locked.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    // Three near misses: a name without a process id, a plain file and a link to a directory. The
    // last two carry the id of a finished process, so only their file type can save them.
    mkdir((root / "anglerot-batch.notapid.x").c_str(), 0700);
    write_file(root / ("anglerot-batch." + std::to_string(finished_pid()) + ".file"), "not a directory");
    symlink(outside.path().c_str(), (root / ("anglerot-batch." + std::to_string(finished_pid()) + ".link")).c_str());

    // Of the six entries only dead meets every condition.
    EXPECT_EQ(remove_abandoned(root.path()), 1);
    EXPECT_FALSE(exists(dead));
    EXPECT_TRUE(exists(alive));
    EXPECT_TRUE(exists(locked + "/0/rota.in"));
    EXPECT_TRUE(exists(root / "anglerot-batch.notapid.x"));
    EXPECT_TRUE(exists(outside / "image.pgm"));
    close(lock);
    EXPECT_EQ(remove_abandoned(root.path()), 1);  // the lock went with its holder
    EXPECT_FALSE(exists(locked));
}

TEST(ScratchArea, EachImageGetsAFreshDirectoryWithALinkAndLeavesNothing) {
    TempDir root, images;
    write_file(images / "a.pgm", "P2\n1 1\n1\n1\n");
    std::string area_path;
    {
        // The inner block ends the area's life before the last checks, which look at what its
        // destructor left.
        ScratchArea area(root.path());
        area_path = area.path();
        // rfind with position 0 tests for a prefix; the part after the process id is not fixed.
        EXPECT_EQ(area_path.rfind(root / ("anglerot-batch." + std::to_string(getpid()) + "."), 0), 0u);
        const std::string first = area.prepare(images / "a.pgm");
        const std::string second = area.prepare(images / "a.pgm");
        EXPECT_NE(first, second);
        char target[256] = {};
        // readlink writes no terminating zero, so the array is cleared and its last byte held
        // back.
        ASSERT_GT(readlink((area_path + "/" + first + "/rotain.pgm").c_str(), target, sizeof target - 1), 0);
        EXPECT_EQ(std::string(target), images / "a.pgm");

        // Without a result file the text is empty, not an error.
        EXPECT_EQ(area.read_result(first), "");
        write_file(area_path + "/" + first + "/rota.in", " -1.5040143\n");
        EXPECT_EQ(area.read_result(first), " -1.5040143\n");

        // Everything a worker leaves goes by name; anything else the long way.
        for (const char* left : scratch_file_names)
            write_file(area_path + "/" + second + "/" + left, "x");
        EXPECT_TRUE(area.discard(second));
        EXPECT_FALSE(exists(area_path + "/" + second));
        write_file(area_path + "/" + first + "/unexpected", "x");
        // False does not mean failure here: it reports that an unexpected name was found, and the
        // directory is gone either way.
        EXPECT_FALSE(area.discard(first));
        EXPECT_FALSE(exists(area_path + "/" + first));
        // A new batch sees this one alive and locked.
        EXPECT_EQ(remove_abandoned(root.path()), 0);
        EXPECT_TRUE(exists(area_path));
    }
    EXPECT_FALSE(exists(area_path));
    EXPECT_TRUE(exists(images / "a.pgm"));
}

}  // namespace
}  // namespace anglerot::batch
