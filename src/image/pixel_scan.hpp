// The pixel statement's common case, read from bit masks: values of a sign and
// one to eight digits, separated by blanks and line ends.
#pragma once

#include <cstdint>

#include "image/byte_classes.hpp"
#include "image/input_file.hpp"
#include "image/raster.hpp"

namespace anglerot::image {

// Where the pixel statement stands: the next target and the last one.
struct PixelTargets {
    std::int32_t* row = nullptr;  // the row of the next target
    std::int32_t column = 0;      // of the next target, from 0
    std::int32_t width = 0;
    std::int64_t item = 1;  // the next target, from 1
    std::int64_t count = 0;

    void store(std::int32_t value) {
        row[column] = value;
        pass();
    }
    void pass() {
        if (++column == width) {
            column = 0;
            row += capacity;
        }
        ++item;
    }
};

// Reads on from `p`, which must be a blank, while every value stands alone
// between blanks; line ends are crossed as `file` allows. Stops at anything
// else (a comma, a slash, a repeat count, a value of nine digits or more, a
// malformed value, a line too long, the last target, the last bytes of the
// data in hand), and returns where the general way reads on: `p`, or the
// byte right after the last value stored.
const char* scan_plain_values(const char* p, const char* end, PixelTargets& targets, InputFile& file,
                              Classifier way);

}  // namespace anglerot::image
