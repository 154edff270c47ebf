// The second opinion's accuracy beside the search's, on the frames of
// examples/slit_table.hpp (the slit table and the trap table): for every frame, how far each lands from the turn
// that stands the slit upright, then the medians and 95th percentiles.
//
//   build/release/bench/trust_accuracy [--frames]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "analysis/fp_environment.hpp"
#include "run/search_trace.hpp"
#include "slit_table.hpp"
#include "trust/assess.hpp"

namespace {

using namespace anglerot;

// Copies the rendered pixels, a flat array in row order counted from 0, into the raster, whose
// columns and rows count from 1: in a frame 40 wide, index 40 (x = 0, y = 1) lands at (1, 2). Only
// the frame's own width by height is written, so whatever an earlier frame left outside that area
// stays until the caller clears it.
void load(const slit_scene::Scene& s, image::Raster& raster) {
    const std::vector<int> pixels = slit_scene::render(s);
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            raster.at(x + 1, y + 1) = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width) + x];
}

// Tallies for one group of frames. A frame adds either one entry to both fit and in_errors or one
// to no_line, so fit.size() + no_line equals frames. The search list is filled independently and
// can have a different length.
struct Errors {
    std::vector<double> fit, search;
    std::vector<double> in_errors;  // |fit - truth| / standard error
    int no_line = 0;
    int frames = 0;
    int within_allowance = 0;       // |fit - truth| <= 3 standard errors + 0.02 degrees
};

// Interpolates linearly between the two sorted values around position q * (n - 1), with q from 0
// to 1. For 1, 2, 3, 4 and q = 0.95 the position is 2.85, giving 3 * 0.15 + 4 * 0.85 = 3.85. The
// vector is taken by value because it is sorted here.
double quantile(std::vector<double> v, double q) {
    // Without this, size() - 1 would wrap around for an empty list; a group with no entries yields
    // NaN instead.
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const double at = q * static_cast<double>(v.size() - 1);
    const auto i = static_cast<std::size_t>(at);
    const double f = at - static_cast<double>(i);
    // At q = 1 the position is the last index, which has no right neighbour, so the largest value
    // is returned as it is.
    return i + 1 < v.size() ? v[i] * (1 - f) + v[i + 1] * f : v[i];
}

// The twelve values follow the order of the heading printed in main; change both together. A
// quantile at 1.0 is the maximum.
void row(const char* label, const Errors& e) {
    std::printf("| %-22s | %3d | %6.4f | %6.4f | %6.4f | %d | %4.2f | %5.2f | %d | %5.3f | %5.3f | %5.3f |\n", label,
                e.frames, quantile(e.fit, 0.5), quantile(e.fit, 0.95), quantile(e.fit, 1.0), e.no_line,
                quantile(e.in_errors, 0.5), quantile(e.in_errors, 1.0), e.within_allowance, quantile(e.search, 0.5),
                quantile(e.search, 0.95), quantile(e.search, 1.0));
}

// The goal's allowance beyond three standard errors, in degrees.
constexpr double allowance_degrees = 0.02;
// A search this far off must be flagged by `disagrees` or `elsewhere`.
constexpr double flagged_beyond = 0.3;

}  // namespace

