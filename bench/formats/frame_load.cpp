// Frames in several formats, each loaded into one raster as the batch's
// worker's pipeline loads it: the file read whole and hashed piece by piece
// (a HashingWitness), then decoded, or a plain grey map parsed from those
// bytes by the program's own loading sequence. Two ways: into fresh
// memory, as a worker's first frame, and into the memory kept from the frame
// before, as a pool worker's later frames. Timed: the load alone, and with
// kept memory the measurement as the library makes it (the load, then the
// traced search). The files take turns round after round, so that a change
// of load on the machine falls on all of them alike. Prints, per file, the
// least and the median time and their ratios to the first file's.
// Usage: frame_load <rounds> <name>=<file>...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "analysis/fp_environment.hpp"
#include "batch/worker/hashing_witness.hpp"
#include "pipeline/silent_voice.hpp"
#include "run/search_trace.hpp"

namespace {

using namespace anglerot;

struct Entry {
    std::string name;
    std::string path;
    std::vector<double> fresh;
    std::vector<double> kept;
    std::vector<double> whole;
};

struct Loaded {
    int width = 0, height = 0;
    std::string failure;
};

// The worker's load by the pipeline: read whole and hashed piece by piece,
// then decoded, or a plain grey map parsed from those bytes.
Loaded load(const std::string& path, pipeline::Workspace& ws) {
    batch::HashingWitness witness(path.c_str(), [](const batch::Fingerprint& f) {
        if (f.content_hash.empty()) std::exit(1);
    });
    const pipeline::Measurement m =
        pipeline::measure_silently(path.c_str(), {false, &witness, pipeline::FrameJob::Until::loaded}, ws);
    return {m.size.width, m.size.height, m.loaded ? std::string() : m.failure};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void print(const std::vector<Entry>& entries, std::vector<double> Entry::*part, const char* title) {
    const std::vector<double>& first = entries[0].*part;
    const double first_min = *std::min_element(first.begin(), first.end());
    const double first_median = median(first);
    std::printf("%-22s %10s %6s %10s %6s\n", title, "min ms", "ratio", "median ms", "ratio");
    for (const Entry& e : entries) {
        const std::vector<double>& v = e.*part;
        const double least = *std::min_element(v.begin(), v.end());
        std::printf("%-22s %10.2f %6.2f %10.2f %6.2f\n", e.name.c_str(), least, least / first_min, median(v),
                    median(v) / first_median);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: frame_load <rounds> <name>=<file>...\n");
        return 2;
    }
    const int rounds = std::atoi(argv[1]);
    std::vector<Entry> entries;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto eq = arg.find('=');
        if (eq == std::string::npos) return 2;
        entries.push_back({arg.substr(0, eq), arg.substr(eq + 1), {}, {}, {}});
    }
    analysis::set_fp_environment();
    // One workspace for all, as a worker keeps it: its pages are the system's
    // cost, not the format's.
    pipeline::Workspace ws;
    if (!ws.reserved()) return 1;
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    const auto check = [](const Entry& e, const Loaded& read) {
        if (read.failure.empty()) return;
        std::fprintf(stderr, "%s not read: %s\n", e.path.c_str(), read.failure.c_str());
        std::exit(1);
    };
    for (int round = -1; round < rounds; ++round) {  // round -1 warms the caches
        // Each file's two loads in passes of their own: a file loaded just
        // before would be found in the processor's caches.
        for (Entry& e : entries) {
            image::FileMemory kept = std::move(ws.file);
            const auto start = Clock::now();
            check(e, load(e.path, ws));
            if (round >= 0) e.fresh.push_back(ms(start, Clock::now()));
            ws.file = std::move(kept);  // the fresh memory given back, as a worker's first frame gives it back
        }
        for (Entry& e : entries) {
            const auto start = Clock::now();
            const Loaded read = load(e.path, ws);
            const auto loaded = Clock::now();
            check(e, read);
            const auto trace = run::trace_search(ws.source, read.width, read.height, ws.strip, ws.rotated);
            const auto searched = Clock::now();
            if (trace.outcome.degrees != trace.outcome.degrees) return 1;  // keeps the search
            if (round < 0) continue;
            e.kept.push_back(ms(start, loaded));
            e.whole.push_back(ms(start, searched));
        }
    }
    print(entries, &Entry::fresh, "load, fresh memory");
    print(entries, &Entry::kept, "load, kept memory");
    print(entries, &Entry::whole, "load + search (kept)");
    return 0;
}
