// The robust line's slope and its error: wild points do not move it, and
// where neighbouring points err together (a wobble along the feature) the
// error grows to cover the slope's true offset.
#include "trust/robust_line.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace anglerot::trust {
namespace {

constexpr double pi = 3.14159265358979323846;

struct LineCase {
    const char* name;
    double wobble;   // columns, a sine along the rows
    double period;   // rows
    double noise;    // columns, alternating in sign: no correlation
    int wild;        // every this many points one lies 40 columns off; 0: none
};

TEST(RobustLine, ErrorCoversTheSlope) {
    const double slope = 0.02;
    const LineCase table[] = {
        {"straight, alternating noise", 0.0, 1.0, 0.1, 0},
        {"a quarter of the points wild", 0.0, 1.0, 0.1, 4},
        {"a slow wobble", 0.3, 700.0, 0.02, 0},
        {"a slower wobble", 0.3, 1500.0, 0.02, 0},
        {"a wobble as long as the feature", 0.3, 2000.0, 0.02, 0},
        {"a wobble longer than the feature", 0.3, 3000.0, 0.02, 0},
        {"a wobble and wild points", 0.3, 700.0, 0.02, 5},
    };
    for (const LineCase& c : table) {
        SCOPED_TRACE(c.name);
        std::vector<Point> points;
        for (int i = 0; i < 125; ++i) {
            const double y = 8.0 + 16.0 * i;
            double x = 100.0 + slope * y + c.wobble * std::sin(2 * pi * y / c.period) + (i % 2 ? c.noise : -c.noise);
            if (c.wild > 0 && i % c.wild == 0) x += 40.0;
            points.push_back({static_cast<long double>(y), static_cast<long double>(x)});
        }
        const std::optional<Line> line = robust_line(points);
        ASSERT_TRUE(line.has_value());
        EXPECT_GT(line->slope_error, 0.0L);
        EXPECT_LE(std::fabs(static_cast<double>(line->slope) - slope), 3.0 * static_cast<double>(line->slope_error))
            << line->slope << " " << line->slope_error;
    }
}

TEST(RobustLine, NothingFromTooFewPoints) {
    const std::vector<Point> two = {{1, 1}, {2, 2}};
    EXPECT_FALSE(robust_line(two).has_value());
    const std::vector<Point> one_row = {{5, 1}, {5, 2}, {5, 3}};
    EXPECT_FALSE(robust_line(one_row).has_value());
}

}  // namespace
}  // namespace anglerot::trust