int main(int argc, char** argv) {
    const bool frames = argc > 1 && std::strcmp(argv[1], "--frames") == 0;
    analysis::set_fp_environment();
    auto source = std::make_unique<image::Raster>();
    auto strip = std::make_unique<image::Raster>(image::Raster::Layout::strip);
    auto rotated = std::make_unique<image::Raster>(image::Raster::Layout::strip);

    // Each slit frame is counted twice, once in tall or short_ and once under its extra, so
    // overall totals add tall and short_ alone.
    Errors tall, short_, by_extra[slit_scene::extra_count];
    int disagreeing = 0, unflagged = 0, slits = 0;
    int photos_no_line = 0, photos = 0;
    std::vector<slit_scene::TableFrame> table = slit_scene::slit_table();
    for (slit_scene::TableFrame& f : slit_scene::trap_table()) table.push_back(std::move(f));
    for (const slit_scene::TableFrame& f : table) {
        load(f.scene, *source);
        const run::SearchTrace trace = run::trace_search(*source, f.scene.width, f.scene.height, *strip, *rotated);
        const trust::Assessment a = trust::assess(*source, f.scene.width, f.scene.height, trace);
        const trust::SecondOpinion& fit = a.fit;
        const trust::Bracket& range = a.bracket;
        const double search_error = std::fabs(trace.outcome.degrees - f.upright_degrees);
        ++slits;
        if (a.warnings.has(anglerot::result::Warning::disagrees)) ++disagreeing;
        // Counted however the search ended, unlike the search error list below. A search 0.4
        // degrees off counts here only if it carries neither warning.
        if (search_error > flagged_beyond && !a.warnings.has(anglerot::result::Warning::disagrees) &&
            !a.warnings.has(anglerot::result::Warning::elsewhere))
            ++unflagged;
        // Must follow assess, which still reads the frame. The same raster takes the next frame,
        // and load would not overwrite rows below a shorter one.
        source->zero_rows(f.scene.height);
        Errors& group = f.scene.height >= 200 ? tall : short_;
        // Pointers, so that the same update reaches both groups in place.
        for (Errors* e : {&group, &by_extra[static_cast<int>(f.extra)]}) {
            ++e->frames;
            if (fit.angle) {
                const double err = std::fabs(*fit.angle - f.upright_degrees);
                e->fit.push_back(err);
                // The floor keeps the ratio finite when the standard error is zero. Reading the
                // error here relies on the fit supplying one whenever it supplies an angle.
                e->in_errors.push_back(err / std::max<double>(*fit.error, 1e-9));
                // With a standard error of 0.01 degrees the limit is 3 * 0.01 + 0.02 = 0.05
                // degrees.
                if (err <= 3 * *fit.error + allowance_degrees) ++e->within_allowance;
            } else {
                ++e->no_line;
            }
            // Only searches that ended with a result enter the rota.in quantiles, so these may
            // rest on fewer frames than the n column shows.
            if (trace.outcome.end == run::SearchEnd::result) e->search.push_back(search_error);
        }
        if (frames) {
            // The temporary strings behind c_str() live until the whole printf call has finished.
            std::printf("%-48s column %4d  rota.in %9.4f [%s, %s]  fit %s  error %s  %s\n", f.name.c_str(),
                        trace.outcome.peak_column, trace.outcome.degrees,
                        range.low ? std::to_string(*range.low).c_str() : "open",
                        range.high ? std::to_string(*range.high).c_str() : "open",
                        fit.angle ? std::to_string(*fit.angle).c_str() : "none",
                        fit.error ? std::to_string(*fit.error).c_str() : "none", anglerot::result::warnings_text(a.warnings).c_str());
        }
    }
    // These frames have no true angle to compare with, so they stay out of the error groups; only
    // whether the fit declines to give an angle is counted.
    for (const slit_scene::TableFrame& f : slit_scene::no_slit_table()) {
        load(f.scene, *source);
        const run::SearchTrace trace = run::trace_search(*source, f.scene.width, f.scene.height, *strip, *rotated);
        const trust::Assessment a = trust::assess(*source, f.scene.width, f.scene.height, trace);
        const trust::SecondOpinion& fit = a.fit;
        source->zero_rows(f.scene.height);
        ++photos;
        if (!fit.angle) ++photos_no_line;
        if (frames)
            std::printf("%-48s column %4d  fit %s  %s\n", f.name.c_str(), trace.outcome.peak_column,
                        fit.angle ? std::to_string(*fit.angle).c_str() : "none", anglerot::result::warnings_text(a.warnings).c_str());
    }

    std::printf("\nThe example's slit (make_example 40 640 TILT SEED):\n\n");
    std::printf("| tilt | seed | rota.in | bracket | fit | warnings |\n|--:|--:|--:|:-:|--:|---|\n");
    for (const double tilt : {1.5, 0.5}) {
        for (std::uint64_t seed = 1; seed <= 8; ++seed) {
            // Everything but tilt and seed keeps the scene's defaults, as make_example starts
            // from.
            slit_scene::Scene s;
            s.tilt_degrees = tilt;
            s.seed = seed;
            load(s, *source);
            const run::SearchTrace trace = run::trace_search(*source, s.width, s.height, *strip, *rotated);
            const trust::Assessment a = trust::assess(*source, s.width, s.height, trace);
            source->zero_rows(s.height);
            // A missing bracket end or fit prints as nan, which keeps the table's columns in
            // place.
            std::printf("| %.1f | %d | %.8g | %.4f .. %.4f | %.4f ± %.4f | %s |\n", tilt, static_cast<int>(seed),
                        trace.outcome.degrees, a.bracket.low.value_or(NAN), a.bracket.high.value_or(NAN),
                        a.fit.angle.value_or(NAN), a.fit.error.value_or(NAN), anglerot::result::warnings_text(a.warnings).c_str());
        }
    }

    std::printf("\nAbsolute error in degrees against the turn that stands the slit upright.\n\n");
    std::printf("| frames | n | fit median | fit p95 | fit max | no-line | error / se median | error / se max | "
                "within 3 se + 0.02 | rota.in median | rota.in p95 | rota.in max |\n");
    std::printf("|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n");
    row("slit spans >= 200 rows", tall);
    row("slit spans < 200 rows", short_);
    for (int e = 0; e < slit_scene::extra_count; ++e)
        row(slit_scene::extra_name(static_cast<slit_scene::Extra>(e)), by_extra[e]);
    // The denominator is the number of fits, not frames: slits given no-line are reported
    // separately below.
    const int fitted = static_cast<int>(tall.fit.size() + short_.fit.size());
    std::printf("\nFit within 3 standard errors + 0.02 degrees of the truth: %d of %d fits.\n",
                tall.within_allowance + short_.within_allowance, fitted);
    std::printf("Frames without a slit given no-line: %d of %d; slits given no-line: %d of %d.\n", photos_no_line,
                photos, tall.no_line + short_.no_line, slits);
    std::printf("Slits where rota.in and the fit disagree: %d of %d; rota.in off by more than %.1f degrees without "
                "disagrees or elsewhere: %d.\n",
                disagreeing, slits, flagged_beyond, unflagged);
}
