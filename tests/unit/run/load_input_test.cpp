// The loading sequence on whole files: what ends up in the raster and the
// sizes. Failing files are the end-to-end cases' business; the few here are
// about the size limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "run/load_input.hpp"
#include "image/read_image.hpp"
#include "image/raster.hpp"
#include "frame/failure.hpp"
#include "unit/output_capture.hpp"
#include "unit/stop_fixture.hpp"

namespace anglerot::image {
namespace {

// Each test gets a fresh temporary directory as its working directory, because the input is opened
// by the relative name rotain.pgm. load_shown() and read_shown() render a successful load through
// the same shown(), so one expected string can check both entry points.
class Loader : public testing::StopFixture {
protected:
    // The base set-up goes first: from then on a stop arrives as frame::Stopped and its text lands
    // in the descriptor that diagnostics() reads.
    void SetUp() override {
        StopFixture::SetUp();
        // mkdtemp() replaces the X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/anglerot-loader.XXXXXX";
        directory_ = mkdtemp(pattern);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(directory_);
    }
    void TearDown() override {
        // The old directory is restored before the removal. The working directory belongs to the
        // whole process, and a later test calling current_path() inside a deleted directory would
        // fail.
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(directory_);
        StopFixture::TearDown();
    }
    // Returns void because the ASSERT macros leave the enclosing function with a plain return.
    void write_input(std::string_view content) {
        // O_TRUNC matters because one test writes many cases to the same name: a shorter file
        // would otherwise keep the tail of the longer one before it.
        const int fd = ::open("rotain.pgm", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        ::close(fd);
    }
    // "W x H: p1 p2 ..." with the first pixels in reading order, or the exit
    // status and the diagnostics of a stop.
    std::string load_shown(std::string_view content, int shown_pixels = 6) {
        // Clears the diagnostics of the previous case, so the text returned after a stop belongs
        // to this content alone.
        start_again();
        write_input(content);
        Raster raster;
        ImageSize size;
        try {
            size = run::load_input(raster);
        } catch (const frame::Stopped& stop) {
            return "status " + std::to_string(stop.status) + ": " + diagnostics();
        }
        return shown(size, raster, shown_pixels);
    }
    // The same file through read_image(): "W x H: ..." or "N: error text".
    std::string read_shown(std::string_view content) {
        write_input(content);
        Raster raster;
        ImageRead read;
        // The call runs under capture so that output becomes visible: a single printed byte turns
        // the result into "printed ...", which matches no expected string.
        const std::string printed = testing::captured_output([&] { read = read_image("rotain.pgm", raster); });
        if (!printed.empty()) return "printed " + printed;
        // A failure reads as the statement number and the text, for example "48: End of file" when
        // the grey value is missing.
        if (!read.ok()) return std::to_string(read.failed_at) + ": " + read.error;
        return shown(read.size, raster, 6);
    }
    // Pixel coordinates start at 1 and x runs fastest. A zero or negative size never enters the
    // loops, so 3 by -2 gives "3 x -2:" with nothing after the colon.
    static std::string shown(ImageSize size, const Raster& raster, int shown_pixels) {
        std::string text = std::to_string(size.width) + " x " + std::to_string(size.height) + ":";
        // One budget is shared by both loops: a 100 x 100 image shows six pixels of its first row
        // and then stops, while 3 x 2 needs both rows to use it up.
        int left = shown_pixels;
        for (int y = 1; y <= size.height && left > 0; ++y)
            for (int x = 1; x <= size.width && left > 0; ++x, --left) text += " " + std::to_string(raster.at(x, y));
        return text;
    }

    std::filesystem::path directory_;
    std::filesystem::path previous_;
};

// Each read takes the items it needs and drops the rest of its last line. In "3 1 255" the sizes
// take 3 and 1, the 255 is lost, the 7 on the next line becomes the grey value, and the pixels
// follow. A null item leaves its target unchanged: "1,,3 2* 4 /" is 1, null, 3, two nulls, 4,
// hence 1 0 3 0 0 4.
TEST_F(Loader, HeaderLayoutsAndCommentLines) {
    struct Case {
        std::string_view what;
        std::string_view file;
        std::string_view shown;
    } cases[] = {
        {"one comment line", "P2\n# made by hand\n3 2\n255\n1 2 3\n4 5 6\n", "3 x 2: 1 2 3 4 5 6"},
        {"no comment line", "P2\n3 2\n255\n1 2 3\n4 5 6\n", "3 x 2: 1 2 3 4 5 6"},
        {"values after the magic are lost", "P2 9 9\n3 2\n255\n1 2 3 4 5 6\n", "3 x 2: 1 2 3 4 5 6"},
        {"indented comments, quoted and repeated #", "P2\n \t# a\n'#b'\n2*#c\n3 2\n255\n1 2 3 4 5 6\n",
         "3 x 2: 1 2 3 4 5 6"},
        {"text after the sizes is ignored", "P2\n3 2 # not a comment\n255\n1 2 3 4 5 6\n", "3 x 2: 1 2 3 4 5 6"},
        {"blank lines passed over", "P2\n# c\n\n  \n3 2\n\n255\n\n1 2 3\n\n4 5 6\n", "3 x 2: 1 2 3 4 5 6"},
        {"sizes on two lines", "P2\n3\n2\n255\n1 2 3 4 5 6\n", "3 x 2: 1 2 3 4 5 6"},
        {"grey value on the size line: pixels a line late", "P2\n3 1 255\n7\n1 2 3\n", "3 x 1: 1 2 3"},
        {"a repeat form fills both sizes", "P2\n2*100\n255\n10000*5\n", "100 x 100: 5 5 5 5 5 5"},
        {"CR LF line ends", "P2\r\n# c\r\n3 2\r\n255\r\n1 2 3\r\n4 5 6\r\n", "3 x 2: 1 2 3 4 5 6"},
        {"last line without line feed", "P2\n3 2\n255\n1 2 3\n4 5 6", "3 x 2: 1 2 3 4 5 6"},
        {"record 2 a null value: counted, skipped", "P2\n, 9\n3 2\n255\n1 2 3 4 5 6\n", "3 x 2: 1 2 3 4 5 6"},
        {"record 2 a zero repeat count: counted, skipped", "P2\n0*#\n3 2\n255\n1 2 3 4 5 6\n",
         "3 x 2: 1 2 3 4 5 6"},
        {"a null after a comment keeps the probe's #", "P2\n# c\n/\n3 2\n255\n1 2 3 4 5 6\n", "3 x 2: 1 2 3 4 5 6"},
        {"a quoted comment over two lines", "P2\n'#c\n3 2 'rest\n255\n1 2 3 4 5 6\n", "3 x 2: 1 2 3 4 5 6"},
        {"negative grey value, pixels beyond it", "P2\n3 2\n-1\n-7 0 70000\n2147483647 -2147483647 5\n",
         "3 x 2: -7 0 70000 2147483647 -2147483647 5"},
        {"nulls, repeated nulls and a slash leave zeros", "P2\n3 2\n255\n1,,3 2* 4 /\n", "3 x 2: 1 0 3 0 0 4"},
        {"zero width: the pixel line is consumed", "P2\n0 2\n255\nnot values\n", "0 x 2:"},
        {"negative height", "P2\n3 -2\n255\n\n", "3 x -2:"},
        // Record 2 would count as a comment whatever its null value; behind a
        // quoted comment over two lines the null size line is read.
        {"null sizes stay 0", "P2\n'#x\ny'\n, ,\n255\n\n", "0 x 0:"},
    };
    for (const Case& c : cases) {
        // Both entry points must give the same text. Each call rewrites the file and starts with a
        // new Raster, so no pixels carry over from the case before.
        EXPECT_EQ(load_shown(c.file), c.shown) << c.what;
        EXPECT_EQ(read_shown(c.file), c.shown) << c.what;
    }
}

// Another program loads images with the same rules, but a failure comes back
// to it as the statement and the text, with nothing printed and no stop.
TEST_F(Loader, ReadImageReturnsTheFailureInsteadOfStopping) {
    struct Case {
        std::string_view what;
        std::string_view file;
        std::string_view shown;
    } cases[] = {
        {"empty file", "", "35: End of file"},
        {"bad width", "P2\nx 2\n255\n1 2\n", "47: Bad integer for item 1 in list input"},
        {"too large", "P2\n2201 1\n255\n1\n", "47: Image of 2201 x 1 pixels exceeds the capacity of 2200 x 2200"},
        {"no grey value", "P2\n3 2\n", "48: End of file"},
        {"too few pixels", "P2\n3 2\n255\n1 2 3\n", "50: End of file"},
    };
    for (const Case& c : cases) EXPECT_EQ(read_shown(c.file), c.shown) << c.what;

    Raster raster;
    // The fresh directory holds no file of this name, so the failure comes from the opening
    // statement, 28, and carries the system's own error text.
    const ImageRead missing = read_image("no-such.pgm", raster);
    EXPECT_EQ(missing.failed_at, 28);
    EXPECT_EQ(missing.error, "No such file or directory");
}

TEST_F(Loader, FiftyCommentLinesAreTheMost) {
    std::string comments;
    for (int i = 0; i < 50; ++i) comments += "# comment\n";
    EXPECT_EQ(load_shown("P2\n" + comments + "2 1\n255\n8 9\n"), "2 x 1: 8 9");
    EXPECT_EQ(load_shown("P2\n" + comments + "# one more\n2 1\n255\n8 9\n"),
              std::string("status 2: At line 47 of file anglerot (Unit 27 \"rotain.pgm\")\n") + testing::trace_line +
                  "Run-time error: Bad integer for item 1 in list input\n");
}

// The comment scan reads from record 2 on whatever stands there: pixel lines
// that begin with "#" within the first 51 records count as well.
TEST_F(Loader, CommentLinesAmongThePixelsAreCounted) {
    EXPECT_EQ(load_shown("P2\n# c\n4 2\n255\n1 2 3 4\n# c\n5 6 7 8\n"),
              std::string("status 2: At line 48 of file anglerot (Unit 27 \"rotain.pgm\")\n") + testing::trace_line +
                  "Run-time error: Bad integer for item 1 in list input\n");
}

TEST_F(Loader, SizesAbove2200AreRefusedBeforeThePixels) {
    // Builds the whole stop text, since the refusals differ in their last line alone.
    auto refused = [](const char* text) {
        return std::string("status 2: At line 47 of file anglerot (Unit 27 \"rotain.pgm\")\n") + testing::trace_line +
               "Run-time error: " + text + "\n";
    };
    EXPECT_EQ(load_shown("P2\n2201 1\n255\n1\n"), refused("Image of 2201 x 1 pixels exceeds the capacity of 2200 x 2200"));
    EXPECT_EQ(load_shown("P2\n1 2201\n255\n1\n"), refused("Image of 1 x 2201 pixels exceeds the capacity of 2200 x 2200"));
    // Each size is held against the limit by itself: a negative width does not excuse a height of
    // 3000.
    EXPECT_EQ(load_shown("P2\n-5 3000\n255\n1\n"),
              refused("Image of -5 x 3000 pixels exceeds the capacity of 2200 x 2200"));
    // The limit itself is allowed. The repeat form supplies all 2200 pixels of the single column.
    EXPECT_EQ(load_shown("P2\n1 2200\n255\n2200*3\n"), "1 x 2200: 3 3 3 3 3 3");
}

}  // namespace
}  // namespace anglerot::image
