#pragma once
// The worker: the child process that measures one frame in its scratch
// directory. It loads the frame (the program's own reading for a plain grey
// map, a decoder for the formats instruments write), runs the program's own
// search, records and stops, so that its output is the program's output for
// the same values; then it leaves its assessment of the angle beside rota.in,
// and with `pictures` the report's pictures of the image.
// On request the program itself measures, and a worker traces the search
// afterwards.
#include "batch/signals.hpp"

namespace anglerot::batch {

// Called in the child, in its scratch directory, with descriptors 0 to 2 in
// place. Measures rotain.pgm and never returns.
// `signals`: what the program would have started with.
[[noreturn]] void measure_in_worker(const InheritedSignals& signals, bool pictures);

// The same with the program itself measuring a plain grey map: returns when
// rotain.pgm is for the program (a plain grey map, anything unknown, anything
// that is not a regular file or cannot be opened: the program says what is
// wrong with it). A frame only the worker can decode is measured at once.
void measure_decoded_frame(const InheritedSignals& signals, bool pictures);

// Once the program has measured rotain.pgm: traces the search of the same
// frame, leaves the assessment and ends with status 0.
[[noreturn]] void assess_measured_frame(bool pictures);

}  // namespace anglerot::batch
