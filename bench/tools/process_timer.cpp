// process_timer RUNS [DIR] -- NAME=COMMAND... : runs each command RUNS times
// (in DIR when given), taking turns (a, b, c, a, b, c, ...), output thrown
// away, and prints for each the minimum and median of
//   wall     - the whole process, start to end
//   self     - CPU time of the process itself, without its children: read
//              from /proc/PID/schedstat (nanoseconds) once it has ended but
//              before it is reaped (waitid with WNOWAIT)
//   total    - CPU time of the process and all its children (wait4)
// so that the cost of a parent that runs other programs can be told apart
// from theirs even on a busy machine; then the peak resident memory of the
// largest process of any run (KiB) and the last run's exit status.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "quiet_spawn.hpp"

namespace {

struct Program {
    std::string name;
    std::vector<std::string> words;
    std::vector<double> wall, self, total;
    long peak_kib = 0;
    int status = -1;
};

void run_once(Program& p) {
    const double start = bench::now_ms();
    const pid_t pid = bench::spawn_quietly(p.words);
    siginfo_t info{};
    waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    const double elapsed = bench::now_ms() - start;
    double self_ns = 0;
    std::ifstream(("/proc/" + std::to_string(pid) + "/schedstat").c_str()) >> self_ns;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec * 1e-3; };
    p.wall.push_back(elapsed);
    p.self.push_back(self_ns * 1e-6);
    p.total.push_back(ms(usage.ru_utime) + ms(usage.ru_stime));
    p.peak_kib = std::max(p.peak_kib, usage.ru_maxrss);
    p.status = bench::exit_code(status);
}

std::pair<double, double> min_median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2]};
}

}  // namespace

int main(int argc, char** argv) {
    // The commands start after "--", the third word or, with a folder to run in, the fourth.
    const int dash = argc > 2 && std::string(argv[2]) == "--" ? 2 : 3;
    if (argc <= dash + 1 || std::string(argv[dash]) != "--") {
        std::fprintf(stderr, "usage: process_timer RUNS [DIR] -- NAME=COMMAND...\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    if (dash == 3 && chdir(argv[2]) != 0) {
        std::perror(argv[2]);
        return 2;
    }
    std::vector<Program> programs;
    for (int i = dash + 1; i < argc; ++i) {
        const std::string named = argv[i];
        const auto eq = named.find('=');
        programs.push_back(Program{named.substr(0, eq), bench::words_of(named.substr(eq + 1)), {}, {}, {}, 0, -1});
    }
    for (Program& p : programs) run_once(p);  // warm the page cache and the binaries
    for (Program& p : programs) p.wall.clear(), p.self.clear(), p.total.clear();
    for (int r = 0; r < runs; ++r)
        for (Program& p : programs) run_once(p);
    std::printf("%-16s %10s %10s %10s %10s %10s %10s %12s %7s\n", "program", "wall min", "wall med", "self min",
                "self med", "total min", "total med", "peak RSS KiB", "status");
    for (Program& p : programs) {
        const auto [wmin, wmed] = min_median(p.wall);
        const auto [smin, smed] = min_median(p.self);
        const auto [tmin, tmed] = min_median(p.total);
        std::printf("%-16s %10.2f %10.2f %10.2f %10.2f %10.2f %10.2f %12ld %7d\n", p.name.c_str(), wmin, wmed, smin,
                    smed, tmin, tmed, p.peak_kib, p.status);
    }
    return 0;
}
