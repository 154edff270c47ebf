// One frame's result as every part of the batch passes it on: the CSV row,
// the worker's message and the report are made from this one value.
#pragma once

#include <string>

#include "result/printed.hpp"
#include "result/status.hpp"
#include "result/warning.hpp"

namespace anglerot::result {

// Which bytes were read. All empty when the frame was not a readable
// regular file, so that a missing file matches a missing file.
struct Fingerprint {
    std::string size;          // bytes, decimal
    std::string mtime;         // UTC, ISO 8601 with nanoseconds
    std::string content_hash;  // "xxh3:" and 16 hex digits
    bool operator==(const Fingerprint&) const = default;
};

// Which frame was measured, which bytes it held, and by what.
struct Identity {
    std::string canonical_path;  // links, "." and ".." resolved
    Fingerprint bytes;
    std::string version;         // "anglerot " and the version that measured it
    bool operator==(const Identity&) const = default;
};

// How far the angle can be trusted. Degrees with the program's digits;
// empty for an open side of the bracket or without a fit.
struct Trust {
    Printed range_low;
    Printed range_high;
    Printed fit_angle;
    Printed fit_error;
    WarningSet warnings;
    bool operator==(const Trust&) const = default;
};

// The angle, trials and column keep the program's own digits: the row must
// show exactly what the program printed, whichever program printed it.
struct FrameResult {
    std::string file;        // as listed
    RowStatus status;
    Printed angle;           // rota.in's first line without its leading blank; empty when none
    Printed trials;          // from the count record, when it is the last one
    Printed column;          // from the first "Colonne maximale=" record
    std::string diagnostic;  // standard error, lines joined by " | "
    Identity identity;
    Trust trust;
    std::string reason;  // a failed row's cause in plain words; empty when measured
    bool operator==(const FrameResult&) const = default;
};

}  // namespace anglerot::result
