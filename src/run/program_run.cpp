#include "run/program_run.hpp"

#include <csignal>

#include "analysis/fp_environment.hpp"
#include "frame/failure.hpp"
#include "frame/file_access.hpp"
#include "frame/statements.hpp"
#include "run/load_input.hpp"
#include "run/search.hpp"
#include "sys/process.hpp"
#include "text/record.hpp"
#include "text/records.hpp"

namespace anglerot::run {
namespace {

// Checked before the next one is asked for, as a failure would stop there.
image::Raster::Layout after(const image::Raster& previous, image::Raster::Layout next) {
    if (!previous.reserved()) frame::memory_failure();
    return next;
}

// The program's normal stop but for its end: its output written out (a
// refusal is still the program's failure), the process kept for the next frame.
void write_out_for_next_frame() {
    frame::Operation op(frame::statement::normal_stop);
    frame::write_out_all(true);
}

void search_and_end(Rasters& r, image::ImageSize size, const RunParts& parts) {
    if (parts.traced)
        parts.traced(r, size, search_and_trace(r.source, size.width, size.height, r.strip, r.rotated, parts.result));
    else
        search(r.source, size.width, size.height, r.strip, r.rotated);
    if (parts.end == RunEnd::exit) frame::normal_stop();
    write_out_for_next_frame();
}

image::ImageSize load(Rasters& r, const RunParts& parts) {
    return parts.load ? parts.load(r.source) : load_input(r.source);
}

}  // namespace

void run_program(const RunParts& parts) {
    set_up_run();
    if (parts.kept == nullptr) {
        Rasters r;
        search_and_end(r, load(r, parts), parts);
        return;
    }
    if (!*parts.kept) *parts.kept = std::make_unique<Rasters>();
    Rasters& r = **parts.kept;
    search_and_end(r, load(r, parts), parts);
}

void set_up_run() {
    analysis::set_fp_environment();
    frame::hold_standard_descriptors();
    sys::signal(SIGPIPE, SIG_IGN);
    sys::signal(SIGXFSZ, SIG_IGN);
}

Rasters::Rasters()
    : strip(after(source, image::Raster::Layout::strip)), rotated(after(strip, image::Raster::Layout::strip)) {
    if (!rotated.reserved()) frame::memory_failure();
}

void announce_reading() {
    frame::Operation op(frame::statement::announce_reading);
    text::write_record(frame::standard_output(), {text::records::reading});
}

}  // namespace anglerot::run
