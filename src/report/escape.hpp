// Text from outside (file names, diagnostics) made safe for the page.
#pragma once

#include <string>
#include <string_view>

namespace anglerot::report {

// Escapes the five characters that mean something in HTML, in text and in
// quoted attribute values alike. Bytes that are not UTF-8 become U+FFFD and
// control characters their visible pictures (U+2400 on), so that a name with
// a line feed or a stray byte still shows as one line of text.
std::string escape_html(std::string_view text);

}  // namespace anglerot::report
