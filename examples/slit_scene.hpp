// Synthetic frames for make_example, the tests and the benchmarks: a tilted
// bright slit on a noisy background, with what a real frame may add (a
// background gradient, a hot column, a second slit, round blobs instead of a
// slit). Deterministic: the same values on every machine for the same scene.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace slit_scene {

struct Scene {
    int width = 40;
    int height = 640;
    double tilt_degrees = 1.5;      // the slit's column grows by tan(tilt) per row down
    double slit_column = 26.0;      // where the slit crosses the middle row, from column 0
    double slit_sigma = 1.6;        // the profile's standard deviation, in columns
    double slit_peak = 3000.0;      // 0: no slit
    // false: the profile sampled at the pixel's centre (make_example's own
    // frame); true: averaged over the pixel, as a detector does.
    bool pixel_average = false;
    double background = 200.0;
    double noise = 40.0;            // half-range of the noise: about 0.58 times its standard deviation
    double gradient_x = 0.0;        // added from the first column to the last
    double gradient_y = 0.0;        // added from the first row to the last
    int hot_column = -1;            // from 0; -1: none
    double hot_excess = 0.0;        // added to every pixel of the hot column
    double second_offset = 0.0;     // a second, parallel slit this many columns away; 0: none
    double second_peak = 0.0;
    int blobs = 0;                  // round blobs scattered over the frame
    int slit_lines = 0;             // lines along the slit, as in a spectrum: brighter or darker rows of it
    int sky_lines = 0;              // bright horizontal bands across the whole frame
    int cosmics = 0;                // cosmic-ray hits: a pixel or two, very bright
    std::uint64_t seed = 20261216;
};

// A fixed linear congruential sequence, so that the noise never depends on
// the library.
class Sequence {
public:
    explicit Sequence(std::uint64_t seed) : state_(seed) {}
    double uniform() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state_ >> 11) / 9007199254740992.0;
    }

private:
    std::uint64_t state_;
};

inline constexpr double pi = 3.14159265358979323846;

// The standard deviation of a profile whose full width at half maximum is
// `fwhm` columns.
inline double sigma_of_fwhm(double fwhm) { return fwhm / 2.3548200450309493; }

// The slit's profile at column x for a slit centred at `centre`.
inline double profile(const Scene& s, double x, double centre, double peak) {
    const double sigma = s.slit_sigma;
    if (!s.pixel_average) {
        const double d = (x - centre) / sigma;
        return peak * std::exp(-0.5 * d * d);
    }
    // Mean over the pixel of a profile whose highest value is `peak`.
    const double a = (x - 0.5 - centre) / (sigma * std::sqrt(2.0));
    const double b = (x + 0.5 - centre) / (sigma * std::sqrt(2.0));
    return peak * sigma * std::sqrt(pi / 2.0) * (std::erf(b) - std::erf(a));
}

struct Blob {
    double x, y, sigma, peak;
};

// A band along the rows: at row y, `peak` times a bell of deviation `sigma`.
struct RowBand {
    double y, sigma, peak;
    double at(double row) const {
        const double d = (row - y) / sigma;
        return peak * std::exp(-0.5 * d * d);
    }
};

struct Hit {
    int x, y;
    double value;
};

// Grey values 0..4095, row by row from the top, `width` to a row.
inline std::vector<int> render(const Scene& s) {
    Sequence noise(s.seed);
    // The blobs draw from their own sequence, so that adding them leaves the
    // noise as it was.
    Sequence placing(s.seed ^ 0x9e3779b97f4a7c15ull);
    std::vector<Blob> blobs;
    for (int i = 0; i < s.blobs; ++i) {
        const double x = placing.uniform() * s.width;
        const double y = placing.uniform() * s.height;
        const double sigma = 1.5 + placing.uniform() * 20.0;
        blobs.push_back({x, y, sigma, 500.0 + placing.uniform() * 3000.0});
    }
    // Drawn after the blobs, so that a frame without them is as it was.
    std::vector<RowBand> slit_lines, sky_lines;
    for (int i = 0; i < s.slit_lines; ++i) {
        const double y = placing.uniform() * s.height;
        const double sigma = 1.0 + placing.uniform() * 4.0;
        // Absorption down to a tenth of the slit, or emission up to three times it.
        const double depth = placing.uniform() < 0.5 ? -0.9 * placing.uniform() : 2.0 * placing.uniform();
        slit_lines.push_back({y, sigma, depth});
    }
    for (int i = 0; i < s.sky_lines; ++i) {
        const double y = placing.uniform() * s.height;
        const double sigma = 0.8 + placing.uniform() * 2.0;
        sky_lines.push_back({y, sigma, 300.0 + placing.uniform() * 2500.0});
    }
    std::vector<Hit> hits;
    for (int i = 0; i < s.cosmics; ++i) {
        const int x = static_cast<int>(placing.uniform() * s.width);
        const int y = static_cast<int>(placing.uniform() * s.height);
        hits.push_back({x, y, 1000.0 + placing.uniform() * 3000.0});
        // Some hit two pixels.
        if (placing.uniform() < 0.5 && x + 1 < s.width) hits.push_back({x + 1, y, 500.0 + placing.uniform() * 2000.0});
    }
    const double slope = std::tan(s.tilt_degrees * pi / 180.0);
    std::vector<int> pixels;
    pixels.reserve(static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height));
    for (int y = 0; y < s.height; ++y) {
        const double centre = s.slit_column + (y - s.height / 2) * slope;
        double along = 1.0, sky = 0.0;
        for (const RowBand& l : slit_lines) along += l.at(y);
        for (const RowBand& l : sky_lines) sky += l.at(y);
        for (int x = 0; x < s.width; ++x) {
            // Sum of four uniforms: a cheap bell-shaped noise.
            const double n =
                (noise.uniform() + noise.uniform() + noise.uniform() + noise.uniform() - 2.0) * s.noise;
            double value = s.background + n;
            if (s.slit_peak != 0.0) value += along * profile(s, x, centre, s.slit_peak);
            value += sky;
            if (s.second_offset != 0.0) value += profile(s, x, centre + s.second_offset, s.second_peak);
            if (s.gradient_x != 0.0 && s.width > 1) value += s.gradient_x * x / (s.width - 1);
            if (s.gradient_y != 0.0 && s.height > 1) value += s.gradient_y * y / (s.height - 1);
            if (x == s.hot_column) value += s.hot_excess;
            for (const Blob& b : blobs) {
                const double dx = (x - b.x) / b.sigma;
                const double dy = (y - b.y) / b.sigma;
                value += b.peak * std::exp(-0.5 * (dx * dx + dy * dy));
            }
            if (value < 0) value = 0;
            if (value > 4095) value = 4095;
            pixels.push_back(static_cast<int>(value));
        }
    }
    for (const Hit& h : hits) {
        int& p = pixels[static_cast<std::size_t>(h.y * s.width + h.x)];
        p = std::min(4095, p + static_cast<int>(h.value));
    }
    return pixels;
}

}  // namespace slit_scene
