// The seam's countdown: the chosen call fails once, with the chosen errno, and
// an interrupted call is retried where it happens, unseen by the caller.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <functional>
#include <string>

#include "refusals.hpp"
#include "sys/calls.hpp"
#include "sys/folders.hpp"
#include "sys/memory.hpp"
#include "sys/process.hpp"

namespace anglerot {
namespace {

using sys::Call;

// Gives each test a new pipe already holding "abc", so that a read finds its three bytes without
// waiting.
class Seam : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::pipe(fds_), 0);
        ASSERT_EQ(::write(fds_[1], "abc", 3), 3);
    }
    void TearDown() override {
        // Keeps a refusal that was armed but not reached from striking in the next test.
        sys::disarm();
        // Collects children whose waitpid was refused. WNOHANG ends the loop instead of waiting
        // when a child is still running.
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    // Stays -1 if the pipe cannot be made, so TearDown closes no descriptor that belongs to
    // something else.
    int fds_[2] = {-1, -1};
};

// Closes `fd`, whether it is a descriptor or not.
bool made(int fd) { return fd >= 0 && ::close(fd) == 0; }

// A row must make exactly one call of its kind when nothing is refused, because the retry test
// expects two with the interruption. Helper calls such as ::open go straight to the system and
// leave the countdown alone. After a refusal, nothing in the row may change errno, which the tests
// read once it returns.
struct Case {
    const char* name;
    Call kind;
    // True when the call did what it was asked.
    std::function<bool(int read_end, int write_end)> call;
};

