// Every refusal the search and the read buffer can meet, made on purpose one
// call at a time: each ends in its own stop or failure, never elsewhere.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "../unit/output_capture.hpp"
#include "../unit/stop_fixture.hpp"
#include "analysis/fp_environment.hpp"
#include "frame/failure.hpp"
#include "image/freeform_reader.hpp"
#include "image/input_file.hpp"
#include "image/read_image.hpp"
#include "refusals.hpp"
#include "run/search.hpp"

namespace anglerot {
namespace {

using sys::Call;

// Each case runs in a directory of its own: the search writes rota.in.
class Refusals : public testing::StopFixture {
protected:
    void SetUp() override {
        StopFixture::SetUp();
        analysis::set_fp_environment();
        char pattern[] = "/tmp/anglerot-refusals.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
        ASSERT_EQ(chdir(directory_.c_str()), 0);
    }
    void TearDown() override {
        sys::disarm();
        unlink((directory_ + "/rota.in").c_str());
        unlink((directory_ + "/long.txt").c_str());
        if (chdir("/") == 0) rmdir(directory_.c_str());
        StopFixture::TearDown();
    }
    std::string directory_;
};

TEST_F(Refusals, EachAllocationOfTheSearchEndsInTheMemoryStop) {
    auto source = std::make_unique<image::Raster>();
    auto strip = std::make_unique<image::Raster>(image::Raster::Layout::strip);
    auto rotated = std::make_unique<image::Raster>(image::Raster::Layout::strip);
    const image::ImageRead read = image::read_image(ANGLEROT_SOURCE_DIR "/examples/rotain.pgm", *source);
    ASSERT_TRUE(read.ok()) << read.error;
    int refused = 0;
    for (long nth = 1;; ++nth) {
        ASSERT_LT(nth, 1000) << "the search never ran without its refusal";
        start_again();
        std::optional<frame::Stopped> stop;
        bool made = false;
        testing::captured_output([&] {
            errno = EACCES;  // left by an earlier call: the stop must not name it
            testing::refuse_call(Call::alloc, nth, ENOMEM);
            try {
                run::search(*source, read.size.width, read.size.height, *strip, *rotated);
            } catch (const frame::Stopped& s) {
                stop = s;
            }
            made = sys::fault_made();
            sys::disarm();
        });
        if (!made) {
            EXPECT_FALSE(stop.has_value()) << "a stop with no refusal";
            break;
        }
        ++refused;
        ASSERT_TRUE(stop.has_value()) << "allocation " << nth << " was refused without a stop";
        EXPECT_EQ(stop->ending, frame::Ending::memory_refused) << nth;
        EXPECT_TRUE(diagnostics().ends_with(std::string(testing::trace_line) +
                                           "Operating system error: Cannot allocate memory\n"
                                           "Memory allocation failed\n"))
            << nth << ": " << diagnostics();
    }
    // The turn's storage at least; the record buffer too on a first search.
    EXPECT_GT(refused, 0);
}

// A line longer than the read buffer (or the window) makes it grow: the
// first allocation, the growth and every read of the line are refused in turn.
TEST_F(Refusals, TheReadBufferAndItsReadsFailTheStatementThatNeedsThem) {
    std::ofstream("long.txt") << std::string(300000, '7') << "\n1 2\n";
    using Backend = image::InputFile::Backend;
    const struct {
        Backend backend;
        Call what;
        int error;
        image::Failure::Kind kind;
        int number;
    } cases[] = {
        {Backend::stream, Call::alloc, ENOMEM, image::Failure::Kind::memory, 0},
        {Backend::stream, Call::read, EIO, image::Failure::Kind::system, EIO},
        {Backend::stream, Call::read, ENOSPC, image::Failure::Kind::system, ENOSPC},
        {Backend::windows, Call::mmap, ENOMEM, image::Failure::Kind::memory, 0},
        {Backend::windows, Call::pread, EIO, image::Failure::Kind::system, EIO},
    };
    for (const auto& c : cases) {
        int refused = 0;
        for (long nth = 1;; ++nth) {
            ASSERT_LT(nth, 1000);
            testing::refuse_call(c.what, nth, c.error);
            image::InputFile file;
            file.set_window_bytes(4096);
            const int opened = file.open("long.txt", c.backend);
            std::optional<image::Outcome> outcome;
            image::Failure failure;
            if (opened == 0) {
                image::FreeformReader reader(file);
                outcome = reader.skip();
                failure = reader.failure();
            }
            const bool made = sys::fault_made();
            sys::disarm();
            if (!made) {
                EXPECT_EQ(opened, 0);
                EXPECT_EQ(outcome, image::Outcome::ok);
                break;
            }
            ++refused;
            if (opened != 0) {
                EXPECT_EQ(opened, image::buffer_refused) << nth;
                continue;
            }
            EXPECT_EQ(outcome, image::Outcome::failed) << nth;
            EXPECT_EQ(failure.kind, c.kind) << nth;
            if (c.kind == image::Failure::Kind::system) {
                EXPECT_EQ(failure.number, c.number) << nth;
            }
        }
        // The open's buffer and its growth, or the reads of 300000 bytes.
        EXPECT_GE(refused, 2) << static_cast<int>(c.what) << " " << static_cast<int>(c.backend);
    }
}

}  // namespace
}  // namespace anglerot
