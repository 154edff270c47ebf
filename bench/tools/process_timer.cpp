// process_timer RUNS DIR -- NAME=COMMAND... : runs each command RUNS times in
// DIR, in turn (a, b, c, a, b, c, ...), output thrown away, and prints for each
// the minimum and median wall time of the whole process and its peak resident
// memory.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "quiet_spawn.hpp"

namespace {

struct Program {
    std::string name;
    std::string command;
    std::vector<double> milliseconds;
    long peak_kib = 0;
    int status = -1;
};

void run_once(Program& program) {
    std::vector<std::string> words = bench::words_of(program.command);
    const double start = bench::now_ms();
    const pid_t pid = bench::spawn_quietly(std::move(words));
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double elapsed = bench::now_ms() - start;
    program.milliseconds.push_back(elapsed);
    program.peak_kib = std::max(program.peak_kib, usage.ru_maxrss);
    program.status = bench::exit_code(status);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || std::string(argv[3]) != "--") {
        std::fprintf(stderr, "usage: process_timer RUNS DIR -- NAME=COMMAND...\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    if (chdir(argv[2]) != 0) {
        std::perror(argv[2]);
        return 2;
    }
    std::vector<Program> programs;
    for (int i = 4; i < argc; ++i) {
        std::string named = argv[i];
        const auto eq = named.find('=');
        programs.push_back(Program{named.substr(0, eq), named.substr(eq + 1), {}, 0, -1});
    }
    for (Program& p : programs) run_once(p);  // warm the page cache and the binaries
    for (Program& p : programs) p.milliseconds.clear();
    for (int r = 0; r < runs; ++r)
        for (Program& p : programs) run_once(p);
    std::printf("%-16s %10s %10s %12s %7s\n", "program", "min ms", "median ms", "peak RSS KiB", "status");
    for (Program& p : programs) {
        std::sort(p.milliseconds.begin(), p.milliseconds.end());
        std::printf("%-16s %10.2f %10.2f %12ld %7d\n", p.name.c_str(), p.milliseconds.front(),
                    p.milliseconds[p.milliseconds.size() / 2], p.peak_kib, p.status);
    }
    return 0;
}
