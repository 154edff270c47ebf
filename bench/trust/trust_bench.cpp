// What the second opinion, the bracket and the warnings cost beside one
// measurement of a 2200 x 2200 frame (made by examples/slit_scene.hpp as
// `make_example 2200 2200` makes it): loading it, the traced search, and
// the assessment that follows.
//
//   build/release/bench/anglerot_bench --benchmark_filter='Trust' --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "analysis/fp_environment.hpp"
#include "image/raster.hpp"
#include "image/read_image.hpp"
#include "run/search_trace.hpp"
#include "trust_frame.hpp"
#include "trust/assess.hpp"
#include "trust/second_opinion.hpp"

namespace {

using namespace anglerot;

class BigFrame {
  public:
    explicit BigFrame(bool hot) : path_(bench::write_plain_frame(bench::trust_scene(hot), "/tmp/trust-bench.XXXXXX")) {}
    ~BigFrame() {
        if (!path_.empty()) unlink(path_.c_str());
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// range(0) of a benchmark: 0 the example's frame, 1 with a hot column and a gradient.
const BigFrame& big_frame(std::int64_t kind = 0) {
    static const BigFrame plain(false);
    static const BigFrame hot(true);
    return kind == 0 ? plain : hot;
}

using bench::Rasters;

// One measurement as the library makes it: the frame loaded, then searched.
void TrustMeasurement(benchmark::State& state) {
    analysis::set_fp_environment();
    Rasters r;
    const std::string& path = big_frame(state.range(0)).path();  // written before the clock starts
    for (auto _ : state) {
        const image::ImageRead read = image::read_image(path.c_str(), *r.source);
        const run::SearchTrace trace = run::trace_search(*r.source, read.size.width, read.size.height, *r.strip,
                                                         *r.rotated);
        benchmark::DoNotOptimize(trace.outcome.degrees);
    }
}

// The traced search alone, on the loaded frame.
void TrustSearchOnly(benchmark::State& state) {
    analysis::set_fp_environment();
    Rasters r;
    const image::ImageRead read = image::read_image(big_frame(state.range(0)).path().c_str(), *r.source);
    for (auto _ : state) {
        const run::SearchTrace trace = run::trace_search(*r.source, read.size.width, read.size.height, *r.strip,
                                                         *r.rotated);
        benchmark::DoNotOptimize(trace.outcome.degrees);
    }
}

// Everything said about the angle once the search has run: the bracket, the
// second opinion, the unturned peak and the warnings.
void TrustAssessment(benchmark::State& state) {
    analysis::set_fp_environment();
    Rasters r;
    const image::ImageRead read = image::read_image(big_frame(state.range(0)).path().c_str(), *r.source);
    const run::SearchTrace trace =
        run::trace_search(*r.source, read.size.width, read.size.height, *r.strip, *r.rotated);
    for (auto _ : state) {
        const trust::Assessment a = trust::assess(*r.source, read.size.width, read.size.height, trace);
        benchmark::DoNotOptimize(a.fit.angle);
    }
}

// The second opinion alone.
void TrustSecondOpinion(benchmark::State& state) {
    analysis::set_fp_environment();
    Rasters r;
    const image::ImageRead read = image::read_image(big_frame(state.range(0)).path().c_str(), *r.source);
    const run::SearchTrace trace =
        run::trace_search(*r.source, read.size.width, read.size.height, *r.strip, *r.rotated);
    for (auto _ : state) {
        const trust::SecondOpinion o =
            trust::second_opinion(*r.source, read.size.width, read.size.height, trace.outcome.peak_column);
        benchmark::DoNotOptimize(o.angle);
    }
}

}  // namespace

BENCHMARK(TrustMeasurement)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(TrustSearchOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(TrustAssessment)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(TrustSecondOpinion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
