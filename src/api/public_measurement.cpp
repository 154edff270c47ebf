/*
 * Copies a pipeline measurement into the public one. Status and diagnostic are filled in every
 * case; the search's numbers need a trace and the trust fields need an assessment, and what is
 * absent keeps its default.
 */
#include "api/public_measurement.hpp"

#include "frame/failure.hpp"
#include "result/printed.hpp"

namespace anglerot::api {

// The public statuses are the rows' statuses of the same numbers, whose
// meanings live in result::row_statuses.
static_assert(static_cast<int>(Status::ok) == frame::status_normal &&
              static_cast<int>(Status::out_of_memory) == frame::status_memory &&
              static_cast<int>(Status::runtime_error) == frame::status_runtime &&
              static_cast<int>(Status::unmeasurable) == frame::status_unmeasurable &&
              static_cast<int>(Status::refused_frame) == result::status_refused_frame);

namespace {

// probe_behind leaves the switch for the final return, so the function returns a value on every
// path.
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

}  // namespace

// A plain cast by number, which holds only while the assertions above do; a new status needs its
// own there.
Status public_status(result::RowStatus status) { return static_cast<Status>(result::status_number(status)); }

Measurement to_public(const pipeline::Measurement& measured) {
    Measurement m;
    m.status = public_status(measured.status);
    m.diagnostic = measured.diagnostic;
    if (!measured.trace) return m;
    const run::SearchOutcome& outcome = measured.trace->outcome;
    // Both texts derive from the one angle, and stay unset when the search ended without a result.
    if (outcome.end == run::SearchEnd::result) {
        m.angle = outcome.degrees;
        m.angle_text = result::Printed::real(m.angle).text();
        m.rota_in = " " + m.angle_text + "\n";
    }
    // The program stops before its first trial when no column is bright: no
    // column is printed then.
    if (outcome.end != run::SearchEnd::no_bright_column) m.brightest_column = outcome.peak_column;
    m.trials = outcome.trials;
    m.chosen_trial = outcome.chosen;
    m.turns.reserve(measured.trace->turns.size());
    for (const run::TracedTurn& t : measured.trace->turns)
        m.turns.push_back({t.angle, t.degrees, t.peak, kind_of(t.kind), t.trial});
    // The range comes from the bracket, the angle and its error from the fit.
    if (const auto& a = measured.assessment) m.trust = {a->bracket.low, a->bracket.high, a->fit.angle, a->fit.error, result::warnings_text(a->warnings)};
    return m;
}

}  // namespace anglerot::api
