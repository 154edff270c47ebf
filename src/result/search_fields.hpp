// The angle, trials and column a row holds after the program's search: what
// its records and rota.in show, taken from the search in this one place.
#pragma once

#include "result/printed.hpp"
#include "run/search_sequence.hpp"

namespace anglerot::result {

struct SearchFields {
    Printed angle;   // rota.in's angle, when the search found one
    Printed trials;  // the count record: once any trial ran
    Printed column;  // the first "Colonne maximale=" record: once a trial printed it
};

SearchFields search_fields(const run::SearchOutcome& outcome);

}  // namespace anglerot::result
