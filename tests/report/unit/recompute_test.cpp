// Rasters reused from image to image give what fresh ones give: nothing of
// one image leaks into the next, in any order.
#include "report/recompute.hpp"
#include "report/pictures.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "fixtures.hpp"

namespace anglerot::report {
namespace {

void expect_same(const Findings& a, const Findings& b) {
    EXPECT_EQ(a.searched, b.searched);
    EXPECT_EQ(a.why_not, b.why_not);
    EXPECT_EQ(a.trace.outcome.end, b.trace.outcome.end);
    EXPECT_EQ(a.trace.outcome.peak_column, b.trace.outcome.peak_column);
    EXPECT_EQ(a.trace.outcome.trials, b.trace.outcome.trials);
    EXPECT_EQ(a.trace.outcome.chosen, b.trace.outcome.chosen);
    EXPECT_EQ(a.trace.outcome.degrees, b.trace.outcome.degrees);
    ASSERT_EQ(a.trace.turns.size(), b.trace.turns.size());
    for (std::size_t i = 0; i < a.trace.turns.size(); ++i) {
        EXPECT_EQ(a.trace.turns[i].angle, b.trace.turns[i].angle);
        EXPECT_EQ(a.trace.turns[i].peak, b.trace.turns[i].peak);
        EXPECT_EQ(a.trace.turns[i].kind, b.trace.turns[i].kind);
    }
    ASSERT_EQ(a.pictures.has_value(), b.pictures.has_value());
    if (a.pictures) {
        EXPECT_EQ(a.pictures->thumbnail.picture.pixels, b.pictures->thumbnail.picture.pixels);
        EXPECT_EQ(a.pictures->strip_before.picture.pixels, b.pictures->strip_before.picture.pixels);
        EXPECT_EQ(a.pictures->strip_after.picture.pixels, b.pictures->strip_after.picture.pixels);
        EXPECT_EQ(a.pictures->turned, b.pictures->turned);
    }
}

TEST(Recompute, ReusedRastersGiveWhatFreshOnesGive) {
    testing::Scratch scratch;
    // Bright everywhere, then narrower than the strip and mostly null values:
    // a null leaves its pixel as it was, which must be zero as in a fresh run.
    std::string bright = "P2\n40 60\n4095\n";
    for (int i = 0; i < 40 * 60; ++i) bright += "4000\n";
    std::string narrow = "P2\n12 60\n4095\n";
    for (int r = 1; r <= 60; ++r) narrow += "10* " + std::to_string(800 + r) + " 1*\n";
    // Bright rows, then a value that stops the read part of the way through.
    std::string broken = "P2\n40 60\n4095\n";
    for (int i = 0; i < 40 * 30; ++i) broken += "4000\n";
    broken += "x\n";
    const std::string images[] = {
        scratch.write("bright.pgm", bright),
        scratch.write("narrow.pgm", narrow),
        testing::source_path("examples/rotain.pgm"),
        testing::source_path("tests/e2e/cases/search-dark-image/rotain.pgm"),
        testing::source_path("tests/e2e/cases/search-first-trial-probes-and-turns-back/rotain.pgm"),
        scratch.write("narrow-again.pgm", narrow),
        scratch.write("broken.pgm", broken),
        scratch.write("narrow-after-broken.pgm", narrow),
    };
    testing::Rasters reused;
    for (const std::string& image : images) {
        SCOPED_TRACE(image);
        const ImageRow row = testing::row_of(image, "0");
        testing::Rasters fresh;
        const Findings expected = fresh.measure(row, true);
        const Findings got = reused.measure(row, true);
        if (image.ends_with("/broken.pgm")) {
            EXPECT_FALSE(expected.searched);
            EXPECT_EQ(got.why_not, expected.why_not);
            continue;
        }
        ASSERT_TRUE(expected.searched) << expected.why_not;
        expect_same(got, expected);
    }
}

TEST(Recompute, ParallelGivesWhatOneAtATimeGives) {
    std::vector<ImageRow> rows;
    for (const char* image : {"examples/rotain.pgm", "tests/e2e/cases/search-uniform-image/rotain.pgm",
                              "tests/e2e/cases/search-dark-image/rotain.pgm", "examples/rotain.pgm"})
        rows.push_back(testing::row_of(testing::source_path(image), "0"));
    rows.push_back(testing::row_of("/no/such.pgm", "2"));
    const std::vector<bool> detailed = {true, false, true, false, true};
    const std::vector<Findings> parallel = recompute(rows, detailed, 3);
    ASSERT_EQ(parallel.size(), rows.size());
    testing::Rasters one;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        expect_same(parallel[i], one.measure(rows[i], detailed[i]));
    }
    EXPECT_FALSE(parallel[4].searched);  // its run stopped before the search: not read
}

TEST(Recompute, NeverOpensWhatIsNotARegularFile) {
    testing::Scratch scratch;
    const std::string fifo = scratch.write("placeholder", "") + ".fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    testing::Rasters rasters;
    // Opening a FIFO without a writer would wait for ever.
    const Findings f = rasters.measure(testing::row_of(fifo, "3"));
    EXPECT_FALSE(f.searched);
    EXPECT_EQ(f.why_not, "it is not a regular file now");
}

}  // namespace
}  // namespace anglerot::report

