// Frames in several formats, each loaded into one raster as the batch's
// worker loads it: a frame read whole into fresh memory and decoded, a plain
// grey map by the program's own reader. Timed: the load alone, and the
// measurement as the library makes it (the load, then the traced search). The files take turns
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

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "analysis/fp_environment.hpp"
#include "formats/frame_read.hpp"
#include "image/file_memory.hpp"
#include "image/raster.hpp"
#include "image/read_image.hpp"
#include "run/search_trace.hpp"

namespace {

struct Entry {
    std::string name;
    std::string path;
    std::vector<double> load;
    std::vector<double> whole;
};

struct Loaded {
    int width = 0, height = 0;
    std::string failure;
};

// Read once into fresh memory, as the worker reads a frame (and hashes it,
// which is left out here: plain text pays it alike).
Loaded load(const std::string& path, anglerot::image::Raster& raster) {
    using namespace anglerot;
    unsigned char head[16] = {};
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) return {0, 0, "cannot be opened"};
    const ssize_t n = pread(fd, head, sizeof head, 0);
    if (formats::detect(std::span<const unsigned char>(head, n > 0 ? static_cast<std::size_t>(n) : 0)) ==
        formats::Format::other) {
        close(fd);
        const image::ImageRead read = image::read_image(path.c_str(), raster);
        return {read.size.width, read.size.height, read.error};
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    image::FileMemory memory = image::take_file_memory(size);
    std::size_t got = 0;
    for (ssize_t r; got < size && (r = read(fd, memory.bytes() + got, size - got)) > 0;)
        got += static_cast<std::size_t>(r);
    close(fd);
    if (got != size) return {0, 0, "short read"};
    const formats::FrameRead read =
        formats::read_frame({reinterpret_cast<const unsigned char*>(memory.bytes()), size}, raster);
    return {read.width, read.height, read.refusal};
}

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
            const Loaded read = load(e.path, raster);
            const auto loaded = Clock::now();
            if (!read.failure.empty()) {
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
