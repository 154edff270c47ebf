#include "batch/worker/worker.hpp"

#include <fcntl.h>

#include <csignal>
#include <string>

#include "analysis/fp_environment.hpp"
#include "batch/pool/scratch_names.hpp"
#include "batch/worker/hashing_witness.hpp"
#include "formats/frame_file.hpp"
#include "pipeline/measure_frame.hpp"
#include "pipeline/program_voice.hpp"
#include "pipeline/silent_voice.hpp"
#include "report/pictures.hpp"
#include "sys/calls.hpp"
#include "sys/exit.hpp"
#include "sys/process.hpp"
#include "result/search_fields.hpp"

namespace anglerot::batch {
namespace {

// Whole or not at all: a file cut short would be read back as a shorter
// result, one without the warnings it lost.
bool write_new_file(const char* name, const std::string& text) {
    const int fd = sys::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    int error = 0;
    const bool whole = sys::write_all(fd, text.data(), text.size(), error) == text.size();
    if (sys::close(fd) == 0 && whole) return true;
    sys::unlink(name);
    return false;
}

// What the worker says of a measured frame: the angle, trials and column as
// the program's records and rota.in give them, the assessment, and with
// `pictures` the search and the pictures for the report. Best effort past
// the program's columns: a row without its assessment keeps them, which
// matter more than a crash here, and is measured again by the next run.
void take_measurement(WorkerResult& said, const pipeline::Measurement& m, pipeline::Workspace& ws,
                      bool pictures) noexcept {
    said.has_status = true;
    said.row.status = result::RowStatus{};
    const result::SearchFields fields = result::search_fields(m.trace->outcome);
    said.row.angle = fields.angle;
    said.row.trials = fields.trials;
    said.row.column = fields.column;
    if (!m.assessment) return;
    try {
        said.row.trust = trust_fields(*m.assessment);
        said.assessed = true;
        if (!pictures) return;
        said.width = m.size.width;
        said.height = m.size.height;
        said.trace = m.trace;
        write_new_file(pictures_file_name,
                       report::picture_bytes(report::draw_pictures(ws.source, m.size.width, m.size.height, *m.trace,
                                                                   ws.strip, ws.rotated, ws.picture_turn)));
    } catch (...) {
    }
}

// With the program's own ending, the result can only be left in a file.
void leave_result(const WorkerResult& said) noexcept {
    try {
        write_new_file(assessment_file_name, encode_worker_result(said));
    } catch (...) {
    }
}

// The identity of the bytes about to be measured, for the result and at once
// for the batch.
FingerprintSink identify(const FingerprintSink& sink, WorkerResult& said) {
    return [&sink, &said](const Fingerprint& f) {
        said.row.identity = {{}, f, std::string("anglerot ") + ANGLEROT_VERSION};
        sink(f);
    };
}

}  // namespace

void take_program_signals(const InheritedSignals& signals) {
    sys::sigaction(SIGPIPE, &signals.pipe_action, nullptr);
    sys::sigaction(SIGXFSZ, &signals.file_size_action, nullptr);
    sys::sigprocmask(SIG_SETMASK, &signals.mask, nullptr);
}

void measure_frame(pipeline::Workspace& ws, bool pictures, const FingerprintSink& tell, WorkerResult& said,
                   OwedIdentity& owed) {
    said = {};
    // A plain frame is read a window at a time, each window hashed as it
    // comes: the worker holds a window of the frame, never all of it.
    HashingWitness witness(image_file_name, identify(tell, said));
    // `owed` refers to this frame only while it is measured.
    const struct Forget {
        OwedIdentity& owed;
        ~Forget() { owed = nullptr; }
    } forget{owed};
    owed = [&witness, &ws] {
        if (witness.owed())
            witness.read_ended({ws.window.bytes(), ws.window.bytes() != nullptr ? pipeline::frame_window_bytes : 0});
    };
    pipeline::ProgramVoice voice;
    voice.end = run::RunEnd::next_frame;
    voice.result = run::ResultFile::keep;
    const pipeline::Measurement m =
        pipeline::measure_frame<pipeline::Reading::frames>(image_file_name, {true, &witness}, ws, voice);
    take_measurement(said, m, ws, pictures);
    voice.finish();
}

void measure_decoded_frame(const InheritedSignals& signals, bool pictures) {
    const formats::OpenedFrame opened = formats::open_frame(image_file_name);
    if (opened.error != 0) pipeline::ProgramVoice().unread(opened.error);
    if (opened.format == formats::Format::other) {
        if (opened.fd >= 0) sys::close(opened.fd);
        return;
    }
    take_program_signals(signals);
    sys::close_range(3, static_cast<unsigned>(opened.fd) - 1, 0);
    sys::close_range(static_cast<unsigned>(opened.fd) + 1, ~0U, 0);
    pipeline::Workspace ws;
    pipeline::ProgramVoice voice;
    // The batch fingerprinted the copy it made: no witness here.
    const pipeline::Measurement m = pipeline::measure_opened(image_file_name, opened, {}, ws, voice);
    WorkerResult said;
    take_measurement(said, m, ws, pictures);
    if (said.assessed) leave_result(said);
    voice.finish();
}

void assess_measured_frame(bool pictures) {
    analysis::set_fp_environment();
    try {
        pipeline::Workspace ws;
        const pipeline::Measurement m = pipeline::measure_silently(image_file_name, {}, ws);
        if (m.ok()) {
            WorkerResult said;
            take_measurement(said, m, ws, pictures);
            if (said.assessed) leave_result(said);
        }
    } catch (...) {
    }
    sys::leave(0);
}

}  // namespace anglerot::batch
