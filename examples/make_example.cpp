// Writes examples/rotain.pgm: the image of a bright slit tilted by 1.5 degrees
// on a noisy dark background, 40 columns by 640 rows, grey values 0..4095.
// Deterministic: the same bytes on every machine.
//
//   g++ -std=c++20 -O2 -o make_example examples/make_example.cpp && ./make_example > rotain.pgm
//
// `make_example WIDTH HEIGHT` makes a larger image of the same kind (the
// benchmarks use 2200 x 2200); the slit then crosses the middle row at 65% of
// the width. `make_example WIDTH HEIGHT TILT [SEED]` tilts it by TILT degrees
// and draws the noise from SEED instead: a series of frames whose tilt drifts.
//
// Settings of the form NAME=VALUE may follow, to make harder frames (the
// frames are described in slit_scene.hpp):
//   fwhm=W        the slit's full width at half maximum, in columns, averaged
//                 over each pixel
//   peak=P        the slit's highest value (0: no slit)
//   noise=N       half-range of the noise (40)
//   gradient=G    G grey levels added from the first column to the last
//   vgradient=G   the same from the first row to the last
//   hot=X,E       column X (from 0) raised by E
//   second=D,P    a second, parallel slit D columns away, of highest value P
//   blobs=N       N round blobs anywhere
//   column=C      the slit crosses the middle row at column C (from 0)
//   lines=N       N lines along the slit, brighter or darker, as in a spectrum
//   sky=N         N bright horizontal bands across the frame
//   cosmics=N     N cosmic-ray hits
// A hot column with E below 0 is a dead one.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "slit_scene.hpp"

namespace {

bool setting(slit_scene::Scene& s, const char* text) {
    const char* value = std::strchr(text, '=');
    if (value == nullptr) return false;
    const std::string_view name(text, static_cast<std::size_t>(value - text));
    ++value;
    if (name == "fwhm") {
        s.slit_sigma = slit_scene::sigma_of_fwhm(std::atof(value));
        s.pixel_average = true;
    } else if (name == "peak") {
        s.slit_peak = std::atof(value);
    } else if (name == "noise") {
        s.noise = std::atof(value);
    } else if (name == "gradient") {
        s.gradient_x = std::atof(value);
    } else if (name == "vgradient") {
        s.gradient_y = std::atof(value);
    } else if (name == "hot") {
        return std::sscanf(value, "%d,%lf", &s.hot_column, &s.hot_excess) == 2;
    } else if (name == "second") {
        return std::sscanf(value, "%lf,%lf", &s.second_offset, &s.second_peak) == 2;
    } else if (name == "blobs") {
        s.blobs = std::atoi(value);
    } else if (name == "lines") {
        s.slit_lines = std::atoi(value);
    } else if (name == "sky") {
        s.sky_lines = std::atoi(value);
    } else if (name == "cosmics") {
        s.cosmics = std::atoi(value);
    } else if (name == "column") {
        s.slit_column = std::atof(value);
    } else {
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    slit_scene::Scene s;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strchr(argv[i], '=') != nullptr) {
            if (!setting(s, argv[i])) {
                std::fprintf(stderr, "make_example: unknown setting %s\n", argv[i]);
                return 2;
            }
            continue;
        }
        switch (positional++) {
            case 0: s.width = std::atoi(argv[i]); break;
            case 1:
                s.height = std::atoi(argv[i]);
                s.slit_column = 0.65 * s.width;
                break;
            case 2: s.tilt_degrees = std::atof(argv[i]); break;
            case 3: s.seed = std::strtoull(argv[i], nullptr, 10); break;
            default: std::fprintf(stderr, "make_example: too many arguments\n"); return 2;
        }
    }
    const std::vector<int> pixels = slit_scene::render(s);
    std::printf("P2\n# slit tilted by %g degrees, made by make_example.cpp\n%d %d\n4095\n", s.tilt_degrees, s.width,
                s.height);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const bool last = (i + 1) % static_cast<std::size_t>(s.width) == 0;
        std::printf(last ? "%d\n" : "%d ", pixels[i]);
    }
}
