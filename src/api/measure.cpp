// measure(): the program's search on an image in memory, its stops turned
// into results.
#include <anglerot/anglerot.hpp>

#include <cstring>
#include <new>
#include <stdexcept>
#include <string_view>

#include "api/diagnostic.hpp"
#include "api/fp_scope.hpp"
#include "api/measure_raster.hpp"
#include "image/raster.hpp"
#include "run/search_trace.hpp"
#include "trust/assess.hpp"
#include "text/real_format.hpp"

namespace anglerot {

namespace {

void check(const ImageView& view) {
    if (view.width < 0 || view.height < 0 || view.width > max_side || view.height > max_side) {
        throw std::invalid_argument("anglerot::measure: an image of " + std::to_string(view.width) + " x " +
                                    std::to_string(view.height) + " pixels; each side must lie in 0.." +
                                    std::to_string(max_side));
    }
    if (view.width == 0 || view.height == 0) return;
    if (view.pixels == nullptr) throw std::invalid_argument("anglerot::measure: null pixels");
    if (view.row_stride != 0 && view.row_stride < view.width) {
        throw std::invalid_argument("anglerot::measure: a row stride of " + std::to_string(view.row_stride) +
                                    " is shorter than a row of " + std::to_string(view.width));
    }
}

// The program's source raster after its load: the image from (1, 1), and
// zeros everywhere else, which a narrow image's strip reaches into.
void place(const ImageView& view, image::Raster& source) {
    // An empty image may come with no pixels at all.
    if (view.width == 0 || view.height == 0) return;
    const std::ptrdiff_t stride = view.row_stride == 0 ? view.width : view.row_stride;
    source.prefault_rows(view.height);
    for (int y = 0; y < view.height; ++y) {
        std::memcpy(source.row(y + 1).data(), view.pixels + y * stride,
                    static_cast<std::size_t>(view.width) * sizeof(std::int32_t));
    }
}

Measurement unmeasurable(std::string_view text) {
    Measurement m;
    m.status = Status::unmeasurable;
    m.diagnostic = api::runtime_diagnostic({}, text);
    return m;
}

TurnKind kind_of(run::TurnKind kind) {
    switch (kind) {
        case run::TurnKind::trial:
            return TurnKind::trial;
        case run::TurnKind::probe_ahead:
            return TurnKind::probe_ahead;
        case run::TurnKind::probe_behind:
            break;
    }
    return TurnKind::probe_behind;
}

Measurement from_trace(const run::SearchTrace& trace) {
    Measurement m;
    switch (trace.outcome.end) {
        case run::SearchEnd::no_bright_column:
        case run::SearchEnd::no_convergence:
        case run::SearchEnd::no_positive_peak:
            m = unmeasurable(run::end_text(trace.outcome.end));
            break;
        case run::SearchEnd::result: {
            m.angle = trace.outcome.degrees;
            char digits[text::real_text_capacity];
            m.angle_text.assign(digits, text::format_real(m.angle, digits));
            m.rota_in = " " + m.angle_text + "\n";
            break;
        }
    }
    // The program stops before its first trial when no column is bright: no
    // column is printed then.
    if (trace.outcome.end != run::SearchEnd::no_bright_column) m.brightest_column = trace.outcome.peak_column;
    m.trials = trace.outcome.trials;
    m.chosen_trial = trace.outcome.chosen;
    m.turns.reserve(trace.turns.size());
    for (const run::TracedTurn& t : trace.turns) m.turns.push_back({t.angle, t.degrees, t.peak, kind_of(t.kind), t.trial});
    return m;
}

}  // namespace

namespace api {

Measurement out_of_memory() {
    Measurement m;
    m.status = Status::out_of_memory;
    m.diagnostic = memory_diagnostic({});
    return m;
}

Measurement measure_raster(const image::Raster& source, std::int32_t width, std::int32_t height,
                           image::Raster& strip, image::Raster& rotated) {
    try {
        const run::SearchTrace trace = run::trace_search(source, width, height, strip, rotated);
        Measurement m = from_trace(trace);
        if (m.ok()) {
            const trust::Assessment a = trust::assess(source, width, height, trace);
            m.trust = {a.bracket.low, a.bracket.high, a.fit.angle, a.fit.error, a.warnings};
        }
        return m;
    } catch (const std::bad_alloc&) {
        return out_of_memory();
    }
}

}  // namespace api

using api::out_of_memory;

Measurement measure(const ImageView& view) {
    check(view);
    const api::FpScope fp;
    // Fresh per call: they arrive zeroed, and only the pages the strip
    // touches cost anything.
    image::Raster strip(image::Raster::Layout::strip);
    image::Raster rotated(image::Raster::Layout::strip);
    if (!strip.reserved() || !rotated.reserved()) return out_of_memory();
    // The search reads the image's columns and the 15 of its strip: within
    // the image's rows when it is that wide, so those are read in place.
    // A narrower image's strip reaches past its last column, where the
    // program holds zeros: that one is placed in a zeroed raster.
    const bool in_place = view.width >= run::strip_width && view.height > 0;
    image::Raster source = in_place ? image::Raster::borrowing(view.pixels, static_cast<std::size_t>(
                                                                                view.row_stride == 0 ? view.width
                                                                                                     : view.row_stride))
                                    : image::Raster();
    if (!source.reserved()) return out_of_memory();
    if (!in_place) place(view, source);
    return api::measure_raster(source, view.width, view.height, strip, rotated);
}

Measurement measure(const Image& image) { return measure(image.view()); }

}  // namespace anglerot
