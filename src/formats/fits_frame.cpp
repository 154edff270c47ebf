#include <fitsio.h>

#include <cmath>
#include <vector>

#include "formats/frame_read.hpp"
#include "formats/limits.hpp"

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

class File {
public:
    explicit File(std::span<const unsigned char> bytes) {
        // cfitsio reads whole records of 2880 bytes, past the end of a file
        // that stops inside one: such a file is read from a padded copy.
        if (bytes.size() % record != 0) {
            padded_.assign(bytes.begin(), bytes.end());
            padded_.resize((bytes.size() / record + 1) * record, 0);
            bytes = padded_;
        }
        buffer_ = const_cast<unsigned char*>(bytes.data());
        size_ = bytes.size();
        // Opened read-only, cfitsio neither writes to nor grows the buffer.
        fits_open_memfile(&file_, "frame", READONLY, &buffer_, &size_, 0, nullptr, &status_);
    }
    ~File() {
        int ignored = 0;
        if (file_ != nullptr) fits_close_file(file_, &ignored);
        fits_clear_errmsg();
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    fitsfile* get() { return file_; }
    int& status() { return status_; }

private:
    std::vector<unsigned char> padded_;
    void* buffer_ = nullptr;
    std::size_t size_ = 0;
    fitsfile* file_ = nullptr;
    int status_ = 0;
};

bool is_whole(double value) { return std::isfinite(value) && std::floor(value) == value; }

}  // namespace

FrameRead read_fits(std::span<const unsigned char> bytes, image::Raster& raster) {
    File file(bytes);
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

    // cfitsio reads past the end of a buffer as if blank; the file must hold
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
