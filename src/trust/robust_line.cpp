/*
 * Fits a line x = intercept + slope * y to points of which some may be wild. The median slope over
 * pairs of points gives a start that outliers barely move, and rounds of weighted least squares
 * refine it, each weighting the points by their residuals from the line before. The last weights
 * and slope error then go to a check that refits with runs of points left out and can only raise
 * the error. Too few or degenerate points give no line.
 */
#include "trust/robust_line.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace anglerot::trust {

namespace {

// Reorders `values`, which must not be empty. For an even count the lower middle is the largest
// value left of `mid`: 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5.
long double median(std::vector<long double>& values) {
    const std::size_t n = values.size();
    const auto mid = values.begin() + static_cast<std::ptrdiff_t>(n / 2);
    std::nth_element(values.begin(), mid, values.end());
    if (n % 2 == 1) return *mid;
    const long double upper = *mid;
    const long double lower = *std::max_element(values.begin(), mid);
    return (lower + upper) / 2;
}

// Tukey's biweight tuning constant: 95% efficiency on normal errors.
constexpr long double biweight_limit = 4.685L;
// Normal errors: the median absolute deviation times this is their standard deviation.
constexpr long double mad_to_sigma = 1.4826L;
// Below this spread, in columns, points are as good as on the line; it keeps
// the weights finite on noiseless frames.
constexpr long double least_scale = 1e-3L;

struct Weighted {
    long double intercept;
    long double slope;
    long double slope_error;
    bool ok;
};

Weighted weighted_fit(std::span<const Point> points, std::span<const long double> weights) {
    long double sw = 0, sy = 0, sx = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        sw += weights[i];
        sy += weights[i] * points[i].y;
        sx += weights[i] * points[i].x;
    }
    // Two parameters are fitted, so the variance below divides by sw - 2. Weights are at most 1,
    // so at least three points must count.
    if (sw <= 2) return {0, 0, 0, false};
    const long double my = sy / sw;
    const long double mx = sx / sw;
    long double syy = 0, syx = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const long double dy = points[i].y - my;
        syy += weights[i] * dy * dy;
        syx += weights[i] * dy * (points[i].x - mx);
    }
    // All the weight in one row leaves the slope undefined.
    if (syy <= 0) return {0, 0, 0, false};
    const long double slope = syx / syy;
    const long double intercept = mx - slope * my;
    long double srr = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const long double r = points[i].x - intercept - slope * points[i].y;
        srr += weights[i] * r * r;
    }
    const long double variance = srr / (sw - 2);
    return {intercept, slope, std::sqrt(variance / syy), true};
}

// Neighbouring bands share the feature's skew and the background's bumps:
// their residuals go together, and the plain error is too small. The error
// grows by the residuals' correlation from band to band, and is at least
// what leaving out each of a few runs of neighbouring bands in turn shows.
constexpr std::size_t runs_left_out = 8;
// Keeps 1 - rho off zero: the error grows at most by sqrt(1.9 / 0.1), about 4.4 times.
constexpr long double most_correlation = 0.9L;

long double widened_error(std::span<const Point> points, std::span<const long double> weights, long double intercept,
                          long double slope, long double slope_error) {
    const std::size_t n = points.size();
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return points[a].y < points[b].y; });
    const auto residual = [&](std::size_t i) { return points[i].x - intercept - slope * points[i].y; };
    long double lagged = 0, squares = 0;
    // n stands for no point yet, as indices stay below it.
    std::size_t previous = n;
    for (const std::size_t i : order) {
        if (weights[i] <= 0) continue;
        squares += residual(i) * residual(i);
        if (previous < n) lagged += residual(previous) * residual(i);
        previous = i;
    }
    long double widened = slope_error;
    // Only residuals that go together widen the error: rho = 0.5 gives sqrt(3), about 1.73 times.
    if (squares > 0 && lagged > 0) {
        const long double rho = std::min(lagged / squares, most_correlation);
        widened *= std::sqrt((1 + rho) / (1 - rho));
    }
    // At least four points to a run, so fewer than 12 points skip this check.
    const std::size_t runs = std::min(runs_left_out, n / 4);
    if (runs < 3) return widened;
    std::vector<long double> left_out(weights.begin(), weights.end());
    std::vector<long double> slopes;
    for (std::size_t k = 0; k < runs; ++k) {
        // Whole-number bounds meet without gap or overlap: 35 points in 8 runs start 0-4, 4-8,
        // 8-13.
        const std::size_t from = k * n / runs, to = (k + 1) * n / runs;
        for (std::size_t j = from; j < to; ++j) left_out[order[j]] = 0;
        const Weighted fit = weighted_fit(points, left_out);
        if (fit.ok) slopes.push_back(fit.slope);
        for (std::size_t j = from; j < to; ++j) left_out[order[j]] = weights[order[j]];
    }
    if (slopes.size() < 3) return widened;
    long double mean = 0;
    for (const long double v : slopes) mean += v;
    mean /= static_cast<long double>(slopes.size());
    long double spread = 0;
    for (const long double v : slopes) spread += (v - mean) * (v - mean);
    const auto g = static_cast<long double>(slopes.size());
    // A delete-one-group jackknife: the refits share most of their points, so their squared
    // deviations are summed, not averaged, before scaling by (g - 1) / g.
    return std::max(widened, std::sqrt((g - 1) / g * spread));
}

}  // namespace

std::optional<Line> robust_line(std::span<const Point> points) {
    const std::size_t n = points.size();
    if (n < 3) return std::nullopt;
    std::vector<long double> values;
    values.reserve(n * (n - 1) / 2);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            const long double dy = points[j].y - points[i].y;
            // Two points in the same row have no slope between them.
            if (dy != 0) values.push_back((points[j].x - points[i].x) / dy);
        }
    }
    if (values.empty()) return std::nullopt;
    long double slope = median(values);
    values.clear();
    for (const Point& p : points) values.push_back(p.x - slope * p.y);
    long double intercept = median(values);

    std::vector<long double> weights(n, 1.0L);
    long double scale = least_scale;
    long double slope_error = 0;
    for (int iteration = 0; iteration < 30; ++iteration) {
        values.clear();
        for (const Point& p : points) values.push_back(std::fabs(p.x - intercept - slope * p.y));
        // The median reorders `values`, so the weights below take their residuals from `points`
        // again. The floor matters once half the residuals are zero.
        scale = std::max(mad_to_sigma * median(values), least_scale);
        for (std::size_t i = 0; i < n; ++i) {
            const long double u = (points[i].x - intercept - slope * points[i].y) / (biweight_limit * scale);
            // Falls smoothly to nothing: u = 0.5 weighs 0.5625, and from 4.685 scales outwards a
            // point has no say.
            weights[i] = std::fabs(u) < 1 ? (1 - u * u) * (1 - u * u) : 0.0L;
        }
        const Weighted fit = weighted_fit(points, weights);
        if (!fit.ok) return std::nullopt;
        // Compared before the old line is overwritten. If 30 rounds do not settle, the last fit
        // still stands.
        const bool settled = std::fabs(fit.slope - slope) <= 1e-12L && std::fabs(fit.intercept - intercept) <= 1e-9L;
        slope = fit.slope;
        intercept = fit.intercept;
        slope_error = fit.slope_error;
        if (settled) break;
    }
    return Line{intercept, slope, widened_error(points, weights, intercept, slope, slope_error), scale};
}

}  // namespace anglerot::trust
