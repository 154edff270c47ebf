// The prepared turn against the literal rotation, bit for bit, on strips,
// centres, angles and values taken from the input. Any difference aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "analysis/fp_environment.hpp"
#include "analysis/rotationREMIX.hpp"
#include "analysis/strip_turn.hpp"
#include "image/raster.hpp"

using namespace anglerot;

namespace {

image::Raster* source;
image::Raster* direct;
image::Raster* prepared;
image::Raster* narrow_source;
image::Raster* narrow_prepared;

// Reads the input front to back; zeros once it runs out.
class Bytes {
  public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint32_t next(int count) {
        std::uint32_t value = 0;
        for (int k = 0; k < count; ++k) value = value << 8 | (at_ < size_ ? data_[at_++] : 0);
        return value;
    }
    float real() {
        const std::uint32_t bits = next(4);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    bool more() const { return at_ < size_; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A centre or an angle: often a plain multiple of a small step, as the
// search makes them, otherwise any bits at all.
float pick(Bytes& in, float step) {
    const std::uint32_t kind = in.next(1);
    if (kind < 200) return static_cast<float>(static_cast<std::int16_t>(in.next(2))) * step;
    return in.real();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    analysis::set_fp_environment();
    source = new image::Raster;
    direct = new image::Raster;
    prepared = new image::Raster;
    narrow_source = new image::Raster(image::Raster::Layout::strip);
    narrow_prepared = new image::Raster(image::Raster::Layout::strip);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    const auto width = static_cast<std::int32_t>(1 + in.next(1) % 20);
    const auto height = static_cast<std::int32_t>(1 + in.next(2) % 400);
    const float centre_x = pick(in, 0.5f);
    const float centre_y = pick(in, 0.5f);
    // Values from a range the input chooses: small, grey, near the integer
    // filling's bound, or any 32 bits; -1 (a hole once landed) now and then.
    const std::uint32_t range = in.next(1) % 4;
    for (std::int32_t y = 1; y <= height; ++y) {
        for (std::int32_t x = 1; x <= width; ++x) {
            std::int32_t value;
            const std::uint32_t raw = in.more() ? in.next(4) : static_cast<std::uint32_t>(x * 7919 + y * 104729);
            switch (range) {
                case 0: value = static_cast<std::int32_t>(raw % 5) - 1; break;
                case 1: value = static_cast<std::int32_t>(raw % 65536); break;
                case 2: value = static_cast<std::int32_t>(raw % (1u << 25)) - (1 << 24); break;
                default: value = static_cast<std::int32_t>(raw); break;
            }
            if (raw % 11 == 0) value = -1;
            source->at(x, y) = value;
            if (width < image::strip_stride) narrow_source->at(x, y) = value;
        }
    }
    analysis::StripTurn turn;
    turn.prepare(width, height, centre_x, centre_y);
    for (int round = 0; round < 3; ++round) {
        const float angle = pick(in, 0.00375f);
        analysis::rotation(*source, width, height, centre_x, centre_y, angle, *direct);
        turn.turn(*source, angle, *prepared);
        if (width < image::strip_stride) turn.turn(*narrow_source, angle, *narrow_prepared);
        for (std::int32_t y = 1; y <= height; ++y) {
            for (std::int32_t x = 1; x <= width; ++x) {
                if (direct->at(x, y) != prepared->at(x, y)) std::abort();
                if (width < image::strip_stride && direct->at(x, y) != narrow_prepared->at(x, y)) std::abort();
            }
        }
    }
    return 0;
}