namespace anglerot::report {
namespace {

TEST(Recompute, GivesUpWhenAskedToStop) {
    const std::vector<ImageRow> rows(6, testing::row_of(testing::source_path("examples/rotain.pgm"), "0"));
    int asked = 0;
    EXPECT_THROW(recompute(rows, std::vector<bool>(rows.size(), false), 1, [&] { return ++asked == 2; }),
                 RecomputeStopped);
    EXPECT_EQ(asked, 2);  // after the second image, not after all six
    asked = 0;
    EXPECT_EQ(recompute(rows, std::vector<bool>(rows.size(), false), 2, [&] { return ++asked < 0; }).size(), rows.size());
}

}  // namespace
}  // namespace anglerot::report

namespace anglerot::report {
namespace {

// A row traced by the worker is not searched again: its trace is the search,
// and the image is read only for the pictures, which are those of a search
// made here.
TEST(Recompute, ATracedRowIsReadOnlyForItsPictures) {
    testing::Scratch scratch;
    std::ifstream example(testing::source_path("examples/rotain.pgm"), std::ios::binary);
    const std::string image =
        scratch.write("slit.pgm", std::string(std::istreambuf_iterator<char>(example), std::istreambuf_iterator<char>()));
    testing::Rasters rasters;
    const ImageRow plain = testing::row_of(image, "0");
    const Findings searched = rasters.measure(plain, true);
    ASSERT_TRUE(searched.searched);

    ImageRow traced = plain;
    traced.trace = searched.trace;
    traced.width = searched.width;
    traced.height = searched.height;
    expect_same(rasters.measure(traced, true), searched);

    // Pictures kept as bytes come back as they were drawn, without the image;
    // bytes that are not whole are not pictures.
    ImageRow kept = traced;
    kept.pictures_file = scratch.write("kept", picture_bytes(*searched.pictures));
    const std::string torn = picture_bytes(*searched.pictures);
    ImageRow cut = traced;
    cut.pictures_file = scratch.write("cut", torn.substr(0, torn.size() - 1));

    // Once the image is gone, the trace still stands; the pictures go.
    ASSERT_EQ(std::remove(image.c_str()), 0);
    expect_same(rasters.measure(kept, true), searched);
    EXPECT_FALSE(rasters.measure(cut, true).pictures.has_value());
    const Findings gone = rasters.measure(traced, true);
    EXPECT_TRUE(gone.searched);
    EXPECT_EQ(gone.trace.turns.size(), searched.trace.turns.size());
    EXPECT_FALSE(gone.pictures.has_value());
    // Replaced by an image of another size: its pictures would belong to
    // another search.
    std::string other = "P2\n20 30\n255\n";
    for (int i = 0; i < 20 * 30; ++i) other += "9\n";
    scratch.write("slit.pgm", other);
    EXPECT_FALSE(rasters.measure(traced, true).pictures.has_value());
}

}  // namespace
}  // namespace anglerot::report
