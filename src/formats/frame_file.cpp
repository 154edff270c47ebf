#include "formats/frame_file.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <span>

#include "image/read_image.hpp"
#include "sys/calls.hpp"

namespace anglerot::formats {

OpenedFrame open_frame(const char* path) {
    OpenedFrame opened;
    struct stat st {};
    if (sys::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return opened;
    opened.fd = sys::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (opened.fd < 0) return opened;
    unsigned char head[16];
    const ssize_t n = sys::pread(opened.fd, head, sizeof head, 0);
    if (n < 0) {
        opened.error = errno;
        sys::close(opened.fd);
        opened.fd = -1;
        return opened;
    }
    if (n > 0) opened.format = detect(std::span<const unsigned char>(head, static_cast<std::size_t>(n)));
    return opened;
}

FileRead read_frame_file(const char* path, image::Raster& raster) {
    struct stat st {};
    // Only regular files: a FIFO opened here would be read by no one after.
    if (sys::stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return {};
    const int fd = sys::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    const auto size = static_cast<std::size_t>(st.st_size);
    void* mapped = sys::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    sys::close(fd);
    // Unmappable: left to the plain reader, which says what is wrong.
    if (mapped == MAP_FAILED) return {};
    const std::span<const unsigned char> bytes(static_cast<const unsigned char*>(mapped), size);
    FileRead result;
    result.format = detect(bytes.first(std::min<std::size_t>(size, 16)));
    if (result.format != Format::other) result.read = read_frame(bytes, raster);
    sys::munmap(mapped, size);
    return result;
}

AnyRead read_image_file(const char* path, image::Raster& raster) {
    AnyRead out;
    const FileRead frame = read_frame_file(path, raster);
    if (frame.format != Format::other) {
        out.rows_written = frame.read.ok() ? frame.read.height : image::capacity;
        if (!frame.read.ok()) out.failure = frame.read.refusal;
        out.width = frame.read.width;
        out.height = frame.read.height;
        return out;
    }
    const image::ImageRead read = image::read_image(path, raster);
    out.rows_written = read.ok() ? read.size.height : image::capacity;
    out.failure = read.error;
    out.failed_at = read.failed_at;
    out.width = read.size.width;
    out.height = read.size.height;
    return out;
}

}  // namespace anglerot::formats
