// The pieces of the program's run that whoever runs it again needs: its
// set-up, its progress record for a frame another reader took, and its
// normal stop without the end of the process.
#pragma once

namespace anglerot::run {

// The file the program measures, in the current directory.
inline constexpr const char* input_file_name = "rotain.pgm";

// The floating-point environment, descriptors 0 to 2 held open, and SIGPIPE
// and SIGXFSZ ignored: a refused write must end in a diagnostic, not in a
// silent signal death.
void set_up_run();

// The record the loader writes once the header is read, for a frame whose
// header another reader took.
void announce_reading();

// How a run that ends normally ends: as the program's does, or by returning
// for the next frame once its output is written out.
enum class RunEnd { exit, next_frame };

// The program's normal stop but for its end: its output written out (a
// refusal is still the program's failure), the process kept for the next frame.
void write_out_for_next_frame();

}  // namespace anglerot::run