// The read row must stay ahead of the rows that write to the pipe. Their bytes would otherwise sit
// in front of a refilled "abc", and a later read would return them instead.
const Case cases[] = {
    {"open", Call::open, [](int, int) {
         const int fd = sys::open("/dev/null", O_RDONLY | O_CLOEXEC);
         return fd >= 0 && ::close(fd) == 0;
     }},
    {"read", Call::read, [](int r, int) {
         char got[3];
         return sys::read(r, got, 3) == 3 && std::string(got, 3) == "abc";
     }},
    {"pread", Call::pread, [](int, int) {
         const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
         char got[4];
         // The running program is an ELF file, whose first byte is 0x7f, octal 177. A refused
         // pread stops the expression before got, still unset, is looked at.
         const bool ok = sys::pread(fd, got, 4, 0) == 4 && std::string(got, 4) == "\177ELF";
         ::close(fd);
         return ok;
     }},
    {"write", Call::write, [](int, int w) { return sys::write(w, "d", 1) == 1; }},
    {"mmap", Call::mmap, [](int, int) {
         void* p = sys::map_anonymous(4096);
         return p != MAP_FAILED && sys::munmap(p, 4096) == 0;
     }},
    {"alloc", Call::alloc, [](int, int) {
         void* p = sys::allocate(16);
         sys::release(p);
         return p != nullptr;
     }},
    {"waitpid", Call::waitpid, [](int, int) {
         const pid_t child = ::fork();
         // _exit leaves at once, so the child neither runs the remaining tests nor flushes output
         // buffers copied from the parent. Status 3 shows that the parent collected this child's
         // real result.
         if (child == 0) _exit(3);
         int status = 0;
         return sys::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 3;
     }},
    {"mkdtemp", Call::mkdir, [](int, int) {
         // mkdtemp writes the chosen name over the X's, so each call needs its own writable copy.
         char pattern[] = "/tmp/anglerot-seam.XXXXXX";
         return sys::mkdtemp(pattern) != nullptr && ::rmdir(pattern) == 0;
     }},
    {"write_all", Call::write, [](int, int w) {
         int error = 0;
         return sys::write_all(w, "de", 2, error) == 2 && error == 0;
     }},
    {"stat", Call::stat, [](int, int) {
         struct stat st {};
         return sys::stat("/dev/null", &st) == 0 && S_ISCHR(st.st_mode);
     }},
    {"fstat", Call::fstat, [](int r, int) {
         struct stat st {};
         return sys::fstat(r, &st) == 0 && S_ISFIFO(st.st_mode);
     }},
    {"access", Call::access, [](int, int) { return sys::access("/dev/null", R_OK) == 0; }},
    {"seek", Call::seek, [](int, int) {
         const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
         const bool ok = sys::lseek(fd, 4, SEEK_SET) == 4;
         // made comes first so that the descriptor is closed even when the seek was refused; with
         // ok in front, the close would be skipped. The rows below with a helper descriptor do the
         // same.
         return made(fd) && ok;
     }},
    {"truncate", Call::truncate, [](int, int) {
         const int fd = ::memfd_create("seam", MFD_CLOEXEC);
         // The size is read back with the plain lseek, which shows that the file really grew to
         // 100 bytes.
         const bool ok = sys::ftruncate(fd, 100) == 0 && ::lseek(fd, 0, SEEK_END) == 100;
         return made(fd) && ok;
     }},
    {"chmod", Call::chmod, [](int, int) {
         const int fd = ::memfd_create("seam", MFD_CLOEXEC);
         const bool ok = sys::fchmod(fd, 0600) == 0;
         return made(fd) && ok;
     }},
    {"lock", Call::lock, [](int, int) {
         const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
         const bool ok = sys::flock(fd, LOCK_EX | LOCK_NB) == 0;
         return made(fd) && ok;
     }},
    {"memfd", Call::memfd, [](int, int) { return made(sys::memfd_create("seam", MFD_CLOEXEC)); }},
    {"socket", Call::socket, [](int, int) {
         int ends[2];
         return sys::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) == 0 && made(ends[0]) && made(ends[1]);
     }},
    {"opendir", Call::opendir, [](int, int) {
         DIR* dir = sys::opendir("/");
         return dir != nullptr && sys::closedir(dir) == 0;
     }},
    {"realpath", Call::realpath, [](int, int) {
         char resolved[PATH_MAX];
         return sys::realpath("/dev/../dev/null", resolved) != nullptr && std::string(resolved) == "/dev/null";
     }},
    {"getcwd", Call::getcwd, [](int, int) {
         char here[PATH_MAX];
         return sys::getcwd(here, sizeof here) != nullptr && here[0] == '/';
     }},
    {"readlink", Call::readlink, [](int, int) {
         char target[PATH_MAX];
         // readlink adds no terminating null, so only the length is checked and target is not used
         // as a string.
         return sys::readlink("/proc/self/exe", target, sizeof target) > 0;
     }},
    {"chdir", Call::chdir, [](int, int) { return sys::chdir(".") == 0; }},
    {"inotify", Call::inotify, [](int, int) { return made(sys::inotify_init1(IN_CLOEXEC)); }},
    {"watch", Call::watch, [](int, int) {
         const int fd = ::inotify_init1(IN_CLOEXEC);
         const bool ok = sys::inotify_add_watch(fd, "/", IN_CREATE) >= 0;
         return made(fd) && ok;
     }},
    {"signalfd", Call::signalfd, [](int, int) {
         sigset_t none;
         sigemptyset(&none);
         return made(sys::signalfd(-1, &none, SFD_CLOEXEC));
     }},
    // Asks for no signal at the parent's end, as the test process has.
    {"prctl", Call::prctl, [](int, int) { return sys::prctl(PR_SET_PDEATHSIG, 0) == 0; }},
    {"affinity", Call::affinity, [](int, int) {
         cpu_set_t set;
         return sys::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0;
     }},
};

// None of the four errors is EINTR, which the seam answers with a retry and would not pass on to
// the caller.
TEST_F(Seam, EachKindFailsOnceWithTheChosenErrorThenWorksAgain) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int error : {EIO, ENOSPC, ENOMEM, EAGAIN}) {
            testing::refuse_call(c.kind, 1, error);
            // Cleared after arming, so the value checked below must come from the call itself.
            errno = 0;
            EXPECT_FALSE(c.call(fds_[0], fds_[1]));
            EXPECT_EQ(errno, error);
            EXPECT_TRUE(sys::fault_made());
            // Nothing is armed again in between, so this success shows that a refusal is spent
            // after one call.
            EXPECT_TRUE(c.call(fds_[0], fds_[1])) << "the next call fails too";
            // The successful call emptied the pipe. Without new bytes the next read would wait
            // forever, as the write end is still open.
            if (c.kind == Call::read) {
                ASSERT_EQ(::write(fds_[1], "abc", 3), 3);
            }
        }
    }
}

