// Frames in several formats, each read into one raster by the batch's own
// reader (map, decode, widen): the load alone, and the measurement as the
// library makes it (the load, then the traced search). The files take turns
// round after round, so that a change of load on the machine falls on all of
// them alike. Prints, per file, the least and the median time and their
// ratios to the first file's.
// Usage: frame_load <rounds> <name>=<file>...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/fp_environment.hpp"
#include "formats/frame_file.hpp"
#include "image/raster.hpp"
#include "run/search_trace.hpp"

namespace {

struct Entry {
    std::string name;
    std::string path;
    std::vector<double> load;
    std::vector<double> whole;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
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
        entries.push_back({arg.substr(0, eq), arg.substr(eq + 1), {}, {}});
    }
    anglerot::analysis::set_fp_environment();
    // One raster for all: its pages are the system's cost, not the format's.
    using anglerot::image::Raster;
    Raster raster, strip(Raster::Layout::strip), rotated(Raster::Layout::strip);
    if (!raster.reserved() || !strip.reserved() || !rotated.reserved()) return 1;
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    for (int round = -1; round < rounds; ++round) {  // round -1 warms the caches
        for (Entry& e : entries) {
            const auto start = Clock::now();
            const anglerot::formats::AnyRead read = anglerot::formats::read_image_file(e.path.c_str(), raster);
            const auto loaded = Clock::now();
            if (!read.ok()) {
                std::fprintf(stderr, "%s not read: %s\n", e.path.c_str(), read.failure.c_str());
                return 1;
            }
            const auto trace = anglerot::run::trace_search(raster, read.width, read.height, strip, rotated);
            const auto searched = Clock::now();
            if (trace.outcome.degrees != trace.outcome.degrees) return 1;  // keeps the search
            if (round < 0) continue;
            e.load.push_back(ms(start, loaded));
            e.whole.push_back(ms(start, searched));
        }
    }
    for (auto part : {&Entry::load, &Entry::whole}) {
        const std::vector<double>& first = entries[0].*part;
        const double first_min = *std::min_element(first.begin(), first.end());
        const double first_median = median(first);
        std::printf("%-14s %10s %6s %10s %6s\n", part == &Entry::load ? "load alone" : "load + search", "min ms",
                    "ratio", "median ms", "ratio");
        for (const Entry& e : entries) {
            const std::vector<double>& v = e.*part;
            const double least = *std::min_element(v.begin(), v.end());
            std::printf("%-14s %10.2f %6.2f %10.2f %6.2f\n", e.name.c_str(), least, least / first_min, median(v),
                        median(v) / first_median);
        }
    }
    return 0;
}
