#pragma once
// The worker: the process that measures a frame in its scratch directory,
// by the one pipeline in the program's voice, so that its output is the
// program's output for the same values; then, with `pictures`, it draws the
// report's pictures of the image.
// A worker of the pool (pool_worker.hpp) measures frame after frame in one
// workspace; on request the program itself measures, and a worker of its
// own traces the search afterwards.
#include <functional>

#include "batch/plan/fingerprint.hpp"
#include "batch/pool/signals.hpp"
#include "batch/wire/worker_result.hpp"
#include "pipeline/workspace.hpp"

namespace anglerot::batch {

using FingerprintSink = std::function<void(const Fingerprint&)>;
// Tells the fingerprint of a frame whose load has begun but not ended (a
// frame is hashed as it is read): for a run that stops in its load. Empty
// once told.
using OwedIdentity = std::function<void()>;

// The dispositions and mask the program would start with (its own follow
// with the run's set-up).
void take_program_signals(const InheritedSignals& signals);

// Measures rotain.pgm in the current directory, with descriptors 0 to 2 in
// place, and hands the fingerprint of the bytes measured to `sink` as soon
// as it is known: once read, before the search. Returns after the
// program's normal stop, its output written out, with the frame's result in
// `said` (rota.in is not written); every other ending is the program's: its
// failures end the process with the program's status, `owed` called first
// by a stop in the load.
void measure_frame(pipeline::Workspace& ws, bool pictures, const FingerprintSink& sink, WorkerResult& said,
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
