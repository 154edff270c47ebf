// The free-form reader on its own: every case runs through both ways of
// reading a file (mapped, and read() a record at a time).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "image/freeform_reader.hpp"
#include "image/input_file.hpp"
#include "backend_name.hpp"
#include "image/raster.hpp"

namespace anglerot::image {
namespace {

constexpr std::int32_t untouched = -99;

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/anglerot-reader.XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string file(std::string_view name, std::string_view content) const {
        const std::string full = path_ + "/" + std::string(name);
        const int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        ::close(fd);
        return full;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string outcome_text(Outcome outcome, const FreeformReader& reader) {
    return outcome == Outcome::ok ? "" : error_text(outcome, reader.failure());
}

// Runs statements written as words: "i3" reads three integers, "t2" two texts,
// "s" skips, "w" rewinds. Each statement shows as its values (a target left
// alone shows as "_", a text in quotes with its padding) or its error text,
// and the statements are joined by " | ".
std::string transcript(FreeformReader& reader, std::string_view script) {
    std::string shown;
    std::size_t at = 0;
    while (at < script.size()) {
        std::size_t next = script.find(' ', at);
        if (next == std::string_view::npos) next = script.size();
        const std::string_view word = script.substr(at, next - at);
        at = next + 1;
        if (!shown.empty()) shown += " | ";
        const int count = word.size() > 1 ? std::stoi(std::string(word.substr(1))) : 0;
        std::string values;
        Outcome outcome = Outcome::ok;
        if (word[0] == 's') {
            outcome = reader.skip();
            values = "skip";
        } else if (word[0] == 'w') {
            values = reader.rewind() == 0 ? "rewound" : "rewind failed";
        } else if (word[0] == 'i') {
            std::vector<std::int32_t> ints(static_cast<std::size_t>(count), untouched);
            std::vector<std::int32_t*> targets;
            for (auto& v : ints) targets.push_back(&v);
            outcome = reader.read_integers(targets);
            for (auto v : ints) values += (values.empty() ? "" : " ") + (v == untouched ? "_" : std::to_string(v));
        } else {
            Text unset;
            unset.fill('?');
            std::vector<Text> texts(static_cast<std::size_t>(count), unset);
            std::vector<Text*> targets;
            for (auto& t : texts) targets.push_back(&t);
            outcome = reader.read_texts(targets);
            for (const Text& t : texts) {
                values += values.empty() ? "" : " ";
                values += t == unset ? "_" : "'" + std::string(t.begin(), t.end()) + "'";
            }
        }
        shown += outcome == Outcome::ok ? values : outcome_text(outcome, reader);
    }
    return shown;
}

struct ScriptCase {
    std::string_view input;
    std::string_view script;
    std::string_view shown;
};

class Reader : public ::testing::TestWithParam<InputFile::Backend> {
protected:
    // Opens `content` as a file, the way of reading under test.
    FreeformReader& open(std::string_view content) {
        reader_.reset();
        file_ = std::make_unique<InputFile>();
        // Windows of a few bytes: every record crosses one, and many grow it.
        file_->set_window_bytes(5);
        EXPECT_EQ(file_->open(dir_.file("input", content).c_str(), GetParam()), 0);
        reader_ = std::make_unique<FreeformReader>(*file_);
        return *reader_;
    }
    void check_all(std::initializer_list<ScriptCase> cases) {
        for (const ScriptCase& c : cases) {
            EXPECT_EQ(transcript(open(c.input), c.script), c.shown)
                << "input \"" << c.input << "\", statements " << c.script;
        }
    }

    TempDir dir_;
    std::unique_ptr<InputFile> file_;
    std::unique_ptr<FreeformReader> reader_;
};

TEST_P(Reader, IntegerValuesAndTheirSeparators) {
    check_all({
        {"4 2\n", "i2", "4 2"},
        {"4\n2\n", "i2", "4 2"},
        {"\n \t\n  4\r\n\n2", "i2", "4 2"},  // blank records passed over, last line without LF
        {"4\r2\r", "i2", "4 2"},              // a lone CR is a blank
        {"4,2", "i2", "4 2"},
        {"4 , 2", "i2", "4 2"},
        {"4,\n2", "i2", "4 2"},  // a comma at the end of a line makes no null
        {"4,,6", "i3", "4 _ 6"},
        {"4, ,6", "i3", "4 _ 6"},
        {",5", "i2", "_ 5"},
        {"  ,,5", "i3", "_ _ 5"},
        {"/ 5", "i2", "_ _"},
        {"4/ 5", "i2", "4 _"},
        {"4 / 5", "i3", "4 _ _"},
        {"4,/5", "i2", "4 _"},
        {"0 -0 +7 007 -12", "i5", "0 0 7 7 -12"},
        {"2147483647 -2147483647", "i2", "2147483647 -2147483647"},
        {"1 2 3 4", "i2", "1 2"},
    });
}

TEST_P(Reader, RepeatForms) {
    check_all({
        {"2*100", "i2", "100 100"},
        {"3*7 8", "i4", "7 7 7 8"},
        {"3*-7", "i3", "-7 -7 -7"},
        {"1*5 6", "i2", "5 6"},
        {"2* 5", "i3", "_ _ 5"},
        {"2*,5", "i3", "_ _ 5"},
        {"1 2*", "i3", "1 _ _"},  // the null form also at the end of the file
        {"2*/ 5", "i3", "_ _ _"},
        {"5*9\n8", "i2 i1", "9 9 | 8"},  // copies left over are dropped
        {"200000000*3", "i2", "3 3"},
        {"0200000000*3", "i1", "3"},
        {"0*5", "i1", "Zero repeat count in item 1 of list input"},
        {"1 000*5", "i2", "Zero repeat count in item 2 of list input"},
        {"1 2 200000001*3", "i3", "Repeat count overflow in item 3 of list input"},
        {"99999999999*3", "i1", "Repeat count overflow in item 1 of list input"},
        {"-3*7", "i1", "Bad integer for item 1 in list input"},
        {"+3*7", "i1", "Bad integer for item 1 in list input"},
        {"3*3*7", "i1", "Bad integer for item 1 in list input"},
        {"2*x", "i2", "Bad integer for item 1 in list input"},
        {"2*'#' /", "t3", "'#              ' '#              ' _"},
        {"2*'#'", "t3", "End of file"},
        {"2*#x", "t2", "'#x             ' '#x             '"},
        {"2* x", "t3", "_ _ 'x              '"},
        {"0*#", "t1", "Zero repeat count in item 1 of list input"},
    });
}

TEST_P(Reader, MalformedIntegers) {
    const char* bad1 = "Bad integer for item 1 in list input";
    check_all({
        {"12.5", "i1", bad1},
        {"1e3", "i1", bad1},
        {"- 5", "i1", bad1},
        {"+", "i1", bad1},
        {"#", "i1", bad1},
        {"4x2", "i2", bad1},
        {"'4'", "i1", bad1},
        {"4;", "i1", bad1},
        {"1 2 3 4 5 6 7 8 9 x", "i10", "Bad integer for item 10 in list input"},
        {std::string_view("\0 5", 3), "i2", bad1},  // byte 0 is an ordinary character
        {"5 \xff", "i2", "Bad integer for item 2 in list input"},
        {"7\xff", "i1", bad1},
        {"2147483648", "i1", "Integer overflow while reading item 1"},
        {"1 -2147483648", "i2", "Integer overflow while reading item 2"},
        {"00000000002147483647", "i1", "2147483647"},
        {"99999999999x", "i1", "Integer overflow while reading item 1"},
    });
}

TEST_P(Reader, TextValues) {
    check_all({
        {"#abc def", "t1", "'#abc           '"},
        {"  \t#", "t1", "'#              '"},
        {"'#a b,c/d'", "t1", "'#a b,c/d       '"},
        {"\"it\"\"s\" x", "t1", "'it\"s           '"},
        {"'a\"b'", "t1", "'a\"b            '"},
        {"''", "t1", "'               '"},
        {"'#x'y", "t1", "'#x             '"},
        {"x'y\"z", "t1", "'x'y\"z          '"},
        {"abc,def/g", "t3", "'abc            ' 'def            ' _"},
        {"abcdefghijklmnopqrstu", "t1", "'abcdefghijklmno'"},
        {"12ab", "t1", "'12ab           '"},
        {"'ab\ncd'", "t1", "'abcd           '"},
        {"'ab\r\ncd'", "t1", "'abcd           '"},
        {"'a\rb'", "t1", "'a\rb            '"},
        {"'unended", "t1", "End of file"},
        {"'unended\n", "t1", "End of file"},
        {",x", "t1", "_"},
        {"/x", "t1", "_"},
        {"\xff#", "t1", "'\xff#             '"},
    });
}

TEST_P(Reader, EveryStatementStartsAtTheNextRecord) {
    check_all({
        {"1 2 3\n4 5\n6\n", "i1 i1 i1 i1", "1 | 4 | 6 | End of file"},
        {"1 / 2\n3", "i2 i1", "1 _ | 3"},
        {"1\n\n\n2 3\n4", "i2 i1", "1 2 | 4"},
        {"'#a\nb' c\nd\n", "t1 t1", "'#ab            ' | 'd              '"},
        {"a\nb\nc\n", "s t1 s t1", "skip | 'b              ' | skip | End of file"},
        {"a\nb", "s s", "skip | End of file"},  // a last line without LF ends a skip
        {"a\nb", "s t1", "skip | 'b              '"},
        {"", "s", "End of file"},
        {"", "t1", "End of file"},
        {"\n", "s s", "skip | End of file"},
        {"\n\n", "i1", "End of file"},
        {"4", "i2", "End of file"},
        {"4,", "i2", "End of file"},
        {"4\n \n", "i2", "End of file"},
        {"1\n2\n", "i1 i1 w s i1", "1 | 2 | rewound | skip | 2"},
        {"1 2", "i1 i1 w i1", "1 | End of file | rewound | 1"},
    });
}

TEST_P(Reader, MissingFileIsRefusedAtTheOpen) {
    InputFile file;
    EXPECT_EQ(file.open((dir_.path() + "/absent").c_str(), GetParam()), ENOENT);
}

// Pixels written every way the rules allow come out as the same raster.
TEST_P(Reader, PixelLayoutsAllGiveTheSameRaster) {
    constexpr int width = 37;
    constexpr int height = 5;
    auto pixel = [](int x, int y) -> std::int32_t {
        const std::int32_t values[] = {0, 7, 65535, 12345678, 123456789, 2147483647, -2147483647, -5, 100};
        const std::int32_t v = values[(x * 3 + y * 5) % 9];
        return v >= 0 && v <= 65535 ? v + x * y : v;
    };
    auto zero_padded = [](std::int32_t v) { return v < 0 ? "-00" + std::to_string(-v) : "00" + std::to_string(v); };
    std::vector<std::string> layouts;
    for (const char* separator : {" ", "\t", " ,", ",", "   ", "\n", "\r\n", " \n\n", ", \n"}) {
        std::string text;
        for (int y = 1; y <= height; ++y)
            for (int x = 1; x <= width; ++x) text += std::to_string(pixel(x, y)) + separator;
        layouts.push_back(text);
    }
    {
        std::string rows;  // one row per line, leading zeros, last line without LF
        for (int y = 1; y <= height; ++y) {
            for (int x = 1; x <= width; ++x) rows += (x > 1 ? " " : "") + zero_padded(pixel(x, y));
            if (y < height) rows += "\n";
        }
        layouts.push_back(rows);
    }
    {
        std::string wrapped;  // lines of 7 values that do not follow the rows, with trailing junk lines
        for (int i = 0; i < width * height; ++i)
            wrapped += std::to_string(pixel(i % width + 1, i / width + 1)) + (i % 7 == 6 ? "\n" : " ");
        layouts.push_back(wrapped + " 1 2 junk\nmore junk\n");
    }
    for (const std::string& text : layouts) {
        FreeformReader& reader = open("skipped header\n" + text);
        Raster raster;
        ASSERT_EQ(reader.skip(), Outcome::ok);
        ASSERT_EQ(reader.read_pixels(raster, width, height), Outcome::ok) << text;
        for (int y = 1; y <= height; ++y)
            for (int x = 1; x <= width; ++x)
                ASSERT_EQ(raster.at(x, y), pixel(x, y)) << "(" << x << ", " << y << ") in\n" << text;
        EXPECT_EQ(raster.at(width + 1, 1), 0);
        EXPECT_EQ(raster.at(1, height + 1), 0);
    }
}

// Shows the first rows of a small raster as text: "1 2 3 / 4 5 6".
std::string rows_of(const Raster& raster, int width, int height) {
    std::string shown;
    for (int y = 1; y <= height; ++y) {
        if (y > 1) shown += " / ";
        for (int x = 1; x <= width; ++x) shown += (x > 1 ? " " : "") + std::to_string(raster.at(x, y));
    }
    return shown;
}

// Long enough for the reader to look far ahead while it reads what stands before it.
const std::string never_read = "never read: " + std::string(100, '7') + " 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n";

TEST_P(Reader, PixelStatementEdges) {
    struct Case {
        std::string_view input;
        int width;
        int height;
        std::string_view outcome;
        std::string_view pixels;  // 3 x 2 shown, whatever the size read
    } cases[] = {
        {"1 2 3\n4 5 6\n", 3, 2, "", "1 2 3 / 4 5 6"},
        {"1 2 3 4 5 6 7 8", 3, 2, "", "1 2 3 / 4 5 6"},
        {"1 2 3\n4 5", 3, 2, "End of file", "1 2 3 / 4 5 9"},
        {"1 2 3 4 x 6", 3, 2, "Bad integer for item 5 in list input", "1 2 3 / 4 9 9"},
        {"1 2 3 4 5 2147483648", 3, 2, "Integer overflow while reading item 6", "1 2 3 / 4 5 9"},
        {"1 2 3*7 6", 3, 2, "", "1 2 7 / 7 7 6"},
        {"1 2* 3 4 5", 3, 2, "", "1 9 9 / 3 4 5"},
        {"1 2 3 4 0*5", 3, 2, "Zero repeat count in item 5 of list input", "1 2 3 / 4 9 9"},
        {"1 2 200000000*8", 3, 2, "", "1 2 8 / 8 8 8"},
        {"1 200000001*8", 3, 2, "Repeat count overflow in item 2 of list input", "1 9 9 / 9 9 9"},
        {"1 2 / 4 5 6", 3, 2, "", "1 2 9 / 9 9 9"},
        {"1 2/4 5 6", 3, 2, "", "1 2 9 / 9 9 9"},
        {"1,,3 , 4,5,6", 3, 2, "", "1 9 3 / 4 5 6"},
        {"-1 +2 -0\n12345678 123456789 -2147483647", 3, 2, "", "-1 2 0 / 12345678 123456789 -2147483647"},
        {"1 2\n", 0, 2, "", "9 9 9 / 9 9 9"},
        {"", -1, 5, "End of file", "9 9 9 / 9 9 9"},
        {"1 2", 3, 0, "End of file", "9 9 9 / 9 9 9"},  // a skip: a last line without LF is the end
    };
    for (const Case& c : cases) {
        // Again with a line behind that is never read, so that the reader
        // can look ahead (where the end of the file is not part of the case).
        std::vector<std::string> inputs = {std::string(c.input)};
        if (c.outcome != "End of file") inputs.push_back(std::string(c.input) + "\n" + never_read);
        for (const std::string& input : inputs) {
            FreeformReader& reader = open(input);
            Raster raster;
            for (int y = 1; y <= 2; ++y)
                for (int x = 1; x <= 3; ++x) raster.at(x, y) = 9;
            EXPECT_EQ(outcome_text(reader.read_pixels(raster, c.width, c.height), reader), c.outcome) << input;
            EXPECT_EQ(rows_of(raster, 3, 2), c.pixels) << input;
        }
    }
}

// A raster that still holds an earlier image: nulls and a slash write zeros
// over what they pass, in the row they stop in and in the rows after it, and
// nothing outside the image's pixels.
TEST_P(Reader, PassedPixelsZeroedOverAnEarlierImage) {
    struct Case {
        std::string_view input;
        std::string_view pixels;  // 3 x 3 shown of a 2 x 2 image
    } cases[] = {
        {"1 2 3 4 5 6", "1 2 9 / 3 4 9 / 9 9 9"},
        {"1,,3 , 4,5,6", "1 0 9 / 3 4 9 / 9 9 9"},
        {"1 2* 3 4 5", "1 0 9 / 0 3 9 / 9 9 9"},
        {"1 2 / 4 5 6", "1 2 9 / 0 0 9 / 9 9 9"},
        {"1 /", "1 0 9 / 0 0 9 / 9 9 9"},
        {"/", "0 0 9 / 0 0 9 / 9 9 9"},
    };
    for (const Case& c : cases) {
        FreeformReader& reader = open(std::string(c.input) + "\n" + never_read);
        Raster raster;
        for (int y = 1; y <= 3; ++y)
            for (int x = 1; x <= 3; ++x) raster.at(x, y) = 9;
        ASSERT_EQ(reader.read_pixels(raster, 2, 2, PassedPixels::zeroed), Outcome::ok) << c.input;
        EXPECT_EQ(rows_of(raster, 3, 3), c.pixels) << c.input;
    }
}

TEST_P(Reader, PixelStatementWithNoPixelsConsumesOneRecord) {
    FreeformReader& reader = open("1 2\n3 4\n");
    Raster raster;
    ASSERT_EQ(reader.read_pixels(raster, 0, 7), Outcome::ok);
    EXPECT_EQ(transcript(reader, "i1"), "3");
}

// Values of every length at every offset from where the reader starts
// looking at many bytes at once, long runs of spaces, and values near the
// end of a record or of the file, where it cannot look ahead.
TEST_P(Reader, PixelValuesAtEveryOffset) {
    for (int pad = 0; pad <= 72; ++pad) {
        std::string text = "1" + std::string(static_cast<std::size_t>(pad), ' ');
        std::vector<std::int32_t> expected = {1};
        for (int i = 0; i < 60; ++i) {
            const std::int32_t v = static_cast<std::int32_t>((static_cast<std::int64_t>(i + pad) * 2654435761) % 100000000);
            expected.push_back(v);
            text += " " + std::to_string(v);
            if (i == 20) text += std::string(70, ' ');
            if (i == 40) text += "\n";
        }
        const int width = static_cast<int>(expected.size());
        for (const std::string& input : {text, text + "\n", text + " 5 6 7 8 9 10 11 12 13 14 15 16\n" + never_read}) {
            FreeformReader& reader = open(input);
            Raster raster;
            ASSERT_EQ(reader.read_pixels(raster, width, 1), Outcome::ok) << input;
            for (int x = 1; x <= width; ++x)
                ASSERT_EQ(raster.at(x, 1), expected[static_cast<std::size_t>(x - 1)]) << "pixel " << x << " in\n" << input;
            EXPECT_EQ(raster.at(width + 1, 1), 0);
            EXPECT_EQ(raster.at(1, 2), 0);
        }
    }
}

// With a limit of 10 bytes a line, line feed included. A line too long fails
// the statement that reads it, and the next statement starts after it.
TEST_P(Reader, LinesLongerThanTheLimit) {
    const char* too_long = "Reading more data than the record size (RECL)";
    struct Case {
        std::string_view input;
        std::string_view script;
        std::string shown;
    } cases[] = {
        {"123456789\n5\n", "s i1", "skip | 5"},
        {"1234567890\n5\n", "s i1", std::string(too_long) + " | 5"},
        {"1234567890", "t1", "'1234567890     '"},  // a last line has no line feed to count
        {"12345678901", "t1", too_long},
        {"1\n\n1234567890123\n7 8\n", "i2 i1", std::string(too_long) + " | 7"},
        {"'#a\n1234567890123\n7", "t1 i1", std::string(too_long) + " | 7"},
        {"1\n1234567890123", "i1 s s", "1 | " + std::string(too_long) + " | End of file"},
    };
    for (const Case& c : cases) {
        FreeformReader& reader = open(c.input);
        file_->set_longest_record(10);
        EXPECT_EQ(transcript(reader, c.script), c.shown) << c.input;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, Reader,
                         ::testing::Values(InputFile::Backend::automatic, InputFile::Backend::stream,
                                           InputFile::Backend::windows),
                         [](const auto& info) { return backend_name(info.param); });

// Memory handed to the reader as a mapped file: untouched pages of an
// anonymous mapping cost nothing, so lines of a billion bytes are cheap here.
class LongLines : public ::testing::Test {
protected:
    static constexpr std::size_t size = longest_record + 3;
    void SetUp() override {
        memory_ = static_cast<char*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(memory_, MAP_FAILED);
        madvise(memory_, size, MADV_HUGEPAGE);  // fewer faults while it is searched
    }
    void TearDown() override { munmap(memory_, size); }
    // The first line is zero bytes up to a line feed at `line_feed` (none if
    // past the end), then "7" and a line feed.
    std::string read(std::size_t line_feed, std::size_t length, std::string_view script) {
        const bool placed = line_feed + 2 < size;
        if (placed) std::memcpy(memory_ + line_feed, "\n7\n", 3);
        InputFile file;
        file.open_memory(memory_, length);
        FreeformReader reader(file);
        std::string shown = transcript(reader, script);
        if (placed) std::memset(memory_ + line_feed, 0, 3);
        return shown;
    }
    char* memory_ = nullptr;
};

TEST_F(LongLines, ALineOfABillionBytesWithItsLineFeedIsTheLongest) {
    const std::string too_long = "Reading more data than the record size (RECL)";
    EXPECT_EQ(read(longest_record - 1, longest_record + 2, "s i1"), "skip | 7");
    EXPECT_EQ(read(longest_record, longest_record + 3, "s i1"), too_long + " | 7");
    EXPECT_EQ(read(size, longest_record, "s"), "End of file");  // a last line, not too long
    EXPECT_EQ(read(size, longest_record + 1, "s s"), too_long + " | End of file");
}

}  // namespace
}  // namespace anglerot::image
