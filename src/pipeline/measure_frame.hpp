// The one way a frame is measured, for the program, the batch's workers, the
// library and the report alike:
//   1. open it and tell its format by its first bytes;
//   2. read its bytes, seen by a witness when asked;
//   3. decode them, or load a plain grey map by the program's reading rules;
//   4. search, as the program does;
//   5. assess the angle found.
// A voice says how the run speaks: as the program (program_voice.hpp: its
// records, and stops that end the process with its status) or silently
// (silent_voice.hpp: every stop a result).
#pragma once

#include <cerrno>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "formats/frame_file.hpp"
#include "formats/frame_read.hpp"
#include "image/input_file.hpp"
#include "pipeline/frame_bytes.hpp"
#include "pipeline/frame_job.hpp"
#include "pipeline/measurement.hpp"
#include "pipeline/workspace.hpp"
#include "sys/descriptor.hpp"
#include "trust/assess.hpp"

namespace anglerot::pipeline {

namespace detail {

// What an earlier frame left in the source is zeroed by the loader itself
// wherever a grey map's null values pass a pixel over.
inline image::PassedPixels passed_pixels(const Workspace& ws) {
    return ws.used() ? image::PassedPixels::zeroed : image::PassedPixels::kept;
}

// The file whole in the workspace's memory, the job's witness told its
// identity; nothing (the witness told it by name) when it cannot be read whole.
inline std::optional<std::span<const char>> read_witnessed(int fd, const FrameJob& job, Workspace& ws) {
    ReadWitness* const witness = job.witness != nullptr && job.witness->follow(fd) ? job.witness : nullptr;
    const std::optional<std::span<const char>> bytes = read_whole(fd, ws.file, witness);
    if (bytes && witness != nullptr) witness->read_ended({});
    if (!bytes && job.witness != nullptr) job.witness->unfollowed();
    return bytes;
}

template <class Voice>
image::ImageSize decode(formats::Format format, int fd, const FrameJob& job, Workspace& ws, Voice& voice) {
    std::optional<std::span<const char>> bytes = read_witnessed(fd, job, ws);
    Mapping mapping;
    if (!bytes) {
        int error = 0;
        if (!mapping.map(fd, error)) voice.refuse(format, std::string("cannot be mapped: ") + std::strerror(error));
        bytes = mapping.bytes();
    }
    const auto whole = std::as_bytes(*bytes);
    const formats::FrameRead read =
        formats::read_frame({reinterpret_cast<const unsigned char*>(whole.data()), whole.size()}, ws.source);
    if (!read.ok()) {
        ws.spoiled();
        voice.refuse(format, read.refusal);
    }
    ws.loaded(read.width, read.height);
    voice.announce();
    return {read.width, read.height};
}

// A plain grey map, read by the program's rules through the descriptor
// opened for it (`fd`, -1 when it was not a regular file that opened).
template <class Voice>
image::ImageSize load_plain(const char* path, int fd, const FrameJob& job, Workspace& ws, Voice& voice) {
    image::InputFile file;
    // Read-only either way: the program's own open asks for writing where the
    // file allows it, which would fire other people's close-write watches.
    file.never_write();
    ReadWitness* witness = nullptr;
    if (fd >= 0 && job.windows) {
        if (job.witness != nullptr && job.witness->follow(fd)) {
            witness = job.witness;
            file.serve_windows_at_open({fd, witness->size(), &ws.window, frame_window_bytes,
                                        [witness](std::size_t offset, std::span<const char> bytes) {
                                            witness->piece(offset, bytes.data(), bytes.size());
                                        }});
        } else if (job.witness != nullptr) {
            job.witness->unfollowed();
        }
    } else if (fd >= 0) {
        if (const auto bytes = read_witnessed(fd, job, ws)) file.serve_at_open(bytes->data(), bytes->size());
    }
    const image::ImageSize size = voice.load(path, file, ws, passed_pixels(ws));
    ws.loaded(size.width, size.height);
    // Read, so known: before the search, in case the process dies in it.
    if (witness != nullptr) witness->read_ended({ws.window.bytes(), ws.window.bytes() ? frame_window_bytes : 0});
    return size;
}

}  // namespace detail

// Steps 4 and 5, on the frame in `source` (zeros outside it).
template <class Voice>
void search_and_assess(Measurement& m, const FrameJob& job, const image::Raster& source, image::Raster& strip,
                       image::Raster& rotated, Voice& voice) {
    // 4. The search.
    m.trace = voice.search(source, m.size, strip, rotated);
    if (m.trace && m.trace->outcome.end != run::SearchEnd::result) {
        voice.unmeasurable(m, m.trace->outcome.end);
        return;
    }
    // 5. How far its angle can be trusted.
    if (job.until == FrameJob::Until::assessed && m.trace) m.assessment = voice.assess(source, m.size, *m.trace);
}

// `reading` is fixed where the pipeline is built, so that the program itself
// holds no frame reader and needs no library beyond C++'s.
// Steps 2 to 5 on a frame step 1 has opened (`opened.fd` is closed here);
// `path` names it for the program's reading and its diagnostics.
template <class Voice>
Measurement measure_opened(const char* path, const formats::OpenedFrame& opened, const FrameJob& job, Workspace& ws,
                           Voice& voice) {
    sys::Descriptor fd(opened.fd);
    // A frame whose first bytes cannot be read is refused before anything is set up for it.
    if (opened.error != 0) voice.unread(opened.error);
    voice.begin();
    if (!ws.reserved()) voice.out_of_memory();
    Measurement m;
    m.size = opened.format == formats::Format::other ? detail::load_plain(path, fd.fd, job, ws, voice)
                                                       : detail::decode(opened.format, fd.fd, job, ws, voice);
    m.loaded = true;
    if (job.until != FrameJob::Until::loaded) search_and_assess(m, job, ws.source, ws.strip, ws.rotated, voice);
    return m;
}

template <Reading reading, class Voice>
Measurement measure_frame(const char* path, const FrameJob& job, Workspace& ws, Voice& voice) {
    if constexpr (reading == Reading::frames) {
        return measure_opened(path, formats::open_frame(path), job, ws, voice);
    } else {
        voice.begin();
        if (!ws.reserved()) voice.out_of_memory();
        Measurement m;
        image::InputFile file;
        m.size = voice.load(path, file, ws, detail::passed_pixels(ws));
        ws.loaded(m.size.width, m.size.height);
        m.loaded = true;
        if (job.until != FrameJob::Until::loaded) search_and_assess(m, job, ws.source, ws.strip, ws.rotated, voice);
        return m;
    }
}

}  // namespace anglerot::pipeline
