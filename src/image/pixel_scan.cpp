#include "image/pixel_scan.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>

#include "image/digit_scan.hpp"
#include "image/wide_convert.hpp"

namespace anglerot::image {

namespace {

constexpr std::ptrdiff_t block = 64;
constexpr std::ptrdiff_t ahead = 8;  // bytes read beyond a block
constexpr std::size_t most_blocks = 64;
// Among digits, blanks and signs, only the digits have this bit set.
constexpr std::uint64_t digit_bits = 0x1010101010101010u;
constexpr std::uint64_t digit_values = 0x0F0F0F0F0F0F0F0Fu;
constexpr std::uint64_t blank_bytes = 0x2020202020202020u;

// The bits below the lowest set bit of `x`; all of them when there is none.
std::uint64_t below_first(std::uint64_t x) { return (x - 1) & ~x; }

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool is_digit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// Where the stores go, a run of targets at a time: a run ends with its row or
// with the statement.
class Stores {
public:
    explicit Stores(const PixelTargets& t)
        : dst_(t.row + t.column), row_left_(t.width - t.column), items_left_(t.count - t.item + 1), width_(t.width) {
        start_run();
    }
    // False once the last target has been stored.
    bool put(std::int32_t value) {
        *dst_++ = value;
        return dst_ != run_end_ || next_run();
    }
    // The targets left in the run, and where they are; advance() passes
    // over `count` of them once they are stored, false after the last.
    std::int64_t room() const { return run_end_ - dst_; }
    std::int32_t* dst() const { return dst_; }
    bool advance(std::int64_t count) {
        dst_ += count;
        return dst_ != run_end_ || next_run();
    }
    void write_back(PixelTargets& t) {
        close_run();
        t.item = t.count - items_left_ + 1;
        t.column = width_ - static_cast<std::int32_t>(row_left_);
        t.row = dst_ - t.column;
    }

private:
    void start_run() {
        run_start_ = dst_;
        run_end_ = dst_ + std::min(row_left_, items_left_);
    }
    void close_run() {
        const std::int64_t stored = dst_ - run_start_;
        row_left_ -= stored;
        items_left_ -= stored;
        if (row_left_ == 0) {
            dst_ += capacity - width_;
            row_left_ = width_;
        }
        run_start_ = dst_;
    }
    bool next_run() {
        close_run();
        if (items_left_ == 0) return false;
        start_run();
        return true;
    }

    std::int32_t* dst_;
    std::int32_t* run_start_ = nullptr;
    std::int32_t* run_end_ = nullptr;
    std::int64_t row_left_;
    std::int64_t items_left_;
    std::int32_t width_;
};

template <bool wide>
class Scan {
public:
    Scan(const char* p, const char* end, PixelTargets& targets, InputFile& file)
        : p_(p), end_(end), resume_(p), stores_(targets), file_(file) {}

    // The blocks from p_ on, `way` classifying them.
    [[gnu::always_inline]] inline void run(Classifier way) {
        std::size_t blocks_left = static_cast<std::size_t>((end_ - p_ - ahead) / block);
        BlockClasses classes[most_blocks];
        // The first block alone: a scan that stops at once has classified little.
        classify_blocks(way, p_, 1, classes);
        if (!values<true>(p_, classes[0])) return;
        const char* b = p_ + block;
        --blocks_left;
        std::size_t batch = 2;
        while (blocks_left > 0) {
            const std::size_t n = std::min({batch, blocks_left, most_blocks});
            classify_blocks(way, b, n, classes);
            for (std::size_t i = 0; i < n; ++i, b += block)
                if (!values<false>(b, classes[i])) return;
            blocks_left -= n;
            batch = std::min(batch * 2, most_blocks);
        }
    }

    const char* finish(PixelTargets& targets) {
        stores_.write_back(targets);
        return resume_;
    }

private:
    // The eight bytes before `at`, the last one in the top byte. In the first
    // block they may begin before p_: those bytes read as blanks.
    template <bool near_start>
    [[gnu::always_inline]] inline std::uint64_t word_before(const char* at) const {
        if constexpr (near_start) {
            const std::ptrdiff_t missing = p_ - (at - 8);
            if (missing > 0) return load_word(p_) << (8 * missing) | blank_bytes >> (64 - 8 * missing);
        }
        return load_word(at - 8);
    }

