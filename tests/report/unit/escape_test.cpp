#include "report/escape.hpp"

#include <gtest/gtest.h>

namespace anglerot::report {
namespace {

TEST(EscapeHtml, OutsideTextNeverBecomesMarkup) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"<img src=x onerror=alert(1)>.pgm", "&lt;img src=x onerror=alert(1)&gt;.pgm"},
        {"a\"b'c&d", "a&quot;b&#39;c&amp;d"},
        {"&lt;", "&amp;lt;"},
        {"plain name.pgm", "plain name.pgm"},
        // UTF-8 passes through; a line feed and a tab show as their pictures.
        {"caf\xC3\xA9\n\t.pgm", "caf\xC3\xA9\xE2\x90\x8A\xE2\x90\x89.pgm"},
        // Bytes that are not UTF-8: a lone Latin-1 byte, a cut sequence, an
        // overlong '<', a surrogate. Each becomes U+FFFD, never '<'.
        {"caf\xE9.pgm", "caf\xEF\xBF\xBD.pgm"},
        {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xC0\xBCscript", "\xEF\xBF\xBD\xEF\xBF\xBDscript"},
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::string("nul\0byte", 8), "nul\xE2\x90\x80" "byte"},
    };
    for (const auto& c : cases) EXPECT_EQ(escape_html(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace anglerot::report
