// One image of a batch as the report receives it: the fields of its CSV row
// and, when it was measured by this run, the angle texts its run printed.
#pragma once

#include <string>
#include <vector>

namespace anglerot::report {

struct ImageRow {
    std::string file;
    std::string status;      // exit status, or "signal N"
    std::string angle;       // as rota.in holds it, without the leading blank
    std::string trials;      // from the count record
    std::string column;      // from the first "Colonne maximale=" record
    std::string diagnostic;  // standard error, lines joined by " | "
    // A row resumed from an earlier run has no records: only its fields can
    // be compared with the recomputed search.
    bool has_records = false;
    std::vector<std::string> printed_angles;  // every "Angle recu =" text, in order
};

}  // namespace anglerot::report
