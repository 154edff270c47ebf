// The lines the program prints on standard error when it stops, as text.
#pragma once

#include <string>
#include <string_view>

namespace anglerot::pipeline {

// Where the program stood when it stopped: a statement of its own, and
// whether that statement reads the input file (its line then names it).
struct Locus {
    int statement = 0;  // 0: none
    bool names_file = false;
};

// A run-time error (status 2 or 3).
std::string runtime_diagnostic(Locus at, std::string_view text);

// Refused storage (status 1).
std::string memory_diagnostic(Locus at);

}  // namespace anglerot::pipeline
