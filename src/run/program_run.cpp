/*
 * Sets the process up for a run and offers the two steps that a caller measuring frame after frame
 * performs itself, each under its own statement.
 */
#include "run/program_run.hpp"

#include <csignal>

#include "analysis/fp_environment.hpp"
#include "frame/failure.hpp"
#include "frame/file_access.hpp"
#include "frame/statements.hpp"
#include "sys/process.hpp"
#include "text/record.hpp"
#include "text/records.hpp"

namespace anglerot::run {

void set_up_run() {
    analysis::set_fp_environment();
    // Files opened later cannot then land on descriptors 0 to 2 and receive output meant for the
    // console.
    frame::hold_standard_descriptors();
    sys::signal(SIGPIPE, SIG_IGN);
    sys::signal(SIGXFSZ, SIG_IGN);
}

void announce_reading() {
    frame::Operation op(frame::statement::announce_reading);
    text::write_record(frame::standard_output(), {text::records::reading});
}

void write_out_for_next_frame() {
    frame::Operation op(frame::statement::normal_stop);
    frame::write_out_all(true);
}

}  // namespace anglerot::run
