// measure_file(): a file read as anglerot-batch reads a frame, then measured.
#include <anglerot/anglerot.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <span>

#include "api/fp_scope.hpp"
#include "api/library_steps.hpp"
#include "api/measure_raster.hpp"
#include "api/workspace.hpp"
#include "formats/frame_file.hpp"
#include "formats/frame_read.hpp"
#include "image/input_file.hpp"
#include "image/load_sequence.hpp"
#include "result/status.hpp"
#include "sys/calls.hpp"

namespace anglerot {

// The public statuses are the rows' statuses of the same numbers, whose
// meanings live in result::row_statuses.
static_assert(static_cast<int>(Status::ok) == frame::status_normal &&
              static_cast<int>(Status::out_of_memory) == frame::status_memory &&
              static_cast<int>(Status::runtime_error) == frame::status_runtime &&
              static_cast<int>(Status::unmeasurable) == frame::status_unmeasurable &&
              static_cast<int>(Status::refused_frame) == result::status_refused_frame);

namespace {

// Closes the frame formats::open_frame opened, whatever happens.
struct Opened : formats::OpenedFrame {
    explicit Opened(const char* path) : formats::OpenedFrame(formats::open_frame(path)) {}
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
    ~Opened() {
        if (fd >= 0) sys::close(fd);
    }
};

// The whole file in the workspace's memory, grown when too small; nothing
// when it is larger than any frame, grows while read, or a read fails, as
// the batch's own whole read.
std::optional<std::span<const char>> read_whole(int fd, image::FileMemory& memory) {
    struct stat st {};
    if (sys::fstat(fd, &st) != 0 || static_cast<std::size_t>(st.st_size) > image::largest_whole_read) return std::nullopt;
    // One byte beyond the size seen, to see a file that grows.
    const std::size_t wanted = static_cast<std::size_t>(st.st_size) + 1;
    if (memory.bytes() == nullptr || memory.length() < wanted) memory = image::take_file_memory(wanted, image::Tail::huge_page_when_over_half);
    if (memory.bytes() == nullptr) return std::nullopt;
    std::size_t size = 0;
    for (;;) {
        if (size == wanted) return std::nullopt;
        const ssize_t n = sys::pread(fd, memory.bytes() + size, wanted - size, static_cast<off_t>(size));
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        size += static_cast<std::size_t>(n);
    }
    return std::span<const char>(memory.bytes(), size);
}

Measurement refused(formats::Format format, const std::string& why) {
    Measurement m;
    m.status = Status::refused_frame;
    m.diagnostic = formats::refusal_line(format, why);
    return m;
}

// Its first bytes could not be read: neither a frame's nor a grey map's way
// of reading it can be chosen.
Measurement unread(int error) {
    Measurement m;
    m.status = Status::refused_frame;
    m.diagnostic = formats::unread_head_line(error);
    return m;
}

Measurement failed(const api::Stopped& stopped) {
    Measurement m;
    m.status = stopped.status;
    m.diagnostic = stopped.diagnostic;
    return m;
}

formats::FileRead read_frame(formats::Format format, const std::optional<std::span<const char>>& whole,
                            const char* path, image::Raster& source) {
    if (!whole) return formats::read_frame_file(path, source);
    const auto bytes = std::as_bytes(*whole);
    return {format, formats::read_frame({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}, source)};
}

Measurement measure_frame(formats::Format format, const std::optional<std::span<const char>>& whole,
                          const char* path, Workspace::Parts& w) {
    const formats::FileRead read = read_frame(format, whole, path, w.source);
    if (read.format == formats::Format::other) return refused(format, "cannot be mapped");
    if (!read.read.ok()) {
        w.written(image::capacity, image::capacity);  // a refused read leaves the raster anyhow
        return refused(read.format, read.read.refusal);
    }
    w.written(read.read.width, read.read.height);
    w.strips_used = true;
    return api::measure_raster(w.source, read.read.width, read.read.height, w.strip, w.rotated);
}

Measurement measure_plain(const std::optional<std::span<const char>>& whole, const char* path,
                          Workspace::Parts& w) {
    image::InputFile file;
    file.never_write();
    if (whole) file.serve_at_open(whole->data(), whole->size());
    api::LibrarySteps steps;
    image::ImageSize size;
    try {
        size = image::load_sequence(path, file, w.source, steps);
    } catch (const api::Stopped& stopped) {
        w.written(image::capacity, image::capacity);  // rows read before the stop
        return failed(stopped);
    }
    w.written(size.width, size.height);
    w.strips_used = true;
    return api::measure_raster(w.source, size.width, size.height, w.strip, w.rotated);
}

}  // namespace

Measurement measure_file(const std::string& path, Workspace& workspace) {
    Workspace::Parts& w = workspace.parts();
    if (!w.reserved()) return api::out_of_memory();
    const api::FpScope fp;
    Measurement m;
    try {
        const Opened opened(path.c_str());
        std::optional<std::span<const char>> whole;
        if (opened.fd >= 0) whole = read_whole(opened.fd, w.file);
        if (opened.error != 0)
            m = unread(opened.error);
        else
            m = opened.format == formats::Format::other ? measure_plain(whole, path.c_str(), w)
                                                         : measure_frame(opened.format, whole, path.c_str(), w);
    } catch (const std::bad_alloc&) {
        w.written(image::capacity, image::capacity);  // wherever the load had come to
        m = api::out_of_memory();
    }
    w.tidy();
    return m;
}

Measurement measure_file(const std::string& path) {
    Workspace workspace;
    return measure_file(path, workspace);
}

}  // namespace anglerot
