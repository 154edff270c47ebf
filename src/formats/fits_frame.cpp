#include <fitsio.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "formats/frame_read.hpp"
#include "formats/limits.hpp"
#include "frame/connection.hpp"

namespace anglerot::formats {

namespace {

// cfitsio's own words for a status: its short text and the first message it
// stacked, which the stack then forgets.
std::string library_text(int status) {
    char brief[FLEN_STATUS] = {};
    fits_get_errstatus(status, brief);
    std::string text = brief;
    char detail[FLEN_ERRMSG] = {};
    if (fits_read_errmsg(detail) != 0 && detail[0] != '\0') text += std::string(" (") + detail + ")";
    fits_clear_errmsg();
    return text;
}

constexpr std::size_t record = 2880;

// cfitsio's memory-file driver trusts its own offsets: fuzzing found it
// reading whole records before and past the buffer it was given. Its disk
// driver goes through the kernel, which bounds every read and refuses every
// write, so the frame is handed over as an anonymous file in memory.
class File {
public:
    explicit File(std::span<const unsigned char> bytes) {
        fd_ = memfd_create("fits-frame", MFD_CLOEXEC);
        if (fd_ < 0) {
            system_error_ = errno;
            return;
        }
        int error = 0;
        if (frame::write_all(fd_, reinterpret_cast<const char*>(bytes.data()), bytes.size(), error) != bytes.size()) {
            system_error_ = error;
            return;
        }
        // cfitsio reads whole records of 2880 bytes: a file that stops inside
        // one is read with zeros after its end.
        if (const std::size_t tail = bytes.size() % record; tail != 0 &&
                                                           ftruncate(fd_, static_cast<off_t>(bytes.size() + record - tail)) != 0) {
            system_error_ = errno;
            return;
        }
        // The descriptor's path is unique while it is open, so cfitsio never
        // takes another open frame for this one.
        const std::string path = "/proc/self/fd/" + std::to_string(fd_);
        fits_open_diskfile(&file_, path.c_str(), READONLY, &status_);
    }
    ~File() {
        int ignored = 0;
        if (file_ != nullptr) fits_close_file(file_, &ignored);
        fits_clear_errmsg();
        if (fd_ >= 0) ::close(fd_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    fitsfile* get() { return file_; }
    int& status() { return status_; }
    // Non-zero when the frame could not be handed over at all.
    int system_error() const { return system_error_; }

private:
    int fd_ = -1;
    int system_error_ = 0;
    fitsfile* file_ = nullptr;
    int status_ = 0;
};

bool is_whole(double value) { return std::isfinite(value) && std::floor(value) == value; }

}  // namespace

FrameRead read_fits(std::span<const unsigned char> bytes, image::Raster& raster) {
    // cfitsio would open a gzip or zip stream too, and decompress it.
    if (detect(bytes.first(std::min<std::size_t>(bytes.size(), 16))) != Format::fits)
        return refused("not a FITS file (it does not begin with SIMPLE  =)");
    File file(bytes);
    if (file.system_error() != 0) return refused(std::string("no memory for the frame: ") + std::strerror(file.system_error()));
    int& status = file.status();
    if (status != 0) return refused("corrupt or truncated: " + library_text(status));

    // The first HDU with image data; an empty primary HDU often heads an extension that holds it.
    int naxis = 0;
    for (int hdu = 1;; ++hdu) {
        int type = 0;
        if (fits_movabs_hdu(file.get(), hdu, &type, &status) != 0) {
            if (status == END_OF_FILE) return refused("no HDU holds image data (every HDU is empty)");
            return refused("corrupt or truncated: " + library_text(status));
        }
        if (type != IMAGE_HDU) continue;
        if (fits_get_img_dim(file.get(), &naxis, &status) != 0)
            return refused("corrupt or truncated: " + library_text(status));
        if (naxis > 0) break;
    }
    int bitpix = 0;
    LONGLONG axes[9] = {};
    if (fits_get_img_paramll(file.get(), 9, &bitpix, &naxis, axes, &status) != 0)
        return refused("corrupt or truncated: " + library_text(status));
    if (naxis == 1) return refused("one-dimensional data: a frame has rows and columns");
    for (int i = 2; i < naxis && i < 9; ++i)
        if (axes[i] != 1) return refused("data of " + std::to_string(naxis) + " axes (a cube): only 2-D frames are read");
    if (naxis > 9) return refused("data of " + std::to_string(naxis) + " axes (a cube): only 2-D frames are read");
    if (bitpix < 0) return refused("floating-point data (BITPIX " + std::to_string(bitpix) + ") is not read");
    if (bitpix != 8 && bitpix != 16 && bitpix != 32)
        return refused("BITPIX " + std::to_string(bitpix) + " is not read (8, 16 and 32 are)");
    if (axes[0] < 0 || axes[1] < 0) return refused("negative axis length");
    if (std::string why = size_refusal(static_cast<std::uint64_t>(axes[0]), static_cast<std::uint64_t>(axes[1]));
        !why.empty())
        return refused(why);

    // cfitsio reads past the end of a file as if blank; the file must hold
    // the data (its padding to 2880 bytes may be missing). A tile-compressed
    // image's table is checked by cfitsio as it decompresses.
    LONGLONG header_start = 0, data_start = 0, data_end = 0;
    if (fits_get_hduaddrll(file.get(), &header_start, &data_start, &data_end, &status) != 0)
        return refused("corrupt or truncated: " + library_text(status));
    const std::uint64_t data_bytes = static_cast<std::uint64_t>(axes[0]) * static_cast<std::uint64_t>(axes[1]) *
                                     static_cast<std::uint64_t>(bitpix / 8);
    const bool compressed = fits_is_compressed_image(file.get(), &status) != 0;
    if (!compressed && (data_start < 0 || static_cast<std::uint64_t>(data_start) + data_bytes > bytes.size()))
        return refused("truncated: the file ends before the " + std::to_string(data_bytes) + " bytes of its data");

    double scale = 1.0, zero = 0.0;
    int missing = 0;
    fits_read_key(file.get(), TDOUBLE, "BSCALE", &scale, nullptr, &missing);
    missing = 0;
    fits_read_key(file.get(), TDOUBLE, "BZERO", &zero, nullptr, &missing);
    fits_clear_errmsg();
    if (!is_whole(scale) || !is_whole(zero) || scale == 0.0)
        return refused("BSCALE and BZERO do not make integer values");

    const auto width = static_cast<std::int32_t>(axes[0]);
    const auto height = static_cast<std::int32_t>(axes[1]);
    raster.prefault_rows(height);
    LONGLONG first[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    for (std::int32_t stored = 1; stored <= height; ++stored) {
        first[1] = stored;
        int any_null = 0;
        // The first stored row is displayed at the bottom.
        if (fits_read_pixll(file.get(), TINT, first, width, nullptr, raster.row(height - stored + 1).data(),
                            &any_null, &status) != 0) {
            if (status == NUM_OVERFLOW) {
                fits_clear_errmsg();
                return refused("a value after BSCALE and BZERO does not fit a 32-bit signed integer");
            }
            return refused("corrupt or truncated: " + library_text(status));
        }
    }
    return FrameRead{width, height, {}};
}

}  // namespace anglerot::formats
