/*
 * Runs the pipeline without printing and turns its stops into a Measurement. A stop while opening,
 * decoding or loading is thrown as Stopped and copied into a fresh result by measure_silently; a
 * search that ends without a result is noted in the measurement in hand instead.
 */
#include "pipeline/silent_voice.hpp"

#include <cstring>
#include <new>

#include "pipeline/measure_frame.hpp"
#include "run/search_trace.hpp"

namespace anglerot::pipeline {

namespace {

result::RowStatus row_status(int exit_status) { return result::RowStatus::exited(exit_status); }

}  // namespace

// `locus` holds the statement last passed to at(), so its number reaches both the diagnostic's
// first line and `failed_at`. The text is copied because the exception outlives the `steps` of
// load.
void SilentSteps::fail(std::string_view text) {
    throw Stopped{row_status(frame::status_runtime), runtime_diagnostic(locus, text), std::string(text), locus.statement};
}

void SilentSteps::out_of_memory() {
    throw Stopped{row_status(frame::status_memory), memory_diagnostic(locus), "Memory allocation failed",
                  locus.statement};
}

// With an empty locus the diagnostic begins at the traceback line, as no statement is under way.
void SilentVoice::out_of_memory() { throw Stopped{row_status(frame::status_memory), memory_diagnostic({}), "Memory allocation failed", 0}; }

void SilentVoice::unread(int error) {
    throw Stopped{row_status(result::status_refused_frame), formats::unread_head_line(error), std::strerror(error), 0};
}

void SilentVoice::refuse(formats::Format format, std::string_view why) {
    throw Stopped{row_status(result::status_refused_frame), formats::refusal_line(format, why), std::string(why), 0};
}

image::ImageSize SilentVoice::load(const char* path, image::InputFile& file, Workspace& ws, image::PassedPixels passed) {
    SilentSteps steps;
    return image::load_sequence(path, file, ws.source, steps, passed);
}

std::optional<run::SearchTrace> SilentVoice::search(const image::Raster& source, image::ImageSize size,
                                                    image::Raster& strip, image::Raster& rotated) {
    return run::trace_search(source, size.width, size.height, strip, rotated);
}

// Returns rather than throws, so the caller keeps the size, `loaded` and the trace that shows how
// the search ended.
void SilentVoice::unmeasurable(Measurement& m, run::SearchEnd end) {
    m.status = row_status(frame::status_unmeasurable);
    m.diagnostic = runtime_diagnostic({}, run::end_text(end));
    m.failure = run::end_text(end);
}

std::optional<trust::Assessment> SilentVoice::assess(const image::Raster& source, image::ImageSize size,
                                                     const run::SearchTrace& trace) {
    return trust::assess(source, size.width, size.height, trace);
}

Measurement out_of_memory() {
    Measurement m;
    m.status = row_status(frame::status_memory);
    m.diagnostic = memory_diagnostic({});
    m.failure = "Memory allocation failed";
    return m;
}

Measurement measure_silently(const char* path, const FrameJob& job, Workspace& ws) {
    try {
        SilentVoice voice;
        return measure_frame<Reading::frames>(path, job, ws, voice);
    } catch (const Stopped& stopped) {
        ws.spoiled();  // wherever the load had come to
        Measurement m;
        m.status = stopped.status;
        m.diagnostic = stopped.diagnostic;
        m.failure = stopped.failure;
        m.failed_at = stopped.failed_at;
        return m;
    } catch (const std::bad_alloc&) {
        // Memory can run out as late as the assessment; the size and trace found by then are lost,
        // and the result says not loaded.
        ws.spoiled();
        return out_of_memory();
    }
}

Measurement measure_loaded(const image::Raster& source, image::ImageSize size, image::Raster& strip,
                           image::Raster& rotated) {
    try {
        Measurement m;
        m.size = size;
        m.loaded = true;
        SilentVoice voice;
        // A default job goes on to the assessment. This voice's search, unmeasurable and assess
        // throw no Stopped of their own, so only bad_alloc is caught.
        search_and_assess(m, FrameJob{}, source, strip, rotated, voice);
        return m;
    } catch (const std::bad_alloc&) {
        return out_of_memory();
    }
}

}  // namespace anglerot::pipeline
