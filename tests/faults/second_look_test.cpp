// A folder or frame whose stat says once that it is not there is looked at
// again before the batch takes it as gone: a watch whose first scan met it
// took its own folder for a frame and measured none of the frames in it.
// What is truly gone, or refused for another reason, is taken as before.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "../batch/unit/temp_dir.hpp"
#include "batch/plan/frame_rule.hpp"
#include "batch/plan/input_list.hpp"
#include "refusals.hpp"

namespace anglerot::batch {
namespace {

using sys::Call;

void write_file(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

class SecondLook : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        write_file(dir / "a.pgm", "P2\n1 1\n255\n7\n");
        write_file(dir / "sky.fits", "SIMPLE  =                    T");
    }
    void TearDown() override { sys::disarm(); }
    TempDir dir;
};

struct Refusal {
    const char* name;
    int error;  // 0: none
    bool looked_again;
};

const Refusal refusals[] = {
    {"none", 0, false},
    {"not there once", ENOENT, true},
    {"not allowed", EACCES, false},
};

TEST_F(SecondLook, AFolderIsScannedUnlessItsStatFailsForGood) {
    for (const Refusal& r : refusals) {
        std::vector<std::string> list;
        if (r.error != 0) testing::refuse_call(Call::stat, 1, r.error);
        add_path(list, dir.path(), false);
        if (r.error != 0) {
            EXPECT_TRUE(sys::fault_made()) << r.name;
        }
        sys::disarm();
        const std::vector<std::string> scanned{dir / "a.pgm", dir / "sky.fits"};
        const std::vector<std::string> as_given{dir.path()};
        EXPECT_EQ(list, r.error == 0 || r.looked_again ? scanned : as_given) << r.name;
    }
    std::vector<std::string> list;
    add_path(list, dir / "gone", false);
    EXPECT_EQ(list, std::vector<std::string>{dir / "gone"}) << "a path not there is taken as it is";
}

TEST_F(SecondLook, AFrameKnownByItsBytesIsTakenUnlessItsStatFailsForGood) {
    const int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    for (const Refusal& r : refusals) {
        if (r.error != 0) testing::refuse_call(Call::stat, 1, r.error);
        const NotAFrame why = not_a_frame(fd, "sky.fits");
        if (r.error != 0) {
            EXPECT_TRUE(sys::fault_made()) << r.name;
        }
        sys::disarm();
        EXPECT_EQ(why, r.error == 0 || r.looked_again ? NotAFrame::no : NotAFrame::missing) << r.name;
    }
    EXPECT_EQ(not_a_frame(fd, "gone.fits"), NotAFrame::missing);
    close(fd);
}

}  // namespace
}  // namespace anglerot::batch
