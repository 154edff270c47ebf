// Compares vector_cos_sin with the C library's cosf and sinf, bit for bit, on
// single-precision bit patterns: all 2^32 of them with --all.
//
//   trig_exhaustive_check [--all] [--stride N] [--range LO HI] [--threads T]
//
// LO and HI are inclusive hexadecimal patterns. Exit status 1 when a pattern
// differs on a machine where the program would use the vector path; where it
// would not, differences are only reported.
#include "analysis/vector_trig.hpp"

#include <gnu/libc-version.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Positions and counts are 64-bit because a full sweep has 2^32 patterns, one more than a 32-bit
// integer can hold.
struct Selection {
    std::uint64_t first = 0;  // pattern = first + k * stride, k < count
    std::uint64_t stride = 1;
    std::uint64_t count = 0;
};

// One of these serves all the workers of a single selection. The two counters are atomic, while
// reported is a plain int and may be touched only with the report mutex held.
struct Shared {
    std::atomic<std::uint64_t> next{0};
    std::atomic<std::uint64_t> differing{0};
    std::mutex report;
    int reported = 0;
};

// Both the number of positions a worker claims at a time and the length of its buffers, so a claim
// always fits them.
constexpr std::uint64_t chunk = 1 << 16;

// Runs in every worker thread. Each keeps its own buffers and claims chunks until none are left,
// so faster threads simply take more of them.
void check(const Selection& selection, Shared& shared) {
    std::vector<float> theta(chunk);
    std::vector<float> cosine(chunk);
    std::vector<float> sine(chunk);
    for (;;) {
        // The fetch_add gives each worker a different chunk, and next may run past count. With a
        // count of 100000, the claims start at 0, 65536 and 131072: the second is cut to 34464
        // patterns and the third returns.
        const std::uint64_t begin = shared.next.fetch_add(chunk);
        if (begin >= selection.count) return;
        const std::uint64_t end = std::min(begin + chunk, selection.count);
        const std::size_t n = end - begin;
        for (std::size_t k = 0; k < n; ++k) {
            const auto pattern = static_cast<std::uint32_t>(selection.first + (begin + k) * selection.stride);
            theta[k] = std::bit_cast<float>(pattern);
        }
        anglerot::analysis::vector_cos_sin(theta.data(), n, cosine.data(), sine.data());
        for (std::size_t k = 0; k < n; ++k) {
            float argument = theta[k];
            const float c = cosf(argument);
            // The empty assembly declares that it reads and writes argument, so the compiler must
            // treat the value given to sinf as new and cannot merge the calls. The value itself
            // stays as it was.
            asm("" : "+x"(argument));  // two calls, never one sincosf
            const float s = sinf(argument);
            // Comparing bits tells +0 from -0 and accepts a NaN that has the same bits; a float
            // comparison would do neither.
            const bool cosine_differs = std::bit_cast<std::uint32_t>(c) != std::bit_cast<std::uint32_t>(cosine[k]);
            const bool sine_differs = std::bit_cast<std::uint32_t>(s) != std::bit_cast<std::uint32_t>(sine[k]);
            if (!cosine_differs && !sine_differs) continue;
            // A pattern counts once even when both its cosine and its sine differ.
            shared.differing.fetch_add(1);
            const std::lock_guard<std::mutex> lock(shared.report);
            // Only the first 20 differences of a selection are printed, but the count above goes
            // on.
            if (shared.reported++ < 20) {
                std::printf("differs at %08x (%a): cosf %a, ours %a; sinf %a, ours %a\n",
                            std::bit_cast<std::uint32_t>(argument), static_cast<double>(argument),
                            static_cast<double>(c), static_cast<double>(cosine[k]), static_cast<double>(s),
                            static_cast<double>(sine[k]));
            }
        }
    }
}

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: trig_exhaustive_check [--all] [--stride N] [--range LO HI] [--threads T]\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Selection> selections;
    // hardware_concurrency may return 0 when the number is not known.
    unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--all") {
            selections.push_back({0, 1, std::uint64_t{1} << 32});
        } else if (arg == "--stride" && i + 1 < argc) {
            // Text that is not a number parses as 0 and is turned away here too.
            const std::uint64_t stride = std::strtoull(argv[++i], nullptr, 10);
            if (stride == 0) usage();
            // Rounds up so that the last partial step is kept: stride 3 gives 1431655766 patterns,
            // the last being 3 * 1431655765 = 0xFFFFFFFF.
            selections.push_back({0, stride, ((std::uint64_t{1} << 32) + stride - 1) / stride});
        } else if (arg == "--range" && i + 2 < argc) {
            const std::uint64_t lo = std::strtoull(argv[++i], nullptr, 16);
            const std::uint64_t hi = std::strtoull(argv[++i], nullptr, 16);
            if (hi < lo || hi > 0xFFFFFFFFu) usage();
            // Both ends belong to the range, so equal ends select one pattern.
            selections.push_back({lo, 1, hi - lo + 1});
        } else if (arg == "--threads" && i + 1 < argc) {
            threads = static_cast<unsigned>(std::max(1L, std::strtol(argv[++i], nullptr, 10)));
        } else {
            // An option without its values also lands here, since its branch asks for them in its
            // condition.
            usage();
        }
    }
    if (selections.empty()) usage();

    const char* version = gnu_get_libc_version();
    const bool usable = anglerot::analysis::vector_trig_usable();
    std::printf("C library %s (%s checked list); vector path %s here\n", version,
                anglerot::analysis::trig_checked_on(version) ? "on the" : "not on the", usable ? "used" : "not used");
    std::fflush(stdout);
    __builtin_cpu_init();
    // Asks about the processor alone, not about usable, so a machine that has both features but
    // leaves the vector path off is still compared.
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma")) {
        std::printf("no AVX2 and FMA here: nothing to compare\n");
        return 0;
    }

    const auto start = std::chrono::steady_clock::now();
    std::uint64_t patterns = 0;
    std::uint64_t differing = 0;
    for (const Selection& selection : selections) {
        // Made anew for each selection, so the claims start again at 0 and the 20 printed lines
        // are granted again.
        Shared shared;
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < threads; ++t) workers.emplace_back(check, std::cref(selection), std::ref(shared));
        // The workers hold references to selection and shared, so all must end before this
        // iteration does.
        for (std::thread& worker : workers) worker.join();
        patterns += selection.count;
        differing += shared.differing.load();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%llu patterns, %llu differing, %u threads, %.1f s\n", static_cast<unsigned long long>(patterns),
                static_cast<unsigned long long>(differing), threads, seconds);
    if (differing != 0 && usable) return 1;
    if (differing != 0) std::printf("the vector path must stay off here\n");
    return 0;
}
