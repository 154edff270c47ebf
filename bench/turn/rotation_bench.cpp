// One turn of the search's strip (15 x 2200 about the centre of a 2200 x 2200
// image) against the cosf and sinf calls that it cannot do without.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "analysis/fp_environment.hpp"
#include "analysis/rotationREMIX.hpp"
#include "analysis/strip_turn.hpp"
#include "analysis/vector_trig.hpp"
#include "image/raster.hpp"

namespace {

using namespace anglerot;

constexpr std::int32_t strip_width = 15;
constexpr std::int32_t strip_height = 2200;
constexpr float centre = 1100.0f;

// Angles as the search visits them: multiples of 0.03 / 8 on either side of 0.
std::vector<float> trial_angles() {
    std::vector<float> angles;
    for (int k = -16; k <= 16; ++k) {
        if (k != 0) angles.push_back(0.00375f * static_cast<float>(k));
    }
    return angles;
}

// The thetas of the strip's pixels at angle 0.03: polar angles about a centre
// far to the right, from 0 to 2 pi as the turn forms them, so close to pi.
std::vector<float> strip_thetas() {
    std::vector<float> thetas;
    for (std::int32_t i = 1; i <= strip_width; ++i) {
        for (std::int32_t j = 1; j <= strip_height; ++j) {
            double polar = std::atan2(static_cast<double>(centre - j), i - centre);
            if (polar < 0) polar += 2 * std::numbers::pi;
            thetas.push_back(static_cast<float>(polar) + 0.03f);
        }
    }
    return thetas;
}

// One cosf and one sinf per pixel, with a small shift of its own each round,
// as each turn has its own angle.
float call_cosf_sinf(const std::vector<float>& thetas, std::size_t round) {
    const float shift = static_cast<float>(round % 64) * 1.0e-4f;
    float sum = 0.0f;
    for (float theta : thetas) {
        float argument = theta + shift;
        const float c = cosf(argument);
        // Keeps the two calls from merging into one sincosf.
        asm("" : "+x"(argument));
        sum += c + sinf(argument);
    }
    return sum;
}

void BM_CosfSinf(benchmark::State& state) {
    analysis::set_fp_environment();
    const std::vector<float> thetas = strip_thetas();
    std::size_t round = 0;
    for (auto _ : state) benchmark::DoNotOptimize(call_cosf_sinf(thetas, round++));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * strip_width * strip_height);
}
BENCHMARK(BM_CosfSinf);

// The same values through vector_cos_sin, eight at a time.
float vector_cos_sin(const std::vector<float>& thetas, std::size_t round, std::vector<float>& work) {
    const float shift = static_cast<float>(round % 64) * 1.0e-4f;
    const std::size_t n = thetas.size();
    for (std::size_t k = 0; k < n; ++k) work[k] = thetas[k] + shift;
    analysis::vector_cos_sin(work.data(), n, work.data() + n, work.data() + 2 * n);
    float sum = 0.0f;
    for (std::size_t k = 0; k < n; ++k) sum += work[n + k] + work[2 * n + k];
    return sum;
}

// Calls and vector, alternating; "ratio" is the vector's time over the calls'.
void BM_VectorOverCalls(benchmark::State& state) {
    analysis::set_fp_environment();
    if (!analysis::vector_trig_usable()) {
        state.SkipWithError("the vector path is not used on this machine");
        return;
    }
    const std::vector<float> thetas = strip_thetas();
    std::vector<float> work(3 * thetas.size());
    using clock = std::chrono::steady_clock;
    clock::duration calls{};
    clock::duration vector{};
    clock::duration best_calls = clock::duration::max();
    clock::duration best_vector = clock::duration::max();
    std::size_t round = 0;
    for (auto _ : state) {
        const auto start = clock::now();
        benchmark::DoNotOptimize(call_cosf_sinf(thetas, round));
        const auto middle = clock::now();
        benchmark::DoNotOptimize(vector_cos_sin(thetas, round, work));
        const auto end = clock::now();
        calls += middle - start;
        vector += end - middle;
        best_calls = std::min(best_calls, middle - start);
        best_vector = std::min(best_vector, end - middle);
        ++round;
    }
    state.counters["calls_us"] = std::chrono::duration<double, std::micro>(calls).count() / static_cast<double>(round);
    state.counters["vector_us"] = std::chrono::duration<double, std::micro>(vector).count() / static_cast<double>(round);
    state.counters["ratio"] = std::chrono::duration<double>(vector) / std::chrono::duration<double>(calls);
    state.counters["ratio_best"] = std::chrono::duration<double>(best_vector) / std::chrono::duration<double>(best_calls);
}
BENCHMARK(BM_VectorOverCalls);

