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
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

int width = 40;
int height = 640;
double tilt_degrees = 1.5;
double slit_column = 26.0;  // where the slit crosses the middle row
constexpr double slit_sigma = 1.6;     // half-width of the slit, in columns
constexpr double slit_peak = 3000.0;
constexpr double background = 200.0;

// A fixed linear congruential sequence, so that the noise never depends on
// the library.
std::uint64_t state = 20261216;
double uniform() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3) {
        width = std::atoi(argv[1]);
        height = std::atoi(argv[2]);
        slit_column = 0.65 * width;
    }
    if (argc >= 4) tilt_degrees = std::atof(argv[3]);
    if (argc >= 5) state = std::strtoull(argv[4], nullptr, 10);
    const double pi = 3.14159265358979323846;
    const double slope = std::tan(tilt_degrees * pi / 180.0);
    std::printf("P2\n# slit tilted by %g degrees, made by make_example.cpp\n%d %d\n4095\n", tilt_degrees,
                width, height);
    for (int y = 0; y < height; ++y) {
        const double centre = slit_column + (y - height / 2) * slope;
        for (int x = 0; x < width; ++x) {
            const double d = (x - centre) / slit_sigma;
            // Sum of four uniforms: a cheap bell-shaped noise of about +-40.
            const double noise = (uniform() + uniform() + uniform() + uniform() - 2.0) * 40.0;
            double value = background + noise + slit_peak * std::exp(-0.5 * d * d);
            if (value < 0) value = 0;
            if (value > 4095) value = 4095;
            std::printf(x + 1 < width ? "%d " : "%d\n", static_cast<int>(value));
        }
    }
}
