// process_timer RUNS DIR -- NAME=COMMAND... : runs each command RUNS times in
// DIR, in turn (a, b, c, a, b, c, ...), output thrown away, and prints for each
// the minimum and median wall time of the whole process and its peak resident
// memory.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Compares commands by running each as a child process and measuring it from outside. Each
// NAME=COMMAND argument becomes one record, and a single routine runs a record's command once and
// adds the measurements to it. The main function calls that routine for a warm-up round, drops
// those times, then runs the counted rounds and sorts each record's times for printing. A command
// that cannot be started ends the whole tool.
extern char** environ;

namespace {

struct Program {
    std::string name;
    std::string command;
    std::vector<double> milliseconds;
    long peak_kib = 0;
    int status = -1;
};

// A monotonic clock is not moved by changes to the system time, so the difference of two calls is
// a usable duration.
double now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

void run_once(Program& program) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The command's words, split at blanks; no shell in between.
    std::vector<std::string> words;
    // Runs of blanks give no empty words: in "a  b" the search from index 2 finds a blank right
    // there, so nothing is pushed and the scan moves to index 3. Quotes have no special meaning.
    for (std::size_t at = 0; at < program.command.size();) {
        const std::size_t blank = std::min(program.command.find(' ', at), program.command.size());
        if (blank > at) words.push_back(program.command.substr(at, blank - at));
        at = blank + 1;
    }
    std::vector<char*> argv;
    // These pointers lead into the strings in words, which must stay alive and unchanged until the
    // spawn.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const double start = now_ms();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    // Unlike waitpid, wait4 also hands back the resource usage of this one child, which supplies
    // the peak memory below.
    wait4(pid, &status, 0, &usage);
    const double elapsed = now_ms() - start;
    posix_spawn_file_actions_destroy(&actions);
    program.milliseconds.push_back(elapsed);
    program.peak_kib = std::max(program.peak_kib, usage.ru_maxrss);
    // A child killed by signal 9 is recorded as 137, which keeps it apart from small exit codes.
    program.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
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
        // Without an equals sign eq is npos, and npos + 1 wraps to 0, so the whole argument serves
        // as both name and command.
        programs.push_back(Program{named.substr(0, eq), named.substr(eq + 1), {}, 0, -1});
    }
    for (Program& p : programs) run_once(p);  // warm the page cache and the binaries
    // Only the times are dropped; the peak memory still takes in the warm-up run.
    for (Program& p : programs) p.milliseconds.clear();
    for (int r = 0; r < runs; ++r)
        for (Program& p : programs) run_once(p);
    std::printf("%-16s %10s %10s %12s %7s\n", "program", "min ms", "median ms", "peak RSS KiB", "status");
    for (Program& p : programs) {
        std::sort(p.milliseconds.begin(), p.milliseconds.end());
        // With an even number of runs this is the upper of the two middle values: for 4 runs,
        // index 2, the third smallest.
        std::printf("%-16s %10.2f %10.2f %12ld %7d\n", p.name.c_str(), p.milliseconds.front(),
                    p.milliseconds[p.milliseconds.size() / 2], p.peak_kib, p.status);
    }
    return 0;
}
