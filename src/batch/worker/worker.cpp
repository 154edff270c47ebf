#include "batch/worker/worker.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "analysis/fp_environment.hpp"
#include "batch/plan/fingerprint.hpp"
#include "batch/pool/scratch_names.hpp"
#include "batch/wire/worker_result.hpp"
#include "formats/frame_file.hpp"
#include "formats/frame_read.hpp"
#include "frame/connection.hpp"
#include "frame/failure.hpp"
#include "frame/file_access.hpp"
#include "image/raster.hpp"
#include "run/load_input.hpp"
#include "run/search_trace.hpp"
#include "report/pictures.hpp"
#include "result/status.hpp"
#include "trust/assess.hpp"
#include "sys/calls.hpp"
#include "sys/exit.hpp"
#include "sys/process.hpp"
#include "text/real_format.hpp"

namespace anglerot::batch {
namespace {

using namespace anglerot;


[[noreturn]] void refuse_frame(const std::string& line) {
    ssize_t ignored = sys::write(2, line.data(), line.size());
    (void)ignored;
    sys::leave(result::status_refused_frame);
}

[[noreturn]] void refuse(formats::Format format, std::string_view why) {
    refuse_frame(formats::refusal_line(format, why));
}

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

// The angle, trials and column as the program's records and rota.in give
// them: the digits a run by hand would show.
void take_measurement(WorkerResult& said, const run::SearchOutcome& outcome) {
    said.has_status = true;
    said.row.status = result::RowStatus{};
    char digits[text::real_text_capacity];
    said.row.angle.assign(digits, text::format_real(outcome.degrees, digits));
    said.row.trials = std::to_string(outcome.trials);
    said.row.column = std::to_string(outcome.peak_column);
}

// Best effort: a row without its assessment keeps the program's columns,
// which matter more than a crash or a stop here, and is measured again by
// the next run.
void assess_into(WorkerResult& said, const image::Raster& source, image::Raster& strip, image::Raster& rotated,
                 analysis::StripTurn& turn, image::ImageSize size, const run::SearchTrace& trace,
                 bool pictures) noexcept {
    try {
        said.row.trust = trust_fields(trust::assess(source, size.width, size.height, trace));
        said.assessed = true;
        if (!pictures) return;
        said.width = size.width;
        said.height = size.height;
        said.trace = trace;
        write_new_file(pictures_file_name, report::picture_bytes(report::draw_pictures(
                                               source, size.width, size.height, trace, strip, rotated, turn)));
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

// The format of rotain.pgm when it is a regular file that opens read-only;
// `fd` stays open for any such file, -1 otherwise.
formats::Format detect_frame(int& fd) {
    const formats::OpenedFrame opened = formats::open_frame(image_file_name);
    if (opened.error != 0)
        refuse_frame(formats::unread_head_line(opened.error));
    fd = opened.fd;
    return opened.format;
}

// The frame mapped whole, for a decoder, unmapped once measured.
struct Mapping {
    void* bytes = MAP_FAILED;
    std::size_t size = 0;
    ~Mapping() {
        if (bytes != MAP_FAILED) sys::munmap(bytes, size);
    }
};

// Closes the frame once measured, however the measuring ends.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) sys::close(fd);
    }
};

// Hands the frame's memory back to the worker however its measuring ends.
struct GiveBack {
    KeptMemory& kept;
    std::optional<ReadFrame>& whole;
    ~GiveBack() {
        if (whole) kept.file = whole->take_memory();
    }
};

// The program's run in the worker's memory, its search assessed. Going on to
// the next frame, the angle stays in memory for the batch; ending as the
// program does, it is in rota.in and the rest is left beside it.
run::RunParts worker_run(KeptMemory& kept, bool pictures, RunEnd end, WorkerResult& said) {
    run::RunParts parts;
    parts.kept = &kept.rasters;
    parts.traced = [pictures, end, &said, &kept](run::Rasters& r, image::ImageSize size, const run::SearchTrace& trace) {
        take_measurement(said, trace.outcome);
        assess_into(said, r.source, r.strip, r.rotated, kept.picture_turn, size, trace, pictures);
        if (end == RunEnd::exit && said.assessed) leave_result(said);
    };
    parts.end = end;
    parts.result = end == RunEnd::exit ? run::ResultFile::write : run::ResultFile::keep;
    return parts;
}

// The identity of the bytes about to be measured, for the result and at once
// for the batch.
FingerprintSink identify(const FingerprintSink& sink, WorkerResult& said) {
    return [&sink, &said](const Fingerprint& f) {
        said.row.identity = {{}, f.size, f.mtime, f.content_hash, std::string("anglerot ") + ANGLEROT_VERSION};
        sink(f);
    };
}

void measure_decoded(formats::Format format, int fd, KeptMemory& kept, bool pictures, const FingerprintSink& sink,
                     RunEnd end, WorkerResult& said) {
    std::optional<ReadFrame> whole = read_with_fingerprint(fd, kept.file);
    GiveBack give_back{kept, whole};
    Mapping mapping;
    std::span<const unsigned char> bytes;
    if (whole) {
        sink(whole->fingerprint());
        bytes = {reinterpret_cast<const unsigned char*>(whole->data()), whole->size()};
    } else {
        struct stat st {};
        if (sys::fstat(fd, &st) != 0) refuse(format, std::strerror(errno));
        mapping.size = static_cast<std::size_t>(st.st_size);
        // All pages at once: one fault per page costs more than the decoding.
        mapping.bytes = sys::mmap(nullptr, mapping.size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (mapping.bytes == MAP_FAILED)
            refuse(format, std::string("cannot be mapped: ") + std::strerror(errno));
        sink(fingerprint_of(image_file_name));
        bytes = {static_cast<const unsigned char*>(mapping.bytes), mapping.size};
    }
    sys::close(fd);
    run::RunParts parts = worker_run(kept, pictures, end, said);
    parts.load = [&](image::Raster& source) {
        const formats::FrameRead read = formats::read_frame(bytes, source);
        if (!read.ok()) refuse(format, read.refusal);
        kept.loaded(read.width, read.height);
        run::announce_reading();
        return image::ImageSize{read.width, read.height};
    };
    run::run_program(parts);
}

}  // namespace

void KeptMemory::loaded(std::int32_t width, std::int32_t height) {
    // By writing: the pages stay the worker's, as they were. Right of the new
    // frame, in the rows it shares with the old one; then below it. The strip
    // and the turned strip are left as they are: the search writes every cell
    // of them it reads (tests/batch/e2e/worker_reuse.sh passes with both
    // filled with garbage between frames).
    image::Raster& source = rasters->source;
    source.zero_box(1, std::min(height, dirty_height), std::max(width, 0) + 1, dirty_width);
    source.zero_box(std::max(height, 0) + 1, dirty_height, 1, dirty_width);
    dirty_width = width;
    dirty_height = height;
}

void take_program_signals(const InheritedSignals& signals) {
    sys::sigaction(SIGPIPE, &signals.pipe_action, nullptr);
    sys::sigaction(SIGXFSZ, &signals.file_size_action, nullptr);
    sys::sigprocmask(SIG_SETMASK, &signals.mask, nullptr);
}

void measure_frame(KeptMemory& kept, bool pictures, const FingerprintSink& tell, WorkerResult& said,
                   OwedIdentity& owed) {
    said = {};
    const FingerprintSink sink = identify(tell, said);
    constexpr RunEnd end = RunEnd::next_frame;
    int fd = -1;
    const formats::Format format = detect_frame(fd);
    if (format != formats::Format::other) return measure_decoded(format, fd, kept, pictures, sink, end, said);
    // A regular frame is read a window at a time, each window hashed as it
    // comes: the worker holds a window of the frame, never all of it.
    // Read-only either way: the program's own open asks for writing where
    // the file allows it.
    image::InputFile file;
    file.never_write();
    PieceFingerprint identity;
    const Descriptor frame_fd{fd};
    // `owed` refers to this frame only while it is measured.
    const struct Forget {
        OwedIdentity& owed;
        ~Forget() { owed = nullptr; }
    } forget{owed};
    if (fd >= 0 && identity.follow(fd)) {
        file.serve_windows_at_open({fd, identity.size(), &kept.window, frame_window_bytes,
                                    [&identity](std::size_t offset, std::span<const char> bytes) {
                                        identity.piece(offset, bytes.data(), bytes.size());
                                    }});
        owed = [&] {
            char spare[4096];
            const bool window = kept.window.bytes() != nullptr;
            Fingerprint read = identity.finish(window ? kept.window.bytes() : spare, window ? frame_window_bytes : sizeof spare);
            // A read refused on the way: the file's own, as a resume takes it.
            sink(read.size.empty() ? fingerprint_of(image_file_name) : read);
        };
    } else if (fd >= 0) {
        sink(fingerprint_of(image_file_name));
    }
    run::RunParts parts = worker_run(kept, pictures, end, said);
    parts.load = [&](image::Raster& source) {
        // The loader writes every cell of its frame, zeros where the
        // program's own would leave a fresh raster's: only the earlier
        // frames' cells outside it are zeroed, not all 19 MB each frame.
        const image::ImageSize size = run::load_input(source, file, image::PassedPixels::zeroed);
        kept.loaded(size.width, size.height);
        // Read, so known: before the search, in case the worker dies in it.
        if (owed) std::exchange(owed, nullptr)();
        return size;
    };
    run::run_program(parts);
}

void measure_decoded_frame(const InheritedSignals& signals, bool pictures) {
    int fd = -1;
    const formats::Format format = detect_frame(fd);
    if (format == formats::Format::other) {
        if (fd >= 0) sys::close(fd);
        return;
    }
    take_program_signals(signals);
    sys::close_range(3, static_cast<unsigned>(fd) - 1, 0);
    sys::close_range(static_cast<unsigned>(fd) + 1, ~0U, 0);
    KeptMemory kept;
    WorkerResult said;
    // The batch fingerprinted the copy it made: nothing to tell it here.
    measure_decoded(format, fd, kept, pictures, [](const Fingerprint&) {}, RunEnd::exit, said);
}

void assess_measured_frame(bool pictures) {
    analysis::set_fp_environment();
    try {
        image::Raster source;
        image::Raster strip(image::Raster::Layout::strip);
        image::Raster rotated(image::Raster::Layout::strip);
        if (!source.reserved() || !strip.reserved() || !rotated.reserved()) sys::leave(0);
        const formats::AnyRead read = formats::read_image_file(image_file_name, source);
        if (read.ok()) {
            WorkerResult said;
            const run::SearchTrace trace = run::trace_search(source, read.width, read.height, strip, rotated);
            analysis::StripTurn turn;
            assess_into(said, source, strip, rotated, turn, {read.width, read.height}, trace, pictures);
            if (said.assessed) leave_result(said);
        }
    } catch (...) {
    }
    sys::leave(0);
}

}  // namespace anglerot::batch