TEST_F(Seam, AnInterruptedCallIsRetriedUnseen) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The count keeps running across calls, so only the difference means anything.
        const long before = sys::calls_made(c.kind);
        testing::refuse_call(c.kind, 1, EINTR);
        EXPECT_TRUE(c.call(fds_[0], fds_[1]));
        EXPECT_TRUE(sys::fault_made());
        EXPECT_EQ(sys::calls_made(c.kind) - before, 2) << "the interrupted call and its retry";
        if (c.kind == Call::read) {
            ASSERT_EQ(::write(fds_[1], "abc", 3), 3);
        }
    }
}

TEST_F(Seam, TheCountdownCountsItsOwnKindOrEveryKind) {
    // The third write fails; the reads between do not count.
    testing::refuse_call(Call::write, 3, EIO);
    char got[3];
    EXPECT_EQ(sys::write(fds_[1], "x", 1), 1);
    // Takes the "abc" from SetUp and leaves "x" in the pipe.
    EXPECT_EQ(sys::read(fds_[0], got, 3), 3);
    EXPECT_EQ(sys::write(fds_[1], "y", 1), 1);
    EXPECT_FALSE(sys::fault_made());
    EXPECT_EQ(sys::write(fds_[1], "z", 1), -1);
    EXPECT_TRUE(sys::fault_made());
    // Any kind: the second call, a read.
    testing::refuse_call(Call::count, 2, EIO);
    EXPECT_EQ(sys::write(fds_[1], "x", 1), 1);
    EXPECT_EQ(sys::read(fds_[0], got, 3), -1);
    // The refused write added nothing and the refused read took nothing, so the pipe holds "x",
    // "y" and the second "x": exactly the three bytes asked for.
    EXPECT_EQ(sys::read(fds_[0], got, 3), 3);
}

// A listing's end is a null entry with errno 0; a refused one is a null
// entry with the refusal's errno, which a caller that needs every name sees.
TEST_F(Seam, ARefusedReaddirIsToldFromTheEndOfTheListing) {
    // Lists the root directory and returns the number of names seen, with the errno of the final
    // null entry in ended_with. A refused_at of 0 arms nothing.
    const auto list = [](long refused_at, int error, int& ended_with) {
        DIR* dir = sys::opendir("/");
        if (refused_at > 0) testing::refuse_call(Call::readdir, refused_at, error);
        int names = 0;
        // The plain readdir leaves errno as it was at the end of a listing, so the 0 expected
        // below shows that the seam's version clears it.
        errno = EBADF;  // whatever came before
        while (sys::readdir(dir) != nullptr) ++names;
        // Saved before closedir, which may change errno.
        ended_with = errno;
        sys::closedir(dir);
        return names;
    };
    int ended_with = -1;
    const int all = list(0, 0, ended_with);
    EXPECT_EQ(ended_with, 0);
    // Ensures that the third entry, refused below, lies inside the listing and not at its end.
    ASSERT_GT(all, 3);
    // Two names come through before the third call is refused.
    EXPECT_EQ(list(3, EIO, ended_with), 2);
    EXPECT_EQ(ended_with, EIO);
    // The full count shows that the retry neither skips an entry nor gives one twice.
    EXPECT_EQ(list(3, EINTR, ended_with), all) << "an interrupted listing goes on";
    EXPECT_EQ(ended_with, 0);
}

TEST_F(Seam, ARefusedCloseStillClosesTheDescriptor) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // With a descriptor of -1 the fcntl check below would succeed without proving anything.
    ASSERT_GE(fd, 0);
    testing::refuse_call(Call::close, 1, EIO);
    EXPECT_EQ(sys::close(fd), -1);
    EXPECT_EQ(errno, EIO);
    // fcntl fails on a closed descriptor. A caller that sees close fail must therefore not close
    // again, since the number may already belong to another file.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "left open";
}

}  // namespace
}  // namespace anglerot
