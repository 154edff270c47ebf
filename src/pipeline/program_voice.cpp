/*
 * Carries out the pipeline's steps through the program's own run functions, so that stops end the
 * process instead of coming back as values. With `traced` off the search hands back no trace, and
 * the pipeline then neither assesses the frame nor calls unmeasurable.
 */
#include "pipeline/program_voice.hpp"

#include <string>

#include "frame/failure.hpp"
#include "pipeline/measure_frame.hpp"
#include "run/load_input.hpp"
#include "run/search.hpp"

namespace anglerot::pipeline {

void ProgramVoice::begin() { run::set_up_run(); }

void ProgramVoice::out_of_memory() { frame::memory_failure(); }

void ProgramVoice::announce() { run::announce_reading(); }

image::ImageSize ProgramVoice::load(const char*, image::InputFile& file, Workspace& ws, image::PassedPixels passed) {
    return run::load_input(ws.source, file, passed);
}

std::optional<run::SearchTrace> ProgramVoice::search(const image::Raster& source, image::ImageSize size,
                                                     image::Raster& strip, image::Raster& rotated) {
    if (traced) return run::search_and_trace(source, size.width, size.height, strip, rotated, result);
    run::search(source, size.width, size.height, strip, rotated);
    return std::nullopt;
}

void ProgramVoice::unmeasurable(Measurement&, run::SearchEnd end) {
    // The program's search stops the run itself before it could come here.
    frame::runtime_failure(run::end_text(end));
}

std::optional<trust::Assessment> ProgramVoice::assess(const image::Raster& source, image::ImageSize size,
                                                      const run::SearchTrace& trace) noexcept {
    // The function is noexcept, so an exception let through would end the process; caught here, it
    // only leaves the assessment out.
    try {
        return trust::assess(source, size.width, size.height, trace);
    } catch (...) {
        return std::nullopt;
    }
}

void ProgramVoice::finish() {
    // normal_stop does not return, so the writing out below is reached only when the run is to go
    // on to another frame.
    if (end == run::RunEnd::exit) frame::normal_stop();
    run::write_out_for_next_frame();
}

void run_program() {
    Workspace ws;
    ProgramVoice voice;
    voice.traced = false;
    measure_frame<Reading::program>(run::input_file_name, FrameJob{false, nullptr, FrameJob::Until::searched}, ws, voice);
    frame::normal_stop();
}

}  // namespace anglerot::pipeline
