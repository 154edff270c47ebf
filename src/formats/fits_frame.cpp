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
#include "formats/samples.hpp"
#include "sys/calls.hpp"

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
    // The file of `total` bytes whose first bytes are `written`; the rest
    // reads as zeros and takes no memory.
    File(std::span<const unsigned char> written, std::size_t total) {
        fd_ = sys::memfd_create("fits-frame", MFD_CLOEXEC);
        if (fd_ < 0) {
            system_error_ = errno;
            return;
        }
        int error = 0;
        if (sys::write_all(fd_, written.data(), written.size(), error) != written.size()) {
            system_error_ = error;
            return;
        }
        // cfitsio reads whole records of 2880 bytes: a file that stops inside
        // one is read with zeros after its end.
        const std::size_t padded = (total + record - 1) / record * record;
        if (padded != written.size() && sys::ftruncate(fd_, static_cast<off_t>(padded)) != 0) {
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
        if (fd_ >= 0) sys::close(fd_);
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

// Where the image lies in the file and how its values are made.
struct Located {
    std::string refusal;
    int hdu = 0;
    int bitpix = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint64_t data_start = 0;
    bool compressed = false;
    double scale = 1.0;
    double zero = 0.0;
    bool one_group = true;  // GCOUNT 1 and PCOUNT 0, as they are when left out
    bool scale_as_library = false;  // cfitsio scales by these very BSCALE and BZERO
};

// Refused with the HDU reached (0 before the first).
Located refusal(const Located& at, std::string why) {
    Located refused{std::move(why)};
    refused.hdu = at.hdu;
    return refused;
}

// Everything cfitsio tells from the headers, and every refusal it leads to.
Located locate(File& file, std::span<const unsigned char> bytes) {
    Located at;
    if (file.system_error() != 0)
        return refusal(at, std::string("no memory for the frame: ") + std::strerror(file.system_error()));
    int& status = file.status();
    if (status != 0) return refusal(at, "corrupt or truncated: " + library_text(status));

    // The first HDU with image data; an empty primary HDU often heads an extension that holds it.
    int naxis = 0;
    for (at.hdu = 1;; ++at.hdu) {
        int type = 0;
        if (fits_movabs_hdu(file.get(), at.hdu, &type, &status) != 0) {
            if (status == END_OF_FILE) return refusal(at, "no HDU holds image data (every HDU is empty)");
            return refusal(at, "corrupt or truncated: " + library_text(status));
        }
        if (type != IMAGE_HDU) continue;
        if (fits_get_img_dim(file.get(), &naxis, &status) != 0)
            return refusal(at, "corrupt or truncated: " + library_text(status));
        if (naxis > 0) break;
    }
    LONGLONG axes[9] = {};
    if (fits_get_img_paramll(file.get(), 9, &at.bitpix, &naxis, axes, &status) != 0)
        return refusal(at, "corrupt or truncated: " + library_text(status));
    if (naxis == 1) return refusal(at, "one-dimensional data: a frame has rows and columns");
    for (int i = 2; i < naxis && i < 9; ++i)
        if (axes[i] != 1)
            return refusal(at, "data of " + std::to_string(naxis) + " axes (a cube): only 2-D frames are read");
    if (naxis > 9) return refusal(at, "data of " + std::to_string(naxis) + " axes (a cube): only 2-D frames are read");
    if (at.bitpix < 0) return refusal(at, "floating-point data (BITPIX " + std::to_string(at.bitpix) + ") is not read");
    if (at.bitpix != 8 && at.bitpix != 16 && at.bitpix != 32)
        return refusal(at, "BITPIX " + std::to_string(at.bitpix) + " is not read (8, 16 and 32 are)");
    if (axes[0] < 0 || axes[1] < 0) return refusal(at, "negative axis length");
    if (std::string why = size_refusal(static_cast<std::uint64_t>(axes[0]), static_cast<std::uint64_t>(axes[1]));
        !why.empty())
        return refusal(at, why);

    // cfitsio reads past the end of a file as if blank; the file must hold
    // the data (its padding to 2880 bytes may be missing). A tile-compressed
    // image's table is checked by cfitsio as it decompresses.
    LONGLONG header_start = 0, data_start = 0, data_end = 0;
    if (fits_get_hduaddrll(file.get(), &header_start, &data_start, &data_end, &status) != 0)
        return refusal(at, "corrupt or truncated: " + library_text(status));
    const std::uint64_t data_bytes = static_cast<std::uint64_t>(axes[0]) * static_cast<std::uint64_t>(axes[1]) *
                                     static_cast<std::uint64_t>(at.bitpix / 8);
    at.compressed = fits_is_compressed_image(file.get(), &status) != 0;
    if (!at.compressed && (data_start < 0 || static_cast<std::uint64_t>(data_start) + data_bytes > bytes.size()))
        return refusal(at, "truncated: the file ends before the " + std::to_string(data_bytes) + " bytes of its data");

    int missing = 0;
    fits_read_key(file.get(), TDOUBLE, "BSCALE", &at.scale, nullptr, &missing);
    missing = 0;
    fits_read_key(file.get(), TDOUBLE, "BZERO", &at.zero, nullptr, &missing);
    LONGLONG groups = 1, parameters = 0;
    int groups_status = 0, parameters_status = 0;
    fits_read_key(file.get(), TLONGLONG, "GCOUNT", &groups, nullptr, &groups_status);
    fits_read_key(file.get(), TLONGLONG, "PCOUNT", &parameters, nullptr, &parameters_status);
    at.one_group = (groups_status == KEY_NO_EXIST || (groups_status == 0 && groups == 1)) &&
                   (parameters_status == KEY_NO_EXIST || (parameters_status == 0 && parameters == 0));
    // cfitsio takes its scale from the header as it parses it, which need not
    // be what a keyword read finds in a damaged header (fuzzing found one).
    // It keeps an image as a table of two columns, the pixels the second.
    const FITSfile* parsed = file.get()->Fptr;
    const tcolumn* pixels = parsed != nullptr && parsed->tfield == 2 ? parsed->tableptr + 1 : nullptr;
    at.scale_as_library = pixels != nullptr && pixels->tscale == at.scale && pixels->tzero == at.zero;
    fits_clear_errmsg();
    if (!is_whole(at.scale) || !is_whole(at.zero) || at.scale == 0.0)
        return refusal(at, "BSCALE and BZERO do not make integer values");
    at.width = static_cast<std::int32_t>(axes[0]);
    at.height = static_cast<std::int32_t>(axes[1]);
    at.data_start = static_cast<std::uint64_t>(data_start);
    return at;
}

const std::string overflow = "a value after BSCALE and BZERO does not fit a 32-bit signed integer";

// The rows through cfitsio, which scales in double precision.
FrameRead read_through_library(File& file, const Located& at, image::Raster& raster) {
    int& status = file.status();
    LONGLONG first[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    for (std::int32_t stored = 1; stored <= at.height; ++stored) {
        first[1] = stored;
        int any_null = 0;
        // The first stored row is displayed at the bottom.
        if (fits_read_pixll(file.get(), TINT, first, at.width, nullptr, raster.row(at.height - stored + 1).data(),
                            &any_null, &status) != 0) {
            if (status == NUM_OVERFLOW) {
                fits_clear_errmsg();
                return refused(overflow);
            }
            return refused("corrupt or truncated: " + library_text(status));
        }
    }
    return FrameRead{at.width, at.height, {}};
}

// Data read here: one group of plain samples (cfitsio refuses some other
// counts when it reads, fuzzing found), and scales small and whole enough
// that every product and sum is exact in a double, so that integer
// arithmetic gives cfitsio's values to the bit.
bool read_directly(const Located& at) {
    constexpr double most_scale = 2147483648.0, most_zero = 1099511627776.0;
    if (at.compressed || !at.one_group || !at.scale_as_library || std::fabs(at.zero) > most_zero) return false;
    return at.bitpix == 32 ? at.scale == 1.0 : std::fabs(at.scale) <= most_scale;
}

Sample stored_kind(int bitpix) { return bitpix == 8 ? Sample::u8 : bitpix == 16 ? Sample::s16 : Sample::s32; }

// The rows straight from the bytes of an uncompressed image.
FrameRead read_data(std::span<const unsigned char> bytes, const Located& at, image::Raster& raster) {
    const Sample kind = stored_kind(at.bitpix);
    const std::size_t row_bytes = static_cast<std::size_t>(at.width) * sample_bytes(kind);
    const auto scale = static_cast<std::int64_t>(at.scale);
    const auto zero = static_cast<std::int64_t>(at.zero);
    // Stored samples of 8 and 16 bits lie within +-2^16: with scale 1 and a
    // moderate zero no value can leave 32 bits, and the vectors do the sum.
    const bool plain = scale == 1 && ((at.bitpix != 32 && zero > INT32_MIN + 65536 && zero < INT32_MAX - 65536) ||
                                      (at.bitpix == 32 && zero == 0));
    const unsigned char* from = bytes.data() + at.data_start;
    for (std::int32_t stored = 1; stored <= at.height; ++stored, from += row_bytes) {
        // The first stored row is displayed at the bottom.
        std::int32_t* row = raster.row(at.height - stored + 1).data();
        widen_samples(from, row, static_cast<std::size_t>(at.width), kind, swap_for(true),
                      plain ? static_cast<std::int32_t>(zero) : 0);
        if (plain) continue;
        for (std::int32_t x = 0; x < at.width; ++x) {
            const std::int64_t value = row[x] * scale + zero;
            if (value < INT32_MIN || value > INT32_MAX) return refused(overflow);
            row[x] = static_cast<std::int32_t>(value);
        }
    }
    return FrameRead{at.width, at.height, {}};
}

// cfitsio refuses to read some images whose headers it took (a group count
// it reads as 0, fuzzing found): one cell asked of it first says whether it
// will. The cell itself is not used.
bool library_reads(File& file) {
    LONGLONG first[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    double cell = 0.0;
    int any_null = 0, status = 0;
    const bool reads = fits_read_pixll(file.get(), TDOUBLE, first, 1, nullptr, &cell, &any_null, &status) == 0;
    fits_clear_errmsg();
    return reads;
}

// Bytes of the primary header, through the record of its END card, when it
// is plain text ending in a plain END card and its third card gives NAXIS
// other than 0 (an image may be there); 0 otherwise: cfitsio is then given
// the whole file at once, as running it twice on one frame can change the
// words of its refusals.
std::size_t primary_header_bytes(std::span<const unsigned char> bytes) {
    constexpr std::size_t card = 80;
    if (bytes.size() < 3 * card || std::memcmp(bytes.data() + 2 * card, "NAXIS   = ", 10) != 0) return 0;
    const std::string naxis(bytes.begin() + 2 * card + 10, bytes.begin() + 3 * card);
    if (naxis.find_first_not_of(' ') == std::string::npos || naxis[naxis.find_first_not_of(' ')] == '0') return 0;
    for (std::size_t at = 0; at + card <= bytes.size(); at += card) {
        const unsigned char* c = bytes.data() + at;
        if (std::any_of(c, c + card, [](unsigned char b) { return b < 0x20 || b > 0x7E; })) return 0;
        if (std::memcmp(c, "END", 3) == 0) return std::memcmp(c, "END     ", 8) == 0 ? (at / record + 1) * record : 0;
    }
    return 0;
}

}  // namespace

FrameRead read_fits(std::span<const unsigned char> bytes, image::Raster& raster, Samples samples) {
    // cfitsio would open a gzip or zip stream too, and decompress it.
    if (detect(bytes.first(std::min<std::size_t>(bytes.size(), 16))) != Format::fits)
        return refused("not a FITS file (it does not begin with SIMPLE  =)");
    // The usual frame, an image in the primary HDU, needs no copy of its
    // data for cfitsio: it is given the header alone, and the data is read
    // here. Anything else, or any doubt, and cfitsio is given the whole file.
    const bool direct = samples == Samples::direct_where_stored_plainly;
    if (const std::size_t header = direct ? primary_header_bytes(bytes) : 0; header != 0 && header <= bytes.size()) {
        File file(bytes.first(header), bytes.size());
        const Located at = locate(file, bytes);
        // Refused from the primary header alone: as the whole file would be.
        if (!at.refusal.empty() && at.hdu <= 1) return refused(at.refusal);
        if (at.refusal.empty() && at.hdu == 1 && at.data_start == header && read_directly(at) &&
            library_reads(file)) {
            raster.prefault_rows(at.height);
            return read_data(bytes, at, raster);
        }
    }
    File file(bytes, bytes.size());
    const Located at = locate(file, bytes);
    if (!at.refusal.empty()) return refused(at.refusal);
    raster.prefault_rows(at.height);
    if (direct && read_directly(at) && library_reads(file)) return read_data(bytes, at, raster);
    return read_through_library(file, at, raster);
}

}  // namespace anglerot::formats
