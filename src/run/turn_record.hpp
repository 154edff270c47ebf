// The record that announces each turn of the strip.
#pragma once

namespace anglerot::run {

// Writes "Angle recu = " with `angle` in degrees and " deg." to standard
// output, as statement 31 of rotationREMIX: the record belongs to the
// rotation routine, which the search calls right after it.
void announce_turn(float angle);

}  // namespace anglerot::run
