// The system-call seam against the plain calls: a whole read of a frame
// file, and a small pread alone, where a wrapper's cost would show most.
// In a release build the two should be the same code.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sys/calls.hpp"

namespace {

// A 2200 x 2200 grey map's worth of text (about 19 MB), made once; the name
// goes at once, the open descriptor stays.
int frame_fd() {
    static const int fd = [] {
        const char* tmpdir = std::getenv("TMPDIR");
        const std::string p = std::string(tmpdir != nullptr ? tmpdir : "/tmp") + "/seam_bench." + std::to_string(getpid());
        std::FILE* f = std::fopen(p.c_str(), "w");
        std::fprintf(f, "P2\n2200 2200\n4095\n");
        for (long i = 0; i < 2200L * 2200L; ++i)
            std::fprintf(f, "%ld%c", i * 7919 % 4096, i % 2200 == 2199 ? '\n' : ' ');
        std::fclose(f);
        const int opened = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
        ::unlink(p.c_str());
        return opened;
    }();
    return fd;
}

template <bool through_seam>
void WholeFrameRead(benchmark::State& state) {
    const int fd = frame_fd();
    const off_t size = lseek(fd, 0, SEEK_END);
    std::vector<char> buffer(static_cast<std::size_t>(size));
    constexpr std::size_t piece = 1024 * 1024;
    for (auto _ : state) {
        for (off_t got = 0; got < size;) {
            const std::size_t want = std::min<std::size_t>(piece, static_cast<std::size_t>(size - got));
            const ssize_t n = through_seam ? anglerot::sys::pread(fd, buffer.data() + got, want, got)
                                           : ::pread(fd, buffer.data() + got, want, got);
            if (n <= 0) break;
            got += n;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * size);
}

template <bool through_seam>
void SmallPread(benchmark::State& state) {
    const int fd = frame_fd();
    char byte;
    for (auto _ : state) {
        const ssize_t n = through_seam ? anglerot::sys::pread(fd, &byte, 1, 7) : ::pread(fd, &byte, 1, 7);
        benchmark::DoNotOptimize(n);
    }
}

}  // namespace

BENCHMARK(WholeFrameRead<false>)->Name("SeamWholeFrameRead/direct")->Unit(benchmark::kMillisecond);
BENCHMARK(WholeFrameRead<true>)->Name("SeamWholeFrameRead/seam")->Unit(benchmark::kMillisecond);
BENCHMARK(SmallPread<false>)->Name("SeamSmallPread/direct");
BENCHMARK(SmallPread<true>)->Name("SeamSmallPread/seam");
