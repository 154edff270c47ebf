// What the report spends on one 2200 x 2200 image, in its parts: loading it
// again (the floor: the program's own loader), the traced search, and the
// whole recompute with and without the pictures of a detailed section.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "analysis/fp_environment.hpp"
#include "image/raster.hpp"
#include "image/read_image.hpp"
#include "report/recompute.hpp"
#include "run/search_trace.hpp"

namespace {

using namespace anglerot;

// A slit tilted by 1.5 degrees on a noisy background, as the example
// generator makes it, written once to a temporary file.
class SlitImage {
  public:
    SlitImage() {
        char name[] = "/tmp/report-bench.XXXXXX";
        const int fd = mkstemp(name);
        // Copied only after mkstemp has replaced the X's, so that the destructor and the readers
        // get the real name.
        path_ = name;
        FILE* out = fdopen(fd, "w");
        constexpr int size = 2200;
        std::fprintf(out, "P2\n%d %d\n4095\n", size, size);
        // A fixed start value makes the noise, and so the image, the same in each run of the
        // benchmark.
        std::uint64_t state = 20261216;
        const double slope = std::tan(1.5 * 3.14159265358979323846 / 180.0);
        for (int y = 0; y < size; ++y) {
            // The slit moves by tan(1.5 degrees), about 0.026 pixels, per row: its centre goes
            // from about 1401 in row 0 through 1430 in row 1100 to about 1459 in the last row.
            const double centre = 0.65 * size + (y - size / 2) * slope;
            for (int x = 0; x < size; ++x) {
                // The unsigned product wraps modulo 2^64, which is well defined and serves as the
                // generator's modulus.
                state = state * 6364136223846793005ull + 1442695040888963407ull;
                // The shift keeps the top 11 bits, 0 to 2047; dividing by 2048 gives a value below
                // 1, so the noise lies from -40 up to but not including 40.
                const double noise = static_cast<double>(state >> 53) / 2048.0 * 80.0 - 40.0;
                const double d = (x - centre) / 1.6;
                // Values stay between 160 (200 - 40, far from the slit) and 3240 (200 + 40 + 3000,
                // at its centre), within the 4095 declared in the header. The last column ends the
                // line instead of adding a blank.
                std::fprintf(out, x + 1 < size ? "%d " : "%d\n",
                             static_cast<int>(std::fmax(0.0, 200.0 + noise + 3000.0 * std::exp(-0.5 * d * d))));
            }
        }
        std::fclose(out);
    }
    ~SlitImage() { unlink(path_.c_str()); }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// The file is written on the first call and shared by the benchmarks after that; the static
// object's destructor removes it at normal exit.
const SlitImage& image_file() {
    static const SlitImage image;
    return image;
}

struct Rasters {
    std::unique_ptr<image::Raster> source = std::make_unique<image::Raster>();
    std::unique_ptr<image::Raster> strip = std::make_unique<image::Raster>(image::Raster::Layout::strip);
    std::unique_ptr<image::Raster> rotated = std::make_unique<image::Raster>(image::Raster::Layout::strip);
};

void BM_ReportReadImage(benchmark::State& state) {
    Rasters r;
    for (auto _ : state) {
        // Clearing sits inside the loop, so its cost is part of the reported time.
        r.source->clear();
        benchmark::DoNotOptimize(image::read_image(image_file().path().c_str(), *r.source));
    }
}

void BM_ReportTraceSearch(benchmark::State& state) {
    analysis::set_fp_environment();
    Rasters r;
    // Read once ahead of the loop, so that only the search on the loaded raster is timed.
    const image::ImageRead read = image::read_image(image_file().path().c_str(), *r.source);
    for (auto _ : state)
        benchmark::DoNotOptimize(run::trace_search(*r.source, read.size.width, read.size.height, *r.strip, *r.rotated));
}

void BM_ReportRecomputeOne(benchmark::State& state) {
    analysis::set_fp_environment();
    Rasters r;
    report::ImageRow row;
    row.file = image_file().path();
    const bool detailed = state.range(0) != 0;
    // One workspace serves all iterations, which keeps its construction out of the measurement.
    auto ws = std::make_unique<pipeline::Workspace>();
    for (auto _ : state) benchmark::DoNotOptimize(report::recompute_one(row, detailed, *ws));
}

}  // namespace

BENCHMARK(BM_ReportReadImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportTraceSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReportRecomputeOne)->Arg(0)->Arg(1)->ArgName("pictures")->Unit(benchmark::kMillisecond);
