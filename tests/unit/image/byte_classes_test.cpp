// The byte classes that the pixel scan reads values from, every way of
// classifying that this processor can run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image/byte_classes.hpp"

namespace anglerot::image {
namespace {

std::vector<Classifier> ways_here() {
    std::vector<Classifier> ways;
    for (Classifier way : {Classifier::plain, Classifier::sse2, Classifier::avx2})
        if (available(way)) ways.push_back(way);
    return ways;
}

TEST(ByteClasses, PlainIsAlwaysThereAndTheFastestIsAvailable) {
    EXPECT_TRUE(available(Classifier::plain));
    EXPECT_TRUE(available(fastest_classifier()));
}

// One byte among blanks, at every place of a block: its bits, and nothing
// else set.
TEST(ByteClasses, EachByteLandsInItsClassAtEveryPlace) {
    struct Case {
        unsigned char byte;
        const char* classes;  // d digit, s sign, m minus, o other, l line feed
    } cases[] = {
        {'0', "d"}, {'5', "d"}, {'9', "d"},  {'/', "o"},  {':', "o"},   {'+', "s"},  {'-', "sm"},
        {'\n', "l"}, {' ', ""},  {'\t', ""}, {'\r', ""},  {',', "o"},   {'*', "o"},  {'#', "o"},
        {'.', "o"}, {'e', "o"}, {0x00, "o"}, {0x0B, "o"}, {0x0C, "o"}, {0x80, "o"}, {0xB0, "o"},
        {0xFF, "o"},
    };
    for (Classifier way : ways_here()) {
        for (const Case& c : cases) {
            const std::string expected = c.classes;
            for (int at = 0; at < 64; ++at) {
                std::string block(64, ' ');
                block[static_cast<std::size_t>(at)] = static_cast<char>(c.byte);
                BlockClasses got{};
                classify_blocks(way, block.data(), 1, &got);
                const std::uint64_t bit = std::uint64_t{1} << at;
                auto only = [&](char name) { return expected.find(name) != std::string::npos ? bit : 0; };
                EXPECT_EQ(got.digits, only('d')) << int(c.byte) << " at " << at << " way " << int(way);
                EXPECT_EQ(got.signs, only('s')) << int(c.byte) << " at " << at << " way " << int(way);
                EXPECT_EQ(got.minus, only('m')) << int(c.byte) << " at " << at << " way " << int(way);
                EXPECT_EQ(got.others, only('o')) << int(c.byte) << " at " << at << " way " << int(way);
                EXPECT_EQ(got.line_feeds, only('l')) << int(c.byte) << " at " << at << " way " << int(way);
            }
        }
    }
}

// Every byte value at once, over several blocks in one call: all ways give
// the bits of the plain one.
TEST(ByteClasses, AllWaysAgreeOnEveryByteValue) {
    std::string text;
    for (int round = 0; round < 5; ++round)
        for (int byte = 0; byte < 256; ++byte) text += static_cast<char>((byte * 7 + round * 31) % 256);
    const std::size_t blocks = text.size() / 64;
    std::vector<BlockClasses> plain(blocks);
    classify_blocks(Classifier::plain, text.data(), blocks, plain.data());
    for (Classifier way : ways_here()) {
        std::vector<BlockClasses> got(blocks);
        classify_blocks(way, text.data(), blocks, got.data());
        for (std::size_t b = 0; b < blocks; ++b) {
            EXPECT_EQ(got[b].digits, plain[b].digits) << "block " << b << " way " << int(way);
            EXPECT_EQ(got[b].signs, plain[b].signs) << "block " << b << " way " << int(way);
            EXPECT_EQ(got[b].minus, plain[b].minus) << "block " << b << " way " << int(way);
            EXPECT_EQ(got[b].others, plain[b].others) << "block " << b << " way " << int(way);
            EXPECT_EQ(got[b].line_feeds, plain[b].line_feeds) << "block " << b << " way " << int(way);
        }
    }
}

}  // namespace
}  // namespace anglerot::image
