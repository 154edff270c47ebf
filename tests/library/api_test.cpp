// The C++ API as an outside program sees it: views, the caller's
// floating-point environment, threads.
#include <anglerot/anglerot.hpp>

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// The picture is read once, on first use. Initialisation of a function's static is thread-safe in
// C++, so the threads test may call this from several threads at once.
const anglerot::Image& example() {
    static const anglerot::Image image = anglerot::read_pgm(ANGLEROT_SOURCE_DIR "/examples/rotain.pgm").image;
    return image;
}

// Flattens a measurement into one tuple, so that a single EXPECT_EQ compares the whole of it. The
// floats are compared exactly, with no tolerance. The trust figures are left out here; with_trust
// below adds them.
auto fields(const anglerot::Measurement& m) {
    std::vector<std::tuple<float, float, std::int32_t, int, std::int32_t>> turns;
    for (const auto& t : m.turns) turns.emplace_back(t.radians, t.degrees, t.peak, static_cast<int>(t.kind), t.trial);
    return std::make_tuple(static_cast<int>(m.status), m.diagnostic, m.angle_text, m.rota_in, m.trials,
                           m.brightest_column, m.chosen_trial, turns);
}

// The image copied into rows `stride` values apart, the gaps filled with
// values that would change the result if they were read.
std::vector<std::int32_t> spread(const anglerot::Image& image, int stride) {
    // The stride must be at least the image's width, or rows would overlap and the last one would
    // run past the end of the vector. The gap value, 1 << 20, is 1048576, far above the pixels the
    // narrow image test uses.
    std::vector<std::int32_t> out(static_cast<std::size_t>(stride) * image.height, 1 << 20);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) out[y * stride + x] = image.pixels[y * image.width + x];
    return out;
}

// fnstcw stores the whole x87 control word, which holds the precision bits as well as the rounding
// mode; fegetround reports only the rounding.
std::uint16_t x87_control() {
    std::uint16_t word;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

TEST(Api, ExampleGivesTheProgramsResult) {
    ASSERT_EQ(example().width, 40);
    const anglerot::Measurement m = anglerot::measure(example());
    EXPECT_EQ(m.status, anglerot::Status::ok);
    // The leading blank and the line feed belong to the expected text, so the comparison covers
    // the layout as well as the number.
    EXPECT_EQ(m.rota_in, " -1.5040143\n");
    EXPECT_EQ(m.brightest_column, 30);
    EXPECT_EQ(m.diagnostic, "");
}

TEST(Api, RowsApartGiveTheSameAsRowsTogether) {
    const auto reference = fields(anglerot::measure(example()));
    // With rows of 40 values, stride 40 leaves no gap, 41 leaves one filler value a row and 2200
    // leaves 2160.
    for (int stride : {40, 41, 64, 2200}) {
        const std::vector<std::int32_t> pixels = spread(example(), stride);
        EXPECT_EQ(fields(anglerot::measure(anglerot::ImageView{pixels.data(), 40, 640, stride})), reference) << stride;
    }
}

TEST(Api, NarrowImageStripSeesZerosPastItsLastColumn) {
    // Column 12 is the only bright one; its strip runs to column 15, past the
    // image, where the program holds zeros.
    anglerot::Image narrow{12, 200, std::vector<std::int32_t>(12 * 200, 3)};
    // Index 11 is column 12 counted from one. Its values run from 900 to 906 by row against a
    // background of 3.
    for (int y = 0; y < 200; ++y) narrow.pixels[y * 12 + 11] = 900 + (y % 7);
    const auto reference = fields(anglerot::measure(narrow));
    // Stride 20 puts eight filler values after column 12, so a strip that read columns 13 to 15
    // from memory would meet 1048576 there. In the packed image the same read would meet the next
    // row's 3s. Only taking those columns as zeros gives both the same result.
    const std::vector<std::int32_t> pixels = spread(narrow, 20);
    EXPECT_EQ(fields(anglerot::measure(anglerot::ImageView{pixels.data(), 12, 200, 20})), reference);
}

TEST(Api, ViewsTheProgramCouldNeverHoldAreRefused) {
    const std::int32_t pixel = 1;
    // Each view breaks one rule: too wide, too high, negative width, negative height, no pixels
    // for a 5 x 5 image, and a stride of 4 under a width of 5. Only one pixel stands behind the
    // pointers, so the refusal has to come before the pixels are read.
    const anglerot::ImageView bad[] = {
        {&pixel, 2201, 1, 0}, {&pixel, 1, 2201, 0}, {&pixel, -1, 1, 0},
        {&pixel, 1, -1, 0},   {nullptr, 5, 5, 0},   {&pixel, 5, 5, 4},
    };
    for (const anglerot::ImageView& view : bad) {
        EXPECT_THROW(anglerot::measure(view), std::invalid_argument) << view.width << " x " << view.height;
    }
    // An empty image is no mistake: the program reads such files too.
    for (const anglerot::ImageView& empty : {anglerot::ImageView{nullptr, 0, 0, 0}, anglerot::ImageView{nullptr, 0, 50, 0},
                                             anglerot::ImageView{nullptr, 50, 0, 0}}) {
        // A null pointer is accepted here because a view with no width or no height has no pixel
        // to read.
        EXPECT_EQ(anglerot::measure(empty).status, anglerot::Status::unmeasurable) << empty.width << " x " << empty.height;
    }
}

TEST(Api, CallersFloatingPointEnvironmentIsLeftAsItWas) {
    // The reference is measured before the loop changes the rounding mode or the precision.
    const auto reference = fields(anglerot::measure(example()));
    const std::uint16_t control = x87_control();
    for (int rounding : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        ASSERT_EQ(std::fesetround(rounding), 0);
        // Double precision on the x87 as well, as some runtimes leave it.
        const std::uint16_t caller = static_cast<std::uint16_t>((x87_control() & ~0x0300) | 0x0200);
        // Only the two precision bits, mask 0x0300, differ from what fesetround left. From the
        // usual x87 word 0x037F, upward rounding gives 0x0B7F, and the word loaded here is then
        // 0x0A7F.
        asm volatile("fldcw %0" : : "m"(caller));
        const auto m = fields(anglerot::measure(example()));
        EXPECT_EQ(std::fegetround(), rounding);
        EXPECT_EQ(x87_control(), caller);
        // The environment is put back before the results are compared, and the checks above are
        // EXPECTs, so a failure does not skip this. fldcw restores the x87 word alone; fesetround
        // also resets the rounding of the SSE unit.
        asm volatile("fldcw %0" : : "m"(control));
        std::fesetround(FE_TONEAREST);
        EXPECT_EQ(m, reference) << rounding;
    }
}

TEST(Api, ThreadsMeasureAtOnceAsOneThreadDoes) {
    const auto reference = fields(anglerot::measure(example()));
    anglerot::Image dark{20, 40, std::vector<std::int32_t>(800, 0)};
    const auto dark_reference = fields(anglerot::measure(dark));
    // Sized before the threads start, so each thread writes only its own element and the vector
    // never reallocates under them.
    std::vector<decltype(fields(anglerot::measure(example())))> results(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i) {
        // Odd threads measure the dark image and even ones the example, so state shared between
        // calls could show as one image's result in the other's place. The index is captured by
        // value because the loop goes on changing it.
        threads.emplace_back([&, i] { results[i] = fields(anglerot::measure(i % 2 ? dark : example())); });
    }
    // The results may be read only after the joins, which order each thread's write before the
    // comparison.
    for (std::thread& t : threads) t.join();
    for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], i % 2 ? dark_reference : reference) << i;
}

