// The seam's countdown: the chosen call fails once, with the chosen errno, and
// an interrupted call is retried where it happens, unseen by the caller.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <string>

#include "refusals.hpp"
#include "sys/calls.hpp"
#include "sys/memory.hpp"

namespace anglerot {
namespace {

using sys::Call;

class Seam : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::pipe(fds_), 0);
        ASSERT_EQ(::write(fds_[1], "abc", 3), 3);
    }
    void TearDown() override {
        sys::disarm();
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    int fds_[2] = {-1, -1};
};

struct Case {
    const char* name;
    Call kind;
    // True when the call did what it was asked.
    std::function<bool(int read_end, int write_end)> call;
};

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
         if (child == 0) _exit(3);
         int status = 0;
         return sys::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 3;
     }},
    {"mkdtemp", Call::mkdir, [](int, int) {
         char pattern[] = "/tmp/anglerot-seam.XXXXXX";
         return sys::mkdtemp(pattern) != nullptr && ::rmdir(pattern) == 0;
     }},
};

TEST_F(Seam, EachKindFailsOnceWithTheChosenErrorThenWorksAgain) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int error : {EIO, ENOSPC, ENOMEM, EAGAIN}) {
            testing::refuse_call(c.kind, 1, error);
            errno = 0;
            EXPECT_FALSE(c.call(fds_[0], fds_[1]));
            EXPECT_EQ(errno, error);
            EXPECT_TRUE(sys::fault_made());
            EXPECT_TRUE(c.call(fds_[0], fds_[1])) << "the next call fails too";
            if (c.kind == Call::read) {
                ASSERT_EQ(::write(fds_[1], "abc", 3), 3);
            }
        }
    }
}

TEST_F(Seam, AnInterruptedCallIsRetriedUnseen) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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
    EXPECT_EQ(sys::read(fds_[0], got, 3), 3);
    EXPECT_EQ(sys::write(fds_[1], "y", 1), 1);
    EXPECT_FALSE(sys::fault_made());
    EXPECT_EQ(sys::write(fds_[1], "z", 1), -1);
    EXPECT_TRUE(sys::fault_made());
    // Any kind: the second call, a read.
    testing::refuse_call(Call::count, 2, EIO);
    EXPECT_EQ(sys::write(fds_[1], "x", 1), 1);
    EXPECT_EQ(sys::read(fds_[0], got, 3), -1);
    EXPECT_EQ(sys::read(fds_[0], got, 3), 3);
}

TEST_F(Seam, ARefusedCloseStillClosesTheDescriptor) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    testing::refuse_call(Call::close, 1, EIO);
    EXPECT_EQ(sys::close(fd), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "left open";
}

}  // namespace
}  // namespace anglerot