    // Stores the values that end in the block at `b`. False when the scan
    // stops in this block.
    template <bool near_start>
    [[gnu::always_inline]] inline bool values(const char* b, const BlockClasses& c) {
        const std::uint64_t digits = c.digits;
        const std::uint64_t after_digit = digits << 1 | digits_before_ >> 63;
        const std::uint64_t after_sign = c.signs << 1 | signs_before_ >> 63;
        const std::uint64_t after_minus = c.minus << 1 | minus_before_ >> 63;
        digits_before_ = digits;
        signs_before_ = c.signs;
        minus_before_ = c.minus;
        // A sign must stand between a blank and a digit.
        std::uint64_t stop = c.others | (after_sign & ~digits) | (c.signs & after_digit);
        // Each line end crossed starts a record, which must not be too long.
        // (Only in a mapped file: read record by record, the data in hand
        // ends with its line feed, and no block reaches the last bytes.)
        for (std::uint64_t lf = c.line_feeds & below_first(stop); lf != 0; lf &= lf - 1) {
            const int at = std::countr_zero(lf);
            Cursor next{b + at + 1, end_};
            Failure unused;
            if (file_.next_record(next, unused) != Outcome::ok) {
                stop |= std::uint64_t{1} << at;
                break;
            }
        }
        // The first digit of a negative value, added to its run of digits,
        // carries to the byte after the run (perhaps in a later block).
        const std::uint64_t negative_firsts = digits & ~after_digit & after_minus;
        const std::uint64_t partial = digits + negative_firsts;
        const std::uint64_t sum = partial + negative_carry_;
        negative_carry_ = static_cast<std::uint64_t>(partial < digits) | static_cast<std::uint64_t>(sum < partial);
        const std::uint64_t negative_ends = sum & ~digits;
        // Every byte before the first stop is a digit, a blank or a sign, and
        // every value there is a sign or none and digits between blanks.
        const std::uint64_t ends = ~digits & after_digit & below_first(stop);
#if defined(ANGLEROT_WIDE_SCAN)
        if constexpr (wide) return store_wide<near_start>(b, ends, negative_ends) && stop == 0;
#endif
        const bool stored = negative_ends == 0 ? store<near_start, false>(b, ends, 0)
                                               : store<near_start, true>(b, ends, negative_ends);
        return stored && stop == 0;
    }

#if defined(ANGLEROT_WIDE_SCAN)
    // The same as store(), the values of a block gathered first as words of
    // their digits (the bytes before the first digit cleared), then converted
    // and stored eight at a time.
    template <bool near_start>
    __attribute__((target("avx2,bmi,bmi2"))) bool store_wide(const char* b, std::uint64_t ends,
                                                            std::uint64_t negative_ends) {
        std::uint64_t* word_end = words_;
        bool whole = true;  // every value that ends in the block gathered
        std::uint64_t left = ends;
        for (; left != 0; left &= left - 1) {
            const char* at = b + std::countr_zero(left);
            const std::uint64_t word = word_before<near_start>(at);
            const std::uint64_t non_digits = ~word & digit_bits;
            std::uint64_t keep = ~std::uint64_t{0};
            if (non_digits != 0) [[likely]] {
                // Above the bit of the last non-digit, from the next byte on.
                keep <<= (63 ^ __builtin_clzll(non_digits)) + 4;
            } else if (is_digit(at[-9])) {
                whole = false;
                break;
            }
            *word_end++ = word & keep;
        }
        const int n = static_cast<int>(word_end - words_);
        if (n == 0) return whole;
        // The values gathered end where the ends not gathered begin.
        const std::uint64_t gathered = ends & ~left;
        const char* const last = b + (63 ^ __builtin_clzll(gathered));
        const std::uint64_t minus = negative_ends == 0 ? 0 : _pext_u64(negative_ends, gathered);
        if (n <= 16 && stores_.room() >= 16) {
            // Two groups whatever the count: no branch to miss.
            std::int32_t* const out = stores_.dst();
            if (minus == 0) {
                convert_8<false>(words_, 0, out, n);
                convert_8<false>(words_ + 8, 0, out + 8, n - 8);
            } else {
                convert_8<true>(words_, minus, out, n);
                convert_8<true>(words_ + 8, minus >> 8, out + 8, n - 8);
            }
            resume_ = last;
            return stores_.advance(n) && whole;
        }
        for (int i = 0; i < n;) {
            const int count = static_cast<int>(std::min<std::int64_t>(n - i, stores_.room()));
            std::int32_t* const out = stores_.dst();
            if (minus == 0) {
                for (int j = 0; j < count; j += 8) convert_8<false>(words_ + i + j, 0, out + j, count - j);
            } else {
                for (int j = 0; j < count; j += 8) convert_8<true>(words_ + i + j, minus >> (i + j), out + j, count - j);
            }
            i += count;
            if (!stores_.advance(count)) {
                // The last target: the scan ends after its value.
                std::uint64_t rest = ends;
                for (int k = 1; k < i; ++k) rest &= rest - 1;
                resume_ = b + std::countr_zero(rest);
                return false;
            }
        }
        resume_ = last;
        return whole;
    }
#endif

