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
#include "trust_frame.hpp"
#include "trust/assess.hpp"

namespace {

using namespace anglerot;

using bench::Rasters;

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
    const bool hot = argc > 1 && std::strcmp(argv[1], "hot") == 0;
    const std::string name = bench::write_plain_frame(bench::trust_scene(hot), "/tmp/trust-instructions.XXXXXX");
    if (name.empty()) {
        std::perror("trust_instructions: the frame");
        return 1;
    }
    Rasters r;
    image::ImageSize size{};
    const run::SearchTrace trace = measure(name.c_str(), r, size);
    const trust::Assessment a = assessment(r, size, trace);
    unlink(name.c_str());
    std::printf("fit %s, warnings %s\n", a.fit.angle ? std::to_string(*a.fit.angle).c_str() : "none",
                anglerot::result::warnings_text(a.warnings).c_str());
}
