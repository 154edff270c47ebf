// anglerot: rotain.pgm measured by the one pipeline, in the program's voice.
#include "pipeline/program_voice.hpp"

int main() { anglerot::pipeline::run_program(); }
