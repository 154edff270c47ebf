#include "run/program_run.hpp"

#include <csignal>

#include "analysis/fp_environment.hpp"
#include "frame/failure.hpp"
#include "frame/file_access.hpp"
#include "frame/statements.hpp"
#include "text/record.hpp"
#include "text/records.hpp"

namespace anglerot::run {
namespace {

// Checked before the next one is asked for, as a failure would stop there.
image::Raster::Layout after(const image::Raster& previous, image::Raster::Layout next) {
    if (!previous.reserved()) frame::memory_failure();
    return next;
}

}  // namespace

void set_up_run() {
    analysis::set_fp_environment();
    frame::hold_standard_descriptors();
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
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
