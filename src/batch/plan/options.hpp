#pragma once
// The command line.
#include <optional>
#include <string>
#include <vector>

namespace anglerot::batch {

inline constexpr int exit_usage = 64;  // sysexits' EX_USAGE

struct Options {
    std::vector<std::string> paths;
    std::optional<std::string> from;  // "-" for standard input
    bool null_separated = false;
    std::optional<std::string> output;
    unsigned jobs = 0;  // 0: one per core available to the process
    unsigned shard_k = 1;
    unsigned shard_n = 1;
    bool run_program = false;  // --run-program, or --program given
    std::optional<std::string> program;
    bool recursive = false;
    std::optional<std::string> report;  // --report FILE.html
    bool retry_failed = false;
    std::optional<std::string> watch;  // --watch DIR
    unsigned report_interval = 60;     // seconds between two pages with --watch
};

struct ParseOutcome {
    enum class Kind { run, done, usage_error } kind = Kind::run;
    std::string text;  // help or version text, or the one-line error
};

ParseOutcome parse_options(int argc, char** argv, Options& options);

// The number of cores this process may run on.
unsigned available_cores();

}  // namespace anglerot::batch
