#pragma once
// Frames the program cannot read (binary PGM, PNG, TIFF, FITS) are measured
// by the child itself: it decodes the frame and then runs the program's own
// search, records and stops, exactly as the program does after loading, so
// that the row is the row of the same values as a plain grey map.
#include <signal.h>

namespace batch {

inline constexpr int status_refused_frame = 5;

struct FrameChildSignals {
    const sigset_t* mask;
    const struct sigaction* pipe_action;
    const struct sigaction* file_size_action;
};

// Called in the child, in its scratch directory, before the program would be
// started. Returns at once when rotain.pgm is for the program (a plain grey
// map, anything unknown, anything that is not a regular file or cannot be
// opened: the program says what is wrong with it). Otherwise never returns.
void measure_if_decoded_frame(const FrameChildSignals& signals);

}  // namespace batch
