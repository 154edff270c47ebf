#pragma once
// The worker: the process that measures a frame in its scratch directory.
// It loads the frame (the program's own reading for a plain grey map, a
// decoder for the formats instruments write), runs the program's own search,
// records and stop, so that its output is the program's output for the same
// values; then it assesses the angle and, with `pictures`, draws the
// report's pictures of the image.
// A worker of the pool (pool_worker.hpp) measures frame after frame with the
// same memory; on request the program itself measures, and a worker of its
// own traces the search afterwards.
#include <cstdint>
#include <functional>
#include <memory>

#include "analysis/strip_turn.hpp"
#include "batch/plan/fingerprint.hpp"
#include "batch/pool/signals.hpp"
#include "batch/wire/worker_result.hpp"
#include "image/file_memory.hpp"
#include "image/raster.hpp"
#include "run/program_run.hpp"
#include "result/status.hpp"

namespace anglerot::batch {

using result::status_refused_frame;

// What a worker keeps from one frame to the next.
struct KeptMemory {
    std::unique_ptr<run::Rasters> rasters;  // made at the first frame, as the program makes them
    image::FileMemory file;            // what the last decoded frame was read into
    image::FileMemory window;          // the window a plain frame is read through
    analysis::StripTurn picture_turn;  // the pictures' turn, prepared again only for another size
    // The source's cells (columns 1..width of rows 1..height) the last
    // frame wrote. Every loader writes every cell of its frame (the
    // program's own is told to write zeros where it passes a pixel over),
    // so a new frame only needs the earlier frames' cells outside it zeroed.
    std::int32_t dirty_width = 0;
    std::int32_t dirty_height = 0;
    // After a frame of width x height is loaded into rasters->source: zeros
    // what earlier frames left outside it.
    void loaded(std::int32_t width, std::int32_t height);
};

using FingerprintSink = std::function<void(const Fingerprint&)>;
// Tells the fingerprint of a frame whose load has begun but not ended (a
// frame is hashed as it is read): for a run that stops in its load. Empty
// once told.
using OwedIdentity = std::function<void()>;

// What a plain frame is read through: large enough that its reads cost no
// more than one read of the whole, small enough to stay in the cache.
inline constexpr std::size_t frame_window_bytes = 1024 * 1024;

// The dispositions and mask the program would start with (its own follow
// with run::set_up_run()).
void take_program_signals(const InheritedSignals& signals);

using run::RunEnd;

// Measures rotain.pgm in the current directory, with descriptors 0 to 2 in
// place, and hands the fingerprint of the bytes measured to `sink` as soon
// as it is known: once read, before the search. Returns after the
// program's normal stop, its output written out, with the frame's result in
// `said` (rota.in is not written); every other ending is the program's: its
// failures end the process with the program's status, `owed` called first
// by a stop in the load.
void measure_frame(KeptMemory& kept, bool pictures, const FingerprintSink& sink, WorkerResult& said,
                   OwedIdentity& owed);

// In a child that is to run the program itself: returns when rotain.pgm is
// for the program (a plain grey map, anything unknown, anything that is not
// a regular file or cannot be opened: the program says what is wrong with
// it). A frame only the worker can decode is measured at once, its
// assessment left in a file beside rota.in.
void measure_decoded_frame(const InheritedSignals& signals, bool pictures);

// Once the program has measured rotain.pgm: traces the search of the same
// frame, leaves the assessment and ends with status 0.
[[noreturn]] void assess_measured_frame(bool pictures);

}  // namespace anglerot::batch
