// The prepared turn: for a search that turns one strip about one centre again
// and again.
#pragma once

#include <cstdint>
#include <vector>

#include "analysis/fill_holes_integer.hpp"
#include "image/raster.hpp"

namespace anglerot::analysis {

// Everything that does not depend on the angle is worked out once by
// prepare(), and turn() then gives exactly what rotation() gives for the same
// arguments. prepare() reserves all the storage; turn() reserves nothing and
// prints nothing.
class StripTurn {
public:
    void prepare(std::int32_t width, std::int32_t height, float centre_x, float centre_y);
    // Whether prepare() was last given these: a turn kept from frame to frame
    // is prepared again only for a frame of another size.
    bool prepared_for(std::int32_t width, std::int32_t height, float centre_x, float centre_y) const;
    void turn(const image::Raster& source, float angle, image::Raster& destination);

private:
    // Maps every pixel into work_; returns the largest magnitude of a value
    // there, the hole marker included.
    template <typename Thetas>
    std::int64_t map_pixels(const image::Raster& source, Thetas thetas_of);

    bool prepared_ = false;
    float centre_x_ = 0;
    float centre_y_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t centre_column_ = 0;  // nearest integers of the centre
    std::int32_t centre_row_ = 0;
    std::int32_t upper_rows_ = 0;     // rows 1..upper_rows_ are not below the centre row
    bool thetas_on_grid_ = false;     // every theta fits the double fast path
    bool vector_trig_ = false;        // cosf and sinf eight at a time, with the library's bits
    // Per pixel, column by column: the polar angle, negated for the rows below
    // the centre row (they turn from 2 pi - theta), and the distance.
    std::vector<float> thetas_;
    std::vector<float> radii_;
    // The region being turned, column by column.
    std::vector<std::int32_t> work_;
    // Per column of the region, the rows of the mapped values that are
    // neither -1 nor 0.
    std::vector<LoudRows> loud_;
};

}  // namespace anglerot::analysis
