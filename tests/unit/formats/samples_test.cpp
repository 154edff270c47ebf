#include "formats/samples.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace anglerot::formats {
namespace {

// One stored sample of each kind and order, and the cell it must become.
TEST(Samples, EachKindAndByteOrderGivesItsValue) {
    const struct {
        std::vector<unsigned char> stored;
        Sample kind;
        bool big_endian;
        std::int32_t cell;
        std::int32_t offset = 0;
    } cases[] = {
        {{0xFF}, Sample::u8, true, 255},
        {{0xFF}, Sample::s8, true, -1},
        {{0x12, 0x34}, Sample::u16, true, 0x1234},
        {{0x12, 0x34}, Sample::u16, false, 0x3412},
        {{0xFF, 0xFE}, Sample::u16, true, 65534},
        {{0xFF, 0xFE}, Sample::s16, true, -2},
        {{0xFE, 0xFF}, Sample::s16, false, -2},
        {{0x80, 0x00, 0x00, 0x01}, Sample::s32, true, INT32_MIN + 1},
        {{0x01, 0x00, 0x00, 0x80}, Sample::s32, false, INT32_MIN + 1},
        // Signed 16-bit with an offset of 32768 (unsigned data as FITS keeps it).
        {{0x80, 0x00}, Sample::s16, true, 0, 32768},
        {{0x7F, 0xFF}, Sample::s16, true, 65535, 32768},
        {{0x80}, Sample::s8, true, 0, 128},
    };
    for (const auto& c : cases) {
        // Enough copies for the vector steps and a tail, from an odd address.
        const std::size_t count = 37;
        std::vector<unsigned char> bytes(1);
        for (std::size_t i = 0; i < count; ++i) bytes.insert(bytes.end(), c.stored.begin(), c.stored.end());
        std::vector<std::int32_t> cells(count + 1, 7);
        widen_samples(bytes.data() + 1, cells.data(), count, c.kind, swap_for(c.big_endian), c.offset);
        for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(cells[i], c.cell) << static_cast<int>(c.kind) << " " << i;
        EXPECT_EQ(cells[count], 7) << "a cell past the count written";
    }
}

// The vector steps against the plain loop, on every byte value, at every
// count around the step of 16 samples.
TEST(Samples, VectorStepsAgreeWithThePlainLoop) {
    std::vector<unsigned char> bytes(4 * 80 + 1);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 151 + 7);
    for (Sample kind : {Sample::u8, Sample::s8, Sample::u16, Sample::s16, Sample::s32})
        for (bool swap : {false, true})
            for (std::size_t count : {0, 1, 15, 16, 17, 31, 32, 33, 79})
                for (std::int32_t offset : {0, 32768, -128}) {
                    std::vector<std::int32_t> wide(count + 1, 3);
                    std::vector<std::int32_t> plain(count + 1, 3);
                    // Sums that would leave 32 bits are the caller's to keep away.
                    if (kind == Sample::s32 && offset != 0) continue;
                    widen_samples(bytes.data() + 1, wide.data(), count, kind, swap, offset);
                    widen_samples_scalar(bytes.data() + 1, plain.data(), count, kind, swap, offset);
                    EXPECT_EQ(wide, plain) << static_cast<int>(kind) << " " << swap << " " << count << " " << offset;
                }
}

}  // namespace
}  // namespace anglerot::formats
