#include "batch/frame_child.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <string_view>

#include "analysis/fp_environment.hpp"
#include "formats/frame_read.hpp"
#include "frame/connection.hpp"
#include "frame/failure.hpp"
#include "frame/file_access.hpp"
#include "image/raster.hpp"
#include "run/search.hpp"
#include "text/record.hpp"
#include "text/records.hpp"

namespace batch {
namespace {

using namespace anglerot;

[[noreturn]] void refuse(formats::Format format, std::string_view why) {
    const std::string line = "Frame not read (" + std::string(formats::format_name(format)) + "): " +
                             std::string(why) + "\n";
    ssize_t ignored = write(2, line.data(), line.size());
    (void)ignored;
    _exit(status_refused_frame);
}

void reserve_or_fail(const image::Raster& raster) {
    if (!raster.reserved()) frame::memory_failure();
}

[[noreturn]] void measure(formats::Format format, std::span<const unsigned char> bytes) {
    analysis::set_fp_environment();
    frame::hold_standard_descriptors();
    image::Raster source;
    reserve_or_fail(source);
    image::Raster strip(image::Raster::Layout::strip);
    reserve_or_fail(strip);
    image::Raster rotated(image::Raster::Layout::strip);
    reserve_or_fail(rotated);

    const formats::FrameRead read = formats::read_frame(bytes, source);
    if (!read.ok()) refuse(format, read.refusal);
    {
        // The program's progress record once the header is read.
        frame::Operation op(frame::main_source, 49);
        text::write_record(frame::standard_output(), {text::records::reading});
    }
    run::search(source, read.width, read.height, strip, rotated);
    frame::normal_stop();
}

}  // namespace

void measure_if_decoded_frame(const FrameChildSignals& signals) {
    constexpr const char* name = "rotain.pgm";
    struct stat st {};
    // A FIFO or a device is the program's to open: opening it here would
    // take the one reader its writer waits for.
    if (stat(name, &st) != 0 || !S_ISREG(st.st_mode)) return;
    const int fd = open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    unsigned char head[16];
    ssize_t n;
    do n = pread(fd, head, sizeof head, 0);
    while (n < 0 && errno == EINTR);
    const formats::Format format =
        n > 0 ? formats::detect(std::span<const unsigned char>(head, static_cast<std::size_t>(n)))
              : formats::Format::other;
    if (format == formats::Format::other) {
        close(fd);
        return;
    }
    // From here on this child is the measuring program: the batch's own
    // descriptors (the exec report pipe among them) and signal set-up go.
    sigaction(SIGPIPE, signals.pipe_action, nullptr);
    sigaction(SIGXFSZ, signals.file_size_action, nullptr);
    sigprocmask(SIG_SETMASK, signals.mask, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    if (fstat(fd, &st) != 0) refuse(format, std::strerror(errno));
    const auto size = static_cast<std::size_t>(st.st_size);
    // All pages at once: one fault per page costs more than the decoding.
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (mapped == MAP_FAILED) refuse(format, std::string("cannot be mapped: ") + std::strerror(errno));
    close_range(3, ~0U, 0);
    measure(format, std::span<const unsigned char>(static_cast<const unsigned char*>(mapped), size));
}

}  // namespace batch
