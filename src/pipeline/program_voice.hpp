// The pipeline's program voice: the program's records, rota.in and stops,
// which end the process with the program's status; for the program itself,
// the batch's workers and a frame the batch runs the program on.
#pragma once

#include <optional>
#include <string_view>

#include "formats/frame_read.hpp"
#include "image/input_file.hpp"
#include "image/load_sequence.hpp"
#include "pipeline/measurement.hpp"
#include "pipeline/workspace.hpp"
#include "run/program_run.hpp"
#include "run/search_trace.hpp"

namespace anglerot::pipeline {

class ProgramVoice {
public:
    // How a run that ends normally ends: as the program's does, or by
    // returning for the next frame once its output is written out.
    run::RunEnd end = run::RunEnd::exit;
    // Whether an angle found goes to rota.in as well.
    run::ResultFile result = run::ResultFile::write;
    // Every turn kept, for the assessment and the report; without it the
    // search is the program's alone.
    bool traced = true;

    void begin();
    [[noreturn]] void out_of_memory();
    // A frame the batch reads, refused as it is: one line on standard error,
    // the batch's own status.
    [[noreturn]] void unread(int error);
    [[noreturn]] void refuse(formats::Format format, std::string_view why);
    void announce();
    image::ImageSize load(const char* path, image::InputFile& file, Workspace& ws, image::PassedPixels passed);
    std::optional<run::SearchTrace> search(const image::Raster& source, image::ImageSize size, image::Raster& strip,
                                           image::Raster& rotated);
    [[noreturn]] void unmeasurable(Measurement& m, run::SearchEnd end);
    // Best effort: a row without its assessment keeps the program's columns,
    // which matter more than a stop here, and is measured again next time.
    std::optional<trust::Assessment> assess(const image::Raster& source, image::ImageSize size,
                                            const run::SearchTrace& trace) noexcept;
    // The program's normal stop, or its output written out for the next frame.
    void finish();
};

// The program: rotain.pgm in the current directory measured, its records,
// rota.in and its stop.
[[noreturn]] void run_program();

}  // namespace anglerot::pipeline