    template <bool near_start, bool with_signs>
    [[gnu::always_inline]] inline bool store(const char* b, std::uint64_t ends, std::uint64_t negative_ends) {
        for (; ends != 0; ends &= ends - 1) {
            const int end = std::countr_zero(ends);
            const char* at = b + end;
            const std::uint64_t word = word_before<near_start>(at);
            const std::uint64_t non_digits = ~word & digit_bits;
            // The digits are the bytes above the last non-digit; all eight
            // bytes are digits in a value of eight.
            int below = 0;
            if (non_digits != 0) [[likely]] {
                below = std::bit_width(non_digits) + 3;  // 8 times the bytes below the first digit
            } else if (is_digit(at[-9])) {
                return false;  // nine digits or more, the general way (at - 9 is not before p_, a blank)
            }
            std::uint32_t value = digit_bytes_value(word & digit_values & (~std::uint64_t{0} << below));
            if constexpr (with_signs) {
                const std::uint32_t minus = 0u - static_cast<std::uint32_t>((negative_ends >> end) & 1);
                value = (value ^ minus) - minus;
            }
            resume_ = at;
            if (!stores_.put(static_cast<std::int32_t>(value))) return false;
        }
        return true;
    }

    const char* p_;
    const char* end_;
    const char* resume_;
    Stores stores_;
    InputFile& file_;
    // The block before: its last byte in bit 63. The byte before p_ counts
    // as a blank, as p_ is one.
    std::uint64_t digits_before_ = 0;
    std::uint64_t signs_before_ = 0;
    std::uint64_t minus_before_ = 0;
    std::uint64_t negative_carry_ = 0;
    // A block's values as words of digits, and room for a last group of eight.
    std::uint64_t words_[block / 2 + 8] = {};
};

const char* scan_portable(const char* p, const char* end, PixelTargets& targets, InputFile& file, Classifier way) {
    Scan<false> scan(p, end, targets, file);
    scan.run(way);
    return scan.finish(targets);
}

#if defined(ANGLEROT_WIDE_SCAN)
// The same with AVX2 and the bit instructions that come with it.
__attribute__((target("avx2,bmi,bmi2"), flatten)) const char* scan_wide(const char* p, const char* end,
                                                                        PixelTargets& targets, InputFile& file,
                                                                        Classifier way) {
    Scan<true> scan(p, end, targets, file);
    scan.run(way);
    return scan.finish(targets);
}
#endif

}  // namespace

const char* scan_plain_values(const char* p, const char* end, PixelTargets& targets, InputFile& file,
                              Classifier way) {
    if (targets.item > targets.count || end - p < block + ahead || !is_blank(*p)) return p;
    // A look at the next value first: where the general way must read it (a
    // repeat count, a null), setting up the scan would cost more than the
    // value itself.
    const char* q = p;
    while (q - p < 16 && is_blank(*q)) ++q;
    if (q - p < 16) {
        if (*q == '+' || *q == '-') ++q;
        const char* const digits = q;
        while (q - digits < 9 && is_digit(*q)) ++q;
        if (q == digits || !is_blank(*q)) return p;
    }
#if defined(ANGLEROT_WIDE_SCAN)
    if (way == Classifier::avx2) return scan_wide(p, end, targets, file, way);
#endif
    return scan_portable(p, end, targets, file, way);
}

}  // namespace anglerot::image
