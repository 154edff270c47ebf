// Checks the real item text of many single bit patterns against a second
// method: the C library's correctly rounded strtof decides which decimals
// belong to a value's rounding interval, and a small exact integer comparison
// decides which of two candidates lies nearer. The text is parsed on its own
// terms, so the placement of the point and the exponent is checked as well.
//
//   exhaustive_real_check [--all] [--stride N [--offset K]] [--range LO HI]
//                         [--binade E] [--threads T]
//
// LO and HI are inclusive hexadecimal patterns; E is an exponent field
// (0..255) and selects its positive patterns. Selections add up.
#include "text/real_format.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---- exact comparison of m * 2^a with k * 10^b --------------------------------

// Fixed-width unsigned integer, little-endian 32-bit limbs; 512 bits is well
// above the 320 or so that the comparisons below reach.
class Big {
public:
    explicit Big(std::uint64_t v) {
        limb_[0] = static_cast<std::uint32_t>(v);
        limb_[1] = static_cast<std::uint32_t>(v >> 32);
    }
    void multiply(std::uint32_t f) {
        std::uint64_t carry = 0;
        for (std::uint32_t& l : limb_) {
            const std::uint64_t t = std::uint64_t{l} * f + carry;
            l = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0) overflow_ = true;
    }
    void times_pow10(int n) {
        for (int i = 0; i < n; ++i) multiply(10);
    }
    void times_pow2(int n) {
        for (; n >= 16; n -= 16) multiply(1u << 16);
        if (n > 0) multiply(1u << n);
    }
    bool overflowed() const { return overflow_; }
    friend int compare(const Big& x, const Big& y) {
        for (std::size_t i = kLimbs; i-- > 0;) {
            if (x.limb_[i] != y.limb_[i]) return x.limb_[i] < y.limb_[i] ? -1 : 1;
        }
        return 0;
    }

private:
    static constexpr std::size_t kLimbs = 16;
    std::uint32_t limb_[kLimbs] = {};
    bool overflow_ = false;
};

// Sign of m * 2^a - k * 10^b; sets *overflow if the width was too small.
int compare_exact(std::uint64_t m, int a, std::uint64_t k, int b, bool* overflow) {
    Big left(m);
    Big right(k);
    // Clear the negative powers by scaling both sides.
    if (a < 0) right.times_pow2(-a); else left.times_pow2(a);
    if (b < 0) left.times_pow10(-b); else right.times_pow10(b);
    *overflow = left.overflowed() || right.overflowed();
    return compare(left, right);
}

// ---- the text, read back on its own terms ------------------------------------

