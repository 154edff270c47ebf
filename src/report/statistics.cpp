#include "report/statistics.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace anglerot::report {

namespace {

// The round step (1, 2 or 5 times a power of ten) nearest above `raw`.
double round_step(double raw) {
    if (!(raw > 0) || !std::isfinite(raw)) return 1;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw * (1 - 1e-12)) return m * power;
    return 10 * power;
}

}  // namespace

double quantile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    const double at = p * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(at));
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    const double fraction = at - static_cast<double>(below);
    return sorted[below] + (sorted[above] - sorted[below]) * fraction;
}

std::optional<Spread> spread_of(std::vector<double> values) {
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    return Spread{values.size(),         values.front(), quantile(values, 0.25), quantile(values, 0.5),
                  quantile(values, 0.75), values.back()};
}

bool outside_fences(const Spread& spread, double value, double least_reach) {
    const double reach = std::max(1.5 * (spread.q3 - spread.q1), least_reach);
    return value < spread.q1 - reach || value > spread.q3 + reach;
}

Histogram histogram_of(const std::vector<double>& values, std::size_t most_bins) {
    Histogram h;
    if (values.empty()) return h;
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    const double wanted = std::clamp(std::ceil(std::sqrt(static_cast<double>(values.size()))), 1.0,
                                     static_cast<double>(most_bins));
    double width = round_step((*hi - *lo) / wanted);
    if (*hi == *lo) width = round_step(std::max(std::fabs(*lo) * 1e-3, 1e-6));
    // A round width may still give too many bins; widen until it fits.
    while (std::floor(*hi / width) - std::floor(*lo / width) + 1 > static_cast<double>(most_bins))
        width = round_step(width * 1.5);
    h.width = width;
    h.start = std::floor(*lo / width) * width;
    const auto bins = static_cast<std::size_t>(std::floor(*hi / width) - std::floor(*lo / width)) + 1;
    h.counts.assign(bins, 0);
    for (double v : values) {
        const auto bin = static_cast<std::size_t>(std::floor(v / width) - std::floor(*lo / width));
        ++h.counts[std::min(bin, bins - 1)];
    }
    return h;
}

std::vector<double> ticks_for(double low, double high, int target, double least_step) {
    std::vector<double> ticks;
    if (!(high > low) || !std::isfinite(high - low)) {
        ticks.push_back(low);
        return ticks;
    }
    // Of the round steps (1, 2, 2.5 and 5 times a power of ten), the one
    // whose count of ticks lies in [target - 1, target + 2], nearest the
    // target; failing that the nearest such count, the more ticks on a tie.
    const auto count = [&](double step) { return std::floor(high / step + 1e-9) - std::ceil(low / step - 1e-9) + 1; };
    const double wanted = std::max(target, 2), fewest = wanted - 1, most = wanted + 2;
    const auto cost = [&](double step) {
        const double n = count(step);
        const double outside = n < fewest ? fewest - n : n > most ? n - most : 0;
        return std::tuple(outside, std::fabs(n - wanted - 0.5), -n);
    };
    const double decade = std::floor(std::log10(high - low));
    double step = std::max(std::pow(10.0, decade + 1), least_step);
    for (double e = decade; e >= decade - std::ceil(std::log10(most)) - 1; --e)
        for (double m : {5.0, 2.0, 1.0, 2.5}) {  // on a tie, the steps found first
            const double s = m * std::pow(10.0, e);
            // A step of counts is whole.
            if (s < least_step || (least_step > 0 && std::fmod(s, least_step) != 0)) continue;
            if (cost(s) < cost(step)) step = s;
        }
    // Each tick a whole multiple of the step, so that no error piles up.
    for (double k = std::ceil(low / step - 1e-9); k * step <= high + step * 1e-9; ++k)
        ticks.push_back(k == 0 ? 0.0 : k * step);
    return ticks;
}

}  // namespace anglerot::report