class Rasters {
public:
    Rasters() {
        std::mt19937 random(7);
        std::uniform_int_distribution<std::int32_t> values(0, 65535);
        for (std::int32_t j = 1; j <= strip_height; ++j)
            for (std::int32_t i = 1; i <= strip_width; ++i) strip.at(i, j) = values(random);
    }
    image::Raster strip{image::Raster::Layout::strip};
    image::Raster rotated{image::Raster::Layout::strip};
};

void BM_StripTurn(benchmark::State& state) {
    analysis::set_fp_environment();
    static Rasters rasters;
    analysis::StripTurn turn;
    turn.prepare(strip_width, strip_height, centre, centre);
    const std::vector<float> angles = trial_angles();
    std::size_t round = 0;
    for (auto _ : state) {
        turn.turn(rasters.strip, angles[round++ % angles.size()], rasters.rotated);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * strip_width * strip_height);
}
BENCHMARK(BM_StripTurn);

// Both, alternating, so that a busy machine slows both alike. The counter
// "ratio" is the time of the turns over the time of the calls; "ratio_best"
// compares the fastest turn with the fastest round of calls, which leaves out
// rounds that another process interrupted.
void BM_TurnOverCalls(benchmark::State& state) {
    analysis::set_fp_environment();
    static Rasters rasters;
    analysis::StripTurn turn;
    turn.prepare(strip_width, strip_height, centre, centre);
    const std::vector<float> angles = trial_angles();
    const std::vector<float> thetas = strip_thetas();
    using clock = std::chrono::steady_clock;
    clock::duration calls{};
    clock::duration turns{};
    clock::duration best_calls = clock::duration::max();
    clock::duration best_turn = clock::duration::max();
    std::size_t round = 0;
    for (auto _ : state) {
        const auto start = clock::now();
        benchmark::DoNotOptimize(call_cosf_sinf(thetas, round));
        const auto middle = clock::now();
        turn.turn(rasters.strip, angles[round % angles.size()], rasters.rotated);
        benchmark::ClobberMemory();
        const auto end = clock::now();
        calls += middle - start;
        turns += end - middle;
        best_calls = std::min(best_calls, middle - start);
        best_turn = std::min(best_turn, end - middle);
        ++round;
    }
    state.counters["calls_us"] = std::chrono::duration<double, std::micro>(calls).count() / static_cast<double>(round);
    state.counters["turn_us"] = std::chrono::duration<double, std::micro>(turns).count() / static_cast<double>(round);
    state.counters["ratio"] = std::chrono::duration<double>(turns) / std::chrono::duration<double>(calls);
    state.counters["best_calls_us"] = std::chrono::duration<double, std::micro>(best_calls).count();
    state.counters["best_turn_us"] = std::chrono::duration<double, std::micro>(best_turn).count();
    state.counters["ratio_best"] = std::chrono::duration<double>(best_turn) / std::chrono::duration<double>(best_calls);
}
BENCHMARK(BM_TurnOverCalls);

// The direct computation, for scale.
void BM_Rotation(benchmark::State& state) {
    analysis::set_fp_environment();
    static Rasters rasters;
    const std::vector<float> angles = trial_angles();
    std::size_t round = 0;
    for (auto _ : state) {
        analysis::rotation(rasters.strip, strip_width, strip_height, centre, centre, angles[round++ % angles.size()],
                           rasters.rotated);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * strip_width * strip_height);
}
BENCHMARK(BM_Rotation);

}  // namespace
