// fingerprint_cost PROGRAM FRAME [rounds]: what identifying a frame costs
// beside measuring it. Times, taking turns, each `rounds` times:
//   run   - PROGRAM measuring a copy of FRAME in a fresh directory;
//   hash  - fingerprint_of(FRAME): the read and hash a resume does;
//   copy  - copy_with_fingerprint(FRAME): the read-only copy, hashed, that
//           the batch gives the program;
// and prints the medians of wall time and of CPU time (user and system; the
// program's through wait4) and their ratios to the run. On a shared machine
// the CPU times are the steadier figure.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/fingerprint.hpp"

extern char** environ;

namespace {

double now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double cpu_now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Returns the program's CPU time.
double run_program(const char* program, const std::string& dir) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    char* argv[] = {const_cast<char*>(program), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) != 0) std::exit(2);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    posix_spawn_file_actions_destroy(&actions);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: fingerprint_cost PROGRAM FRAME [rounds]\n");
        return 2;
    }
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 7;
    char pattern[] = "/tmp/fingerprint-cost.XXXXXX";
    const std::string dir = mkdtemp(pattern);
    const int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    // The program's directory gets its copy once; every run measures it.
    const std::string run_dir = dir + "/run";
    mkdir(run_dir.c_str(), 0700);
    const int run_fd = open(run_dir.c_str(), O_RDONLY | O_DIRECTORY);
    anglerot::batch::copy_with_fingerprint(argv[2], run_fd, "rotain.pgm");
    std::vector<double> run, hash, copy, run_cpu, hash_cpu, copy_cpu;
    for (int r = 0; r < rounds; ++r) {
        double t = now();
        run_cpu.push_back(run_program(argv[1], run_dir));
        run.push_back(now() - t);
        t = now();
        double c = cpu_now();
        const anglerot::batch::Fingerprint f = anglerot::batch::fingerprint_of(argv[2]);
        hash_cpu.push_back(cpu_now() - c);
        hash.push_back(now() - t);
        if (f.content_hash.empty()) return 1;
        t = now();
        c = cpu_now();
        anglerot::batch::copy_with_fingerprint(argv[2], dir_fd, "copy.pgm");
        copy_cpu.push_back(cpu_now() - c);
        copy.push_back(now() - t);
        unlinkat(dir_fd, "copy.pgm", 0);
    }
    unlinkat(run_fd, "rotain.pgm", 0);
    unlinkat(run_fd, "rota.in", 0);
    rmdir(run_dir.c_str());
    rmdir(dir.c_str());
    const double m = median(run);
    const double mc = median(run_cpu);
    std::printf("wall: measurement %.4f s, hash %.5f s (%.2f%%), copy with hash %.5f s (%.2f%%)\n", m, median(hash),
                100 * median(hash) / m, median(copy), 100 * median(copy) / m);
    std::printf("cpu:  measurement %.4f s, hash %.5f s (%.2f%%), copy with hash %.5f s (%.2f%%)\n", mc,
                median(hash_cpu), 100 * median(hash_cpu) / mc, median(copy_cpu), 100 * median(copy_cpu) / mc);
    std::printf("medians of %d rounds\n", rounds);
    return 0;
}
