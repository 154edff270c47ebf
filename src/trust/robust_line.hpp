// A straight line through points of which some may be wild.
#pragma once

#include <optional>
#include <span>

namespace anglerot::trust {

struct Point {
    long double y;  // row
    long double x;  // column
};

struct Line {
    long double intercept;    // x at y = 0
    long double slope;        // columns per row
    long double slope_error;  // standard error of the slope
    long double scale;        // robust spread of the points about the line, in columns
};

// Theil-Sen to start, then Tukey's biweight by iteratively reweighted least
// squares: a quarter of the points can be anything without moving the line.
// Nothing when fewer than three points stand on two distinct rows.
std::optional<Line> robust_line(std::span<const Point> points);

}  // namespace anglerot::trust