TEST(Api, ReadFailuresComeBackWithTheProgramsText) {
    const anglerot::ReadResult missing = anglerot::read_pgm("/nonexistent/rotain.pgm");
    EXPECT_EQ(missing.status, anglerot::Status::runtime_error);
    EXPECT_EQ(missing.diagnostic,
              "At line 28 of file anglerot\n"
              "Traceback: not available; run the program under a debugger for a call trace\n"
              "Run-time error: No such file or directory\n");
    EXPECT_TRUE(missing.image.pixels.empty());
    EXPECT_STREQ(anglerot::version(), ANGLEROT_EXPECTED_VERSION);
}

}  // namespace

namespace {

// Adds the trust figures to fields, for the tests that compare measuring a file with measuring its
// pixels or with measuring a list of files.
auto with_trust(const anglerot::Measurement& m) {
    return std::make_tuple(fields(m), m.trust.range_low, m.trust.range_high, m.trust.fit_angle, m.trust.fit_error,
                           m.trust.warnings);
}

}  // namespace

TEST(Api, FilesMeasureAsTheirPixelsDo) {
    const std::string example_path = ANGLEROT_SOURCE_DIR "/examples/rotain.pgm";
    const std::string dark = ANGLEROT_SOURCE_DIR "/tests/e2e/cases/search-dark-image/rotain.pgm";
    const auto reference = with_trust(anglerot::measure(example()));
    EXPECT_EQ(with_trust(anglerot::measure_file(example_path)), reference);
    const anglerot::Measurement missing = anglerot::measure_file("/nonexistent/rotain.pgm");
    EXPECT_EQ(missing.status, anglerot::Status::runtime_error);
    EXPECT_EQ(missing.diagnostic, anglerot::read_pgm("/nonexistent/rotain.pgm").diagnostic);
    EXPECT_EQ(anglerot::measure_file(dark).status, anglerot::Status::unmeasurable);
    // Failures among results, a workspace going from one to the next, and
    // more threads than files: in order all the same.
    const std::vector<std::string> paths{example_path, dark, "/nonexistent/rotain.pgm", example_path};
    // Four paths on one, two and seven threads. Each result must equal that of measuring its path
    // alone, at the same index, so the missing file has to fill its own place with a failure and
    // not shift or stop the others.
    for (int threads : {1, 2, 7}) {
        const std::vector<anglerot::Measurement> found = anglerot::measure_files(paths, threads);
        ASSERT_EQ(found.size(), paths.size());
        for (std::size_t i = 0; i < paths.size(); ++i)
            EXPECT_EQ(with_trust(found[i]), with_trust(anglerot::measure_file(paths[i]))) << threads << " " << i;
    }
    EXPECT_TRUE(anglerot::measure_files({}, 2).empty());
}

TEST(Api, MeasureFileLeavesTheCallersFloatingPointEnvironment) {
    ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
    anglerot::Workspace workspace;
    const anglerot::Measurement m = anglerot::measure_file(ANGLEROT_SOURCE_DIR "/examples/rotain.pgm", workspace);
    // The mode is read before it is reset, since the reset would hide a change. The text must
    // match the usual one although the caller was rounding upward.
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(m.rota_in, " -1.5040143\n");
}