struct Parsed {
    bool negative = false;
    std::string digits;  // significant digits, first not 0, last not 0
    int exponent = 0;    // decimal exponent of the first digit
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Accepts exactly the forms the writer may use for a nonzero finite value and
// rejects any text whose form does not match its own exponent.
bool parse_text(const std::string& s, Parsed* out, const char** why) {
    std::size_t i = 0;
    if (i < s.size() && s[i] == '-') {
        out->negative = true;
        ++i;
    }
    const std::string body = s.substr(i);
    const std::size_t point = body.find('.');
    if (point == std::string::npos || body.find('.', point + 1) != std::string::npos) {
        *why = "not exactly one point";
        return false;
    }
    const std::size_t letter = body.find('E');
    const std::string whole = body.substr(0, point);
    const std::string after = body.substr(point + 1, letter == std::string::npos ? std::string::npos
                                                                                 : letter - point - 1);
    if (whole.empty() || !std::all_of(whole.begin(), whole.end(), is_digit) ||
        !std::all_of(after.begin(), after.end(), is_digit)) {
        *why = "bad characters";
        return false;
    }
    if (!after.empty() && after.back() == '0') {
        *why = "trailing zero after the point";
        return false;
    }
    if (letter != std::string::npos) {
        const std::string exp = body.substr(letter + 1);
        if (whole.size() != 1 || whole[0] == '0') {
            *why = "exponent form needs one nonzero digit before the point";
            return false;
        }
        if (exp.size() < 2 || (exp[0] != '+' && exp[0] != '-') || exp[1] == '0' ||
            !std::all_of(exp.begin() + 1, exp.end(), is_digit) || exp.size() > 4) {
            *why = "bad exponent";
            return false;
        }
        const int magnitude = std::atoi(exp.c_str() + 1);
        out->exponent = exp[0] == '-' ? -magnitude : magnitude;
        if (out->exponent >= -6 && out->exponent <= 6) {
            *why = "exponent form for an exponent from -6 to 6";
            return false;
        }
        out->digits = whole + after;
    } else if (whole == "0") {
        const std::size_t first = after.find_first_not_of('0');
        if (first == std::string::npos) {
            *why = "zero text for a nonzero value";
            return false;
        }
        out->exponent = -static_cast<int>(first) - 1;
        if (out->exponent < -6) {
            *why = "plain form below 10^-6";
            return false;
        }
        out->digits = after.substr(first);
    } else {
        if (whole[0] == '0') {
            *why = "leading zero";
            return false;
        }
        out->exponent = static_cast<int>(whole.size()) - 1;
        if (out->exponent > 6) {
            *why = "plain form at 10^7 or above";
            return false;
        }
        out->digits = whole + after;
        // Zeros that only fill up to the point are not significant.
        out->digits.erase(out->digits.find_last_not_of('0') + 1);
    }
    if (out->digits.size() > 9) {
        *why = "more than 9 significant digits";
        return false;
    }
    return true;
}

// strtof of k * 10^b, as the bit pattern of the magnitude.
std::uint32_t read_back(std::uint64_t k, int b) {
    char text[48];
    char* end = std::to_chars(text, text + 24, k).ptr;
    *end++ = 'e';
    end = std::to_chars(end, text + 47, b).ptr;
    *end = '\0';
    return std::bit_cast<std::uint32_t>(std::strtof(text, nullptr)) & 0x7FFFFFFFu;
}

// ---- one pattern --------------------------------------------------------------

struct Outcome {
    bool ok;
    std::string text;
    const char* why;
};

Outcome check(std::uint32_t bits) {
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    const std::size_t length = anglerot::text::format_real(std::bit_cast<float>(bits), buffer);
    if (length == 0 || length > anglerot::text::real_text_capacity) return {false, "", "length"};
    for (std::size_t i = length; i < sizeof buffer; ++i) {
        if (buffer[i] != '#') return {false, std::string(buffer, length), "wrote past its length"};
    }
    std::string text(buffer, length);
    const bool sign = (bits >> 31) != 0;
    const std::uint32_t magnitude_bits = bits & 0x7FFFFFFFu;

    if (magnitude_bits > 0x7F800000u) return {text == "NaN", text, "NaN"};
    if (magnitude_bits == 0x7F800000u) return {text == (sign ? "-Inf" : "+Inf"), text, "infinity"};
    if (magnitude_bits == 0) return {text == (sign ? "-0." : "0."), text, "zero"};

    Parsed p;
    const char* why = "";
    if (!parse_text(text, &p, &why)) return {false, text, why};
    if (p.negative != sign) return {false, text, "sign"};

    // 1. The text reads back as the very same single (round-half-even reading,
    //    so interval ends count only for an even significand).
    if (std::bit_cast<std::uint32_t>(std::strtof(text.c_str(), nullptr)) != bits) {
        return {false, text, "does not read back"};
    }

    std::uint64_t d = 0;
    std::from_chars(p.digits.data(), p.digits.data() + p.digits.size(), d);
    const int n = static_cast<int>(p.digits.size());
    const int unit = p.exponent - n + 1;  // text = d * 10^unit

    // 2. Fewest digits: the two decimals with one digit less on either side of
    //    the text must both lie outside the interval. Any shorter decimal in the
    //    interval would make one of these two lie in it too.
    if (n > 1) {
        const std::uint64_t shorter = d / 10;
        if (read_back(shorter, unit + 1) == magnitude_bits ||
            read_back(shorter + 1, unit + 1) == magnitude_bits) {
            return {false, text, "a shorter decimal lies in the interval"};
        }
    }

    // 3. Nearest of its length, exact ties upward: compare 2v with the midpoint
    //    (2d +- 1) * 10^unit between the text and each neighbour in the interval.
    const std::uint32_t e_field = magnitude_bits >> 23;
    const std::uint64_t m = e_field == 0 ? (magnitude_bits & 0x7FFFFF) : (magnitude_bits & 0x7FFFFF) | 0x800000;
    const int a = (e_field == 0 ? -149 : static_cast<int>(e_field) - 150) + 1;  // 2v = m * 2^a
    bool overflow = false;
    if (read_back(d + 1, unit) == magnitude_bits) {
        if (compare_exact(m, a, 2 * d + 1, unit, &overflow) >= 0) {
            return {false, text, "the next larger decimal is at least as near"};
        }
    }
    if (d > 1 && read_back(d - 1, unit) == magnitude_bits) {
        if (compare_exact(m, a, 2 * d - 1, unit, &overflow) < 0) {
            return {false, text, "the next smaller decimal is nearer"};
        }
    }
    if (overflow) return {false, text, "checker overflow"};
    return {true, text, ""};
}

// ---- selection and threads ----------------------------------------------------

struct Segment {
    std::uint64_t start;
    std::uint64_t step;
    std::uint64_t count;
};

constexpr std::uint64_t kChunk = 1 << 16;

[[noreturn]] void usage() {
    std::fprintf(stderr,
                 "usage: exhaustive_real_check [--all] [--stride N [--offset K]] [--range LO HI]\n"
                 "                             [--binade E] [--threads T]\n");
    std::exit(2);
}

std::uint64_t number(const char* s, int base) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(s, &end, base);
    if (end == s || *end != '\0') usage();
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr std::uint64_t kPatterns = std::uint64_t{1} << 32;
    std::vector<Segment> segments;
    unsigned threads = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto next = [&]() -> const char* {
            if (i + 1 >= argc) usage();
            return argv[++i];
        };
        if (arg == "--all") {
            segments.push_back({0, 1, kPatterns});
        } else if (arg == "--stride") {
            const std::uint64_t step = number(next(), 10);
            std::uint64_t offset = 0;
            if (i + 1 < argc && std::string(argv[i + 1]) == "--offset") {
                ++i;
                offset = number(next(), 10);
            }
            if (step == 0 || offset >= kPatterns) usage();
            segments.push_back({offset, step, (kPatterns - offset + step - 1) / step});
        } else if (arg == "--range") {
            const std::uint64_t lo = number(next(), 16);
            const std::uint64_t hi = number(next(), 16);
            if (lo > hi || hi >= kPatterns) usage();
            segments.push_back({lo, 1, hi - lo + 1});
        } else if (arg == "--binade") {
            const std::uint64_t e = number(next(), 10);
            if (e > 255) usage();
            segments.push_back({e << 23, 1, std::uint64_t{1} << 23});
        } else if (arg == "--threads") {
            threads = static_cast<unsigned>(number(next(), 10));
            if (threads == 0) usage();
        } else {
            usage();
        }
    }
    if (segments.empty()) usage();

    // Work items are chunks of a segment, handed out in order.
    std::vector<std::pair<std::size_t, std::uint64_t>> items;
    for (std::size_t s = 0; s < segments.size(); ++s) {
        for (std::uint64_t first = 0; first < segments[s].count; first += kChunk) items.emplace_back(s, first);
    }

    std::atomic<std::size_t> next_item{0};
    std::atomic<std::uint64_t> checked{0};
    std::atomic<std::uint64_t> failed{0};
    std::mutex report_mutex;
    std::vector<std::pair<std::uint32_t, Outcome>> first_failures;
    constexpr std::size_t kShown = 10;
    const auto started = std::chrono::steady_clock::now();
    const bool progress = items.size() >= 4096;

    const auto worker = [&] {
        for (;;) {
            const std::size_t item = next_item.fetch_add(1);
            if (item >= items.size()) return;
            const Segment& seg = segments[items[item].first];
            const std::uint64_t first = items[item].second;
            const std::uint64_t last = std::min(first + kChunk, seg.count);
            std::uint64_t bad = 0;
            for (std::uint64_t k = first; k < last; ++k) {
                const std::uint32_t bits = static_cast<std::uint32_t>(seg.start + k * seg.step);
                Outcome o = check(bits);
                if (!o.ok) {
                    ++bad;
                    std::lock_guard<std::mutex> lock(report_mutex);
                    if (first_failures.size() < kShown) first_failures.emplace_back(bits, std::move(o));
                }
            }
            checked += last - first;
            failed += bad;
            if (progress && item % 4096 == 0) {
                const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
                std::fprintf(stderr, "progress: %llu checked, %llu failed, %.0f s\n",
                             static_cast<unsigned long long>(checked.load()),
                             static_cast<unsigned long long>(failed.load()), s);
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(worker);
    for (std::thread& t : pool) t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::sort(first_failures.begin(), first_failures.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& [bits, o] : first_failures) {
        std::printf("FAIL %08X \"%s\": %s\n", static_cast<unsigned>(bits), o.text.c_str(), o.why);
    }
    std::printf("checked %llu patterns, %llu failures, %.1f s\n", static_cast<unsigned long long>(checked.load()),
                static_cast<unsigned long long>(failed.load()), seconds);
    return failed.load() == 0 ? 0 : 1;
}
