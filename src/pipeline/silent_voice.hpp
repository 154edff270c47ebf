// The pipeline's silent voice, for the library and the report: nothing
// printed, no stop; every stop a result with the program's diagnostic and
// the reader's own account of where it stopped.
#pragma once

#include <string>
#include <string_view>

#include "formats/frame_read.hpp"
#include "frame/statements.hpp"
#include "image/input_file.hpp"
#include "image/load_sequence.hpp"
#include "pipeline/diagnostic.hpp"
#include "pipeline/frame_job.hpp"
#include "pipeline/measurement.hpp"
#include "pipeline/workspace.hpp"
#include "result/status.hpp"

namespace anglerot::pipeline {

// A stop, thrown to the pipeline's caller.
struct Stopped {
    result::RowStatus status;
    std::string diagnostic;
    std::string failure;
    int failed_at = 0;
};

// The loading sequence's statements as a silent caller takes them.
struct SilentSteps {
    struct Statement {};
    Statement at(const frame::Statement& statement) {
        locus = {statement.number, statement.on_input};
        return {};
    }
    [[noreturn]] void fail(std::string_view text);
    [[noreturn]] void out_of_memory();
    void announce() {}

    Locus locus;
};

class SilentVoice {
public:
    void begin() {}
    [[noreturn]] void out_of_memory();
    [[noreturn]] void unread(int error);
    [[noreturn]] void refuse(formats::Format format, std::string_view why);
    void announce() {}
    image::ImageSize load(const char* path, image::InputFile& file, Workspace& ws, image::PassedPixels passed);
    std::optional<run::SearchTrace> search(const image::Raster& source, image::ImageSize size, image::Raster& strip,
                                           image::Raster& rotated);
    void unmeasurable(Measurement& m, run::SearchEnd end);
    std::optional<trust::Assessment> assess(const image::Raster& source, image::ImageSize size,
                                            const run::SearchTrace& trace);
};

// The pipeline, silently: whatever happens comes back as a measurement
// (refused memory included). The caller has set the floating-point
// environment.
Measurement measure_silently(const char* path, const FrameJob& job, Workspace& ws);

// Steps 4 and 5 alone, on a frame the caller has put in `source` (its
// cells outside the frame zero): for an image that was never a file.
Measurement measure_loaded(const image::Raster& source, image::ImageSize size, image::Raster& strip,
                           image::Raster& rotated);

// A result for memory refused before any statement ran.
Measurement out_of_memory();

}  // namespace anglerot::pipeline
