// library_cost: what measure() costs on a frame already in memory, against a
// whole anglerot run on the same frame's text (which it has to parse).
//   ANGLEROT_BENCH_PGM=frame.pgm ANGLEROT_PROGRAM=build/release/anglerot library_cost
// bench/library/library_ratios.sh runs it and gives the ratio.
#include <anglerot/anglerot.hpp>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// Times two routes to a result for the same frame: a library call on an image already in memory,
// and a complete child process started in a scratch folder that holds a copy of the frame. Both
// routes take their paths from environment variables through one helper. The first parses the
// frame once before its loop, while the second pays for process start, run and exit in each
// iteration.
extern char** environ;

namespace {

// A missing variable ends the whole benchmark process with status 2, so callers use the returned
// string without checking it.
std::string setting(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        std::fprintf(stderr, "library_cost: %s is not set\n", name);
        std::exit(2);
    }
    return value;
}

void measure_in_memory(benchmark::State& state) {
    const anglerot::ReadResult read = anglerot::read_pgm(setting("ANGLEROT_BENCH_PGM"));
    if (!read.ok()) {
        state.SkipWithError(read.diagnostic.c_str());
        return;
    }
    for (auto _ : state) {
        anglerot::Measurement m = anglerot::measure(read.image);
        // Keeps the compiler from dropping a result that is otherwise barely used, and the timed
        // work with it.
        benchmark::DoNotOptimize(m);
        if (!m.ok()) state.SkipWithError(m.diagnostic.c_str());
    }
}

void whole_program_run(benchmark::State& state) {
    const std::string program = setting("ANGLEROT_PROGRAM");
    char pattern[] = "/tmp/anglerot-library-cost.XXXXXX";
    // mkdtemp writes the final name over the X's, so the pattern must be a writable array.
    const std::filesystem::path scratch = mkdtemp(pattern);
    std::filesystem::copy_file(setting("ANGLEROT_BENCH_PGM"), scratch / "rotain.pgm");
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // Changes folder in the child alone; the benchmark's own working directory stays as it
        // was.
        posix_spawn_file_actions_addchdir_np(&actions, scratch.c_str());
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        pid_t pid = 0;
        int status = 0;
        // The order matters: waitpid runs only if a child was started, and status is examined only
        // once it has been filled in. Death by a signal counts as a failure, like a nonzero exit.
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0 || waitpid(pid, &status, 0) != pid ||
            !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the anglerot run failed");
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    std::filesystem::remove_all(scratch);
}

}  // namespace

BENCHMARK(measure_in_memory)->Unit(benchmark::kMillisecond)->UseRealTime();
// Real time is needed here because the work happens in the child, whose CPU time is not part of
// this process's own.
BENCHMARK(whole_program_run)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
