/*
 * Fills each field only once the search got far enough to have printed it, so a search that never
 * converged still gives trials and column.
 */
#include "result/search_fields.hpp"

namespace anglerot::result {

SearchFields search_fields(const run::SearchOutcome& o) {
    SearchFields f;
    if (o.end == run::SearchEnd::no_bright_column) return f;  // stops before any count or trial
    f.trials = Printed::integer(o.trials);
    if (o.trials > 0) f.column = Printed::integer(o.peak_column);
    if (o.end == run::SearchEnd::result) f.angle = Printed::real(o.degrees);
    return f;
}

}  // namespace anglerot::result
