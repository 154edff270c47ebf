// One image of a batch as the report receives it: the fields of its CSV row
// and, when it was measured by this run, the angle texts its run printed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "run/search_trace.hpp"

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
    // How far the angle can be trusted, as the CSV holds it: degrees, empty
    // when there is no such bound or fit; warnings joined by ';'.
    std::string range_low;
    std::string range_high;
    std::string fit_angle;
    std::string fit_error;
    std::string warnings;
    // The search as the batch's worker traced it, with the image's size; a
    // row without it is measured again for the report.
    std::optional<run::SearchTrace> trace;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The pictures the worker made of it, as a file; empty when it made none.
    std::string pictures_file;
    // Why it failed, in plain words; empty for a measured row and for rows
    // written before the batch gave reasons.
    std::string reason;
};

}  // namespace anglerot::report
