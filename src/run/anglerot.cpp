// anglerot: the run sequence.
#include "run/program_run.hpp"

int main() { anglerot::run::run_program(); }
