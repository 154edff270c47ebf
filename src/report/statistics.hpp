// The spread of a set of numbers and its histogram.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace anglerot::report {

struct Spread {
    std::size_t count = 0;
    double min = 0, q1 = 0, median = 0, q3 = 0, max = 0;
};

// Quantile p (0..1) of sorted values, interpolated linearly between the two
// nearest ranks: the median of an even count is the mean of the middle two.
double quantile(const std::vector<double>& sorted, double p);

// Empty for no values.
std::optional<Spread> spread_of(std::vector<double> values);

// Tukey's fences: a value beyond 1.5 interquartile ranges from the quartiles
// is unusual for its batch. The reach is at least `least_reach`, so that a
// batch whose middle half agrees exactly does not flag every small step.
bool outside_fences(const Spread& spread, double value, double least_reach = 0);

struct Histogram {
    double start = 0;  // left edge of the first bin
    double width = 1;  // every bin is [start + i w, start + (i + 1) w)
    std::vector<std::size_t> counts;
};

// Bins of a round width (1, 2 or 5 times a power of ten), about the square
// root of the count of them, at most `most_bins`; the maximum falls in the
// last bin.
Histogram histogram_of(const std::vector<double>& values, std::size_t most_bins = 40);

// Round tick values (1, 2, 2.5 or 5 times a power of ten) within [low, high],
// from target - 1 to target + 2 of them where a round step gives that many, at
// least `least_step` apart and a whole number of it (1 for counts).
std::vector<double> ticks_for(double low, double high, int target = 6, double least_step = 0);

}  // namespace anglerot::report
