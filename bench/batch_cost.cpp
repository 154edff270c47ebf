// batch_cost RUNS -- NAME=COMMAND... : runs each command RUNS times, taking
// turns, output thrown away, and prints for each the minimum and median of
//   wall     - the whole process, start to end
//   self     - CPU time of the process itself, without its children: read
//              from /proc/PID/schedstat (nanoseconds) once it has ended but
//              before it is reaped (waitid with WNOWAIT)
//   total    - CPU time of the process and all its children (wait4)
// so that the cost of a parent that runs other programs can be told apart
// from theirs even on a busy machine.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Program {
    std::string name;
    std::vector<std::string> words;
    std::vector<double> wall, self, total;
    int status = -1;
};

double now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

void run_once(Program& p) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& w : p.words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const double start = now_ms();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    siginfo_t info{};
    waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    const double elapsed = now_ms() - start;
    double self_ns = 0;
    std::ifstream(("/proc/" + std::to_string(pid) + "/schedstat").c_str()) >> self_ns;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    posix_spawn_file_actions_destroy(&actions);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec * 1e-3; };
    p.wall.push_back(elapsed);
    p.self.push_back(self_ns * 1e-6);
    p.total.push_back(ms(usage.ru_utime) + ms(usage.ru_stime));
    p.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::pair<double, double> min_median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2]};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || std::string(argv[2]) != "--") {
        std::fprintf(stderr, "usage: batch_cost RUNS -- NAME=COMMAND...\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    std::vector<Program> programs;
    for (int i = 3; i < argc; ++i) {
        const std::string named = argv[i];
        const auto eq = named.find('=');
        Program p{named.substr(0, eq), {}, {}, {}, {}, -1};
        const std::string command = named.substr(eq + 1);
        for (std::size_t at = 0; at < command.size();) {
            const std::size_t blank = std::min(command.find(' ', at), command.size());
            if (blank > at) p.words.push_back(command.substr(at, blank - at));
            at = blank + 1;
        }
        programs.push_back(p);
    }
    for (Program& p : programs) run_once(p);  // warm the page cache and the binaries
    for (Program& p : programs) p.wall.clear(), p.self.clear(), p.total.clear();
    for (int r = 0; r < runs; ++r)
        for (Program& p : programs) run_once(p);
    std::printf("%-10s %10s %10s %10s %10s %10s %10s %7s\n", "program", "wall min", "wall med", "self min",
                "self med", "total min", "total med", "status");
    for (Program& p : programs) {
        const auto [wmin, wmed] = min_median(p.wall);
        const auto [smin, smed] = min_median(p.self);
        const auto [tmin, tmed] = min_median(p.total);
        std::printf("%-10s %10.2f %10.2f %10.2f %10.2f %10.2f %10.2f %7d\n", p.name.c_str(), wmin, wmed, smin, smed,
                    tmin, tmed, p.status);
    }
    return 0;
}
