/*
 * Turns arbitrary bytes into text for an HTML page in a single pass. Each step measures the UTF-8
 * sequence at the front, then copies it, escapes it, shows it as a control picture or replaces it,
 * and moves on by what it used up.
 */
#include "report/escape.hpp"

#include <cstdint>

namespace anglerot::report {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0.
std::size_t utf8_length(std::string_view text) {
    // Reads without a bounds check, so the text must not be empty; the loop in escape_html sees to
    // that.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length;
    std::uint8_t low = 0x80, high = 0xBF;  // bounds of the second byte
    if (lead < 0x80) return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    // The length is tested first, so a sequence cut off at the end is refused before its missing
    // bytes are read.
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

void append_control_picture(std::string& out, std::uint8_t c) {
    // A line feed, 0x0A, becomes U+240A, written as E2 90 8A. Delete lies outside the run from
    // 0x2400 and has its own picture.
    const unsigned code = c == 0x7F ? 0x2421 : 0x2400 + c;
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
}

}  // namespace

std::string escape_html(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    while (!text.empty()) {
        const auto c = static_cast<std::uint8_t>(text.front());
        const std::size_t length = utf8_length(text);
        if (length == 0) {
            out.append(replacement);
            // Only one byte is dropped, so the bytes C3 41 give a replacement character and then a
            // plain A.
            text.remove_prefix(1);
            continue;
        }
        if (length > 1) {
            out.append(text.substr(0, length));
        } else if (c < 0x20 || c == 0x7F) {
            append_control_picture(out, c);
        } else {
            switch (c) {
                case '&': out.append("&amp;"); break;
                case '<': out.append("&lt;"); break;
                case '>': out.append("&gt;"); break;
                case '"': out.append("&quot;"); break;
                case '\'': out.append("&#39;"); break;
                default: out.push_back(static_cast<char>(c));
            }
        }
        text.remove_prefix(length);
    }
    return out;
}

}  // namespace anglerot::report
