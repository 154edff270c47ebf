/*
 * Compares a row of the run's results with the search the report holds for the same image and
 * words each disagreement as one line. Numbers are compared in the form the program prints,
 * through search_fields and real_text, so the lines can quote both sides as they read. The helpers
 * for the chosen turn, the printed reals and printable names are shared with other parts of the
 * report.
 */
#include "report/consistency.hpp"

#include "result/search_fields.hpp"

namespace anglerot::report {

using run::SearchEnd;

// An unmeasurable image counts: it was searched, but without an angle to show for it.
bool run_loaded_image(result::RowStatus status) {
    return status.measured() || status.status == result::Status::unmeasurable;
}

// Probes carry a trial number too, so the kind must be checked as well. The pointer leads into the
// trace's own turns and is good only while those stay in place.
const run::TracedTurn* chosen_turn(const run::SearchTrace& trace) {
    for (const run::TracedTurn& turn : trace.turns)
        if (turn.kind == run::TurnKind::trial && turn.trial == trace.outcome.chosen) return &turn;
    return nullptr;
}

std::string real_text(float value) { return result::Printed::real(value).text(); }

std::string printable_name(const std::string& file) {
    std::string out = file;
    // Without the cast, bytes from 0x80 up could be negative where char is signed and would be
    // replaced too, spoiling UTF-8 names.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

namespace {

}  // namespace

std::vector<std::string> differences(const ImageRow& row, const Findings& findings) {
    std::vector<std::string> out;
    if (!run_loaded_image(row.status)) return out;  // stopped before the search: nothing to recompute
    const std::string name = printable_name(row.file) + ": ";
    // With no search to compare against, the reason is the only line.
    if (!findings.searched) {
        out.push_back(name + "the run measured it (status " + result::status_text(row.status) + ") but the report could not: " +
                      findings.why_not);
        return out;
    }
    const run::SearchTrace& trace = findings.trace;
    const bool ended_with_result = trace.outcome.end == SearchEnd::result;
    // The checks go on after a mismatch, so one image can yield several lines.
    if (ended_with_result != row.status.measured())
        out.push_back(name + "the run ended with status " + result::status_text(row.status) + " but the recomputed search " +
                      (ended_with_result ? "found an angle" : "found none"));
    const result::SearchFields e = result::search_fields(trace.outcome);
    if (e.angle != row.angle) {
        const run::TracedTurn* chosen = chosen_turn(trace);
        out.push_back(name + "rota.in holds angle '" + row.angle.text() + "' but the recomputed search chose " +
                      (chosen == nullptr ? std::string("no trial")
                                         : "trial " + std::to_string(trace.outcome.chosen) + " of " +
                                               std::to_string(trace.outcome.trials) + ", angle '" + e.angle.text() + "'"));
    }
    if (e.trials != row.trials)
        out.push_back(name + "the run counted '" + row.trials.text() + "' trials, the recomputed search '" + e.trials.text() + "'");
    if (e.column != row.column)
        out.push_back(name + "the run's brightest column is '" + row.column.text() + "', the recomputed one '" + e.column.text() +
                      "'");
    if (row.has_records) {
        const std::size_t printed = row.printed_angles.size();
        const std::size_t traced = trace.turns.size();
        if (printed != traced)
            out.push_back(name + "the run printed " + std::to_string(printed) + " angles, the recomputed search turned " +
                          std::to_string(traced) + " times");
        // Only the turns both sides have are compared, up to the first that differs. With 5 angles
        // printed and 7 turns traced, the count gives one line and the first 5 are still checked.
        for (std::size_t i = 0; i < std::min(printed, traced); ++i) {
            const std::string recomputed = real_text(trace.turns[i].degrees);
            if (row.printed_angles[i] != recomputed) {
                out.push_back(name + "turn " + std::to_string(i + 1) + ": the run printed angle '" +
                              row.printed_angles[i] + "', the recomputed search turned through '" + recomputed + "'");
                break;
            }
        }
    }
    return out;
}

}  // namespace anglerot::report
