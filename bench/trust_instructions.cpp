// One measurement (the frame loaded, the traced search) and one assessment of
// the benchmark's 2200 x 2200 frames, each in a function of its own, so that
// callgrind counts their instructions apart: a ratio a shared machine's load
// does not move.
//
//   valgrind --tool=callgrind --callgrind-out-file=cg.out build/release/bench/trust_instructions [hot]
//   callgrind_annotate --inclusive=yes cg.out | grep -E 'measure|assessment'
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "analysis/fp_environment.hpp"
#include "image/read_image.hpp"
#include "run/search_trace.hpp"
#include "slit_scene.hpp"
#include "trust/assess.hpp"

namespace {

using namespace anglerot;

struct Rasters {
    std::unique_ptr<image::Raster> source = std::make_unique<image::Raster>();
    std::unique_ptr<image::Raster> strip = std::make_unique<image::Raster>(image::Raster::Layout::strip);
    std::unique_ptr<image::Raster> rotated = std::make_unique<image::Raster>(image::Raster::Layout::strip);
};

__attribute__((noinline)) run::SearchTrace measure(const char* path, Rasters& r, image::ImageSize& size) {
    const image::ImageRead read = image::read_image(path, *r.source);
    size = read.size;
    return run::trace_search(*r.source, size.width, size.height, *r.strip, *r.rotated);
}

__attribute__((noinline)) trust::Assessment assessment(const Rasters& r, const image::ImageSize& size,
                                                       const run::SearchTrace& trace) {
    return trust::assess(*r.source, size.width, size.height, trace);
}

}  // namespace

int main(int argc, char** argv) {
    analysis::set_fp_environment();
    // As bench/trust_bench.cpp makes them: the example's frame, or with a hot
    // column the slit crosses and a gradient down the image.
    const bool hot = argc > 1 && std::strcmp(argv[1], "hot") == 0;
    slit_scene::Scene s;
    s.width = s.height = 2200;
    s.slit_column = 0.65 * s.width;
    if (hot) {
        s.hot_column = static_cast<int>(s.slit_column) + 10;
        s.hot_excess = 100.0;
        s.gradient_y = 800.0;
    }
    const std::vector<int> pixels = slit_scene::render(s);
    char name[] = "/tmp/trust-instructions.XXXXXX";
    const int fd = mkstemp(name);
    FILE* out = fdopen(fd, "w");
    std::fprintf(out, "P2\n%d %d\n4095\n", s.width, s.height);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        std::fprintf(out, (i + 1) % static_cast<std::size_t>(s.width) == 0 ? "%d\n" : "%d ", pixels[i]);
    std::fclose(out);
    Rasters r;
    image::ImageSize size{};
    const run::SearchTrace trace = measure(name, r, size);
    const trust::Assessment a = assessment(r, size, trace);
    unlink(name);
    std::printf("fit %s, warnings %s\n", a.fit.angle ? std::to_string(*a.fit.angle).c_str() : "none",
                a.warnings.c_str());
}
