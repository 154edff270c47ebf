// The pixel statement read from bit masks, classified every way this
// processor can, against the general way (value by value): the same pixels,
// the same outcome with the same item number, and the next statement reading
// on from the same place. Every way of reading a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "image/byte_classes.hpp"
#include "image/freeform_reader.hpp"
#include "image/input_file.hpp"
#include "backend_name.hpp"
#include "image/raster.hpp"

namespace anglerot::image {
namespace {

constexpr int width = 40;
constexpr int height = 3;

class PixelScan : public ::testing::TestWithParam<InputFile::Backend> {
protected:
    PixelScan() {
        char pattern[] = "/tmp/anglerot-pixel-scan.XXXXXX";
        dir_ = mkdtemp(pattern);
        ways_.push_back(std::nullopt);
        for (Classifier way : {Classifier::plain, Classifier::sse2, Classifier::avx2})
            if (available(way)) ways_.push_back(way);
    }
    ~PixelScan() override { std::filesystem::remove_all(dir_); }

    // The pixels (width x height, untouched ones as "_"), the outcome and
    // the next integer statement, as text.
    std::string read(const std::string& name, std::optional<Classifier> way, std::size_t longest) {
        InputFile file;
        // Windows that hold one or two of the longer lines: the scan meets their ends.
        file.set_window_bytes(128);
        EXPECT_EQ(file.open(name.c_str(), GetParam()), 0);
        file.set_longest_record(longest);
        FreeformReader reader(file);
        reader.set_pixel_scan(way);
        for (int y = 1; y <= height + 1; ++y)
            for (int x = 1; x <= width + 1; ++x) raster_.at(x, y) = untouched;
        std::string shown;
        auto outcome = [&](Outcome o) { shown += o == Outcome::ok ? "ok" : error_text(o, reader.failure()); };
        outcome(reader.skip());
        shown += " ";
        outcome(reader.read_pixels(raster_, width, height));
        for (int y = 1; y <= height + 1; ++y)
            for (int x = 1; x <= width + 1; ++x)
                shown += raster_.at(x, y) == untouched ? " _" : " " + std::to_string(raster_.at(x, y));
        std::int32_t next = untouched;
        std::int32_t* targets[] = {&next};
        shown += " | ";
        outcome(reader.read_integers(targets));
        shown += " " + std::to_string(next);
        return shown;
    }

    void check_all_ways(const std::string& text, std::size_t longest = longest_record) {
        const std::string name = dir_ + "/input" + std::to_string(files_++);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fd);
        const std::string general = read(name, std::nullopt, longest);
        for (std::size_t w = 1; w < ways_.size(); ++w)
            ASSERT_EQ(read(name, ways_[w], longest), general)
                << "way " << int(*ways_[w]) << ", longest " << longest << ", text:\n"
                << text;
    }

    static constexpr std::int32_t untouched = -99;
    std::string dir_;
    int files_ = 0;
    std::vector<std::optional<Classifier>> ways_;
    Raster raster_;
};

const char* const values[] = {"0",     "7",         "-5",       "+12",       "65535",      "-65535", "1234567",
                              "-0",    "12345678",  "-12345678", "00000001", "123456789", "255",    "-1"};

// Values in the layouts that images are written in, with something else
// put in after `after` values.
std::string layout(int kind, int after, const std::string& inserted) {
    std::string text = "skipped\n";
    std::size_t line_start = 0;
    for (int i = 0; i < width * height + 8; ++i) {
        if (i == after) text += inserted;
        const std::string v = values[(i * 5 + kind) % (sizeof values / sizeof *values)];
        switch (kind) {
            case 0: text += v + " "; break;
            case 1: text += v + "\n"; break;
            case 2: text += v + "\r\n"; break;
            case 3: text += v + "\t"; break;
            case 4: text += " \t" + v + "  "; break;
            default:  // lines of at most 70 columns
                if (text.size() - line_start + v.size() + 1 > 70) {
                    text += "\n";
                    line_start = text.size();
                }
                text += v + " ";
        }
    }
    return text + "\n4 5 6\n";
}

TEST_P(PixelScan, CleanLayoutsMatchTheGeneralWay) {
    for (int kind = 0; kind < 6; ++kind) check_all_ways(layout(kind, -1, ""));
}

// Whatever the scan leaves to the general way, met at many places around
// the blocks it reads: separators, repeat counts, malformed values, long
// values, ends of records, quotes.
TEST_P(PixelScan, EverythingElseMatchesTheGeneralWay) {
    const char* const inserted[] = {
        ",",    " , ",  ",,",    "/",     "3*4 ",   "2* ",       "0*1 ",       "5-3 ",    "+-5 ",  "- 5 ",
        "-",    "12a ", "1e3 ",  "12.5 ", "#x ",    "'7' ",      "2147483647 ", "-2147483647 ",
        "2147483648 ", "-2147483648 ", "9999999999 ", "000000000000042 ", "\n\n", "\r", "\x01 ", "\xff ",
    };
    for (int kind = 0; kind < 6; ++kind)
        for (const char* what : inserted)
            for (int after = 1; after < 48; after += 2) check_all_ways(layout(kind, after, what));
}

// Lines longer than the limit stop the statement where the general way stops
// it; with a file mapped, that is found while the values are scanned.
TEST_P(PixelScan, LinesTooLongMatchTheGeneralWay) {
    for (int kind = 0; kind < 6; ++kind)
        for (std::size_t longest : {std::size_t{8}, std::size_t{16}, std::size_t{71}, std::size_t{200}})
            check_all_ways(layout(kind, 60, std::string(100, ' ')), longest);
}

INSTANTIATE_TEST_SUITE_P(Backends, PixelScan,
                         ::testing::Values(InputFile::Backend::automatic, InputFile::Backend::stream,
                                           InputFile::Backend::windows),
                         [](const auto& info) { return backend_name(info.param); });

}  // namespace
}  // namespace anglerot::image
