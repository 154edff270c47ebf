// fingerprint_cost PROGRAM FRAME [rounds]: what identifying a frame costs
// beside measuring it. PROGRAM is an absolute path. Times, taking turns, each
// `rounds` times:
//   run    - PROGRAM measuring a copy of FRAME in a fresh directory;
//   program - FRAME loaded into a raster as the program loads it;
//   read   - FRAME loaded through a window kept from round to round, as a
//            pool worker loads it, without a hash;
//   hashed - the same with each window hashed as it comes and the rest
//            at the end (HashingWitness): the worker's load;
//   hash   - fingerprint_of(FRAME): the read and hash a resume does;
//   copy   - copy_with_fingerprint(FRAME): the read-only copy, hashed, that
//            the batch gives the program with --run-program;
// and prints the medians of wall time and of CPU time (user and system; the
// program's through wait4) and their ratios to the run. What the worker's
// fingerprint adds to a measurement is hashed - program (and hashed - read for
// the hash alone). On a shared machine the CPU times are the steadier figure.
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch/plan/fingerprint.hpp"
#include "batch/worker/hashing_witness.hpp"
#include "image/file_memory.hpp"
#include "image/load_sequence.hpp"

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

struct QuietSteps {
    struct Held {};
    Held at(const anglerot::frame::Statement&) { return {}; }
    [[noreturn]] void fail(std::string_view text) {
        std::fprintf(stderr, "load failed: %.*s\n", static_cast<int>(text.size()), text.data());
        std::exit(1);
    }
    [[noreturn]] void out_of_memory() { fail("memory"); }
    void announce() {}
};

// The worker's load, with its hash or without.
anglerot::image::ImageSize load_through_window(const char* path, anglerot::image::Raster& raster,
                                               anglerot::image::FileMemory& window, bool hash) {
    constexpr std::size_t window_bytes = 1024 * 1024;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    anglerot::batch::HashingWitness identity(path, [](const anglerot::batch::Fingerprint& f) {
        if (f.content_hash.empty()) std::exit(1);
    });
    if (!identity.follow(fd)) std::exit(1);
    anglerot::image::WindowSource source{fd, identity.size(), &window, window_bytes, {}};
    if (hash)
        source.watch = [&identity](std::size_t offset, std::span<const char> bytes) {
            identity.piece(offset, bytes.data(), bytes.size());
        };
    anglerot::image::InputFile file;
    file.serve_windows_at_open(std::move(source));
    QuietSteps steps;
    const anglerot::image::ImageSize size = anglerot::image::load_sequence(path, file, raster, steps);
    if (hash) identity.read_ended({window.bytes(), window_bytes});
    close(fd);
    return size;
}

anglerot::image::ImageSize load_mapped(const char* path, anglerot::image::Raster& raster) {
    anglerot::image::InputFile file;
    file.never_write();
    QuietSteps steps;
    return anglerot::image::load_sequence(path, file, raster, steps);
}

struct Timing {
    std::vector<double> wall, cpu;
    template <class F>
    void time(F&& f) {
        const double t = now(), c = cpu_now();
        f();
        cpu.push_back(cpu_now() - c);
        wall.push_back(now() - t);
    }
};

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
    Timing mapped, read, hashed;
    anglerot::image::FileMemory window;
    anglerot::image::Raster raster;
    if (!raster.reserved()) return 1;
    for (int r = 0; r < rounds; ++r) {
        mapped.time([&] { load_mapped(argv[2], raster); });
        read.time([&] { load_through_window(argv[2], raster, window, false); });
        hashed.time([&] { load_through_window(argv[2], raster, window, true); });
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
    const auto line = [&](const char* what, const Timing& t) {
        std::printf("%-34s wall %.5f s (%.2f%% of a measurement), cpu %.5f s (%.2f%%)\n", what, median(t.wall),
                    100 * median(t.wall) / m, median(t.cpu), 100 * median(t.cpu) / mc);
    };
    line("load as the program does", mapped);
    line("load through a window, no hash", read);
    line("load through a window, hashed", hashed);
    std::printf("the worker's fingerprint adds (hashed - program): wall %.2f%%, cpu %.2f%% of a measurement\n",
                100 * (median(hashed.wall) - median(mapped.wall)) / m,
                100 * (median(hashed.cpu) - median(mapped.cpu)) / mc);
    std::printf("the hash alone (hashed - read): wall %.2f%%, cpu %.2f%%\n",
                100 * (median(hashed.wall) - median(read.wall)) / m, 100 * (median(hashed.cpu) - median(read.cpu)) / mc);
    std::printf("medians of %d rounds\n", rounds);
    return 0;
}
