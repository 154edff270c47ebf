// Free-form records: a blank, the items separated by blanks, a line feed.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

#include "frame/connection.hpp"

namespace anglerot::text {

using Item = std::variant<std::string_view, std::int32_t, float>;

// Builds the record and hands it to `to`, which becomes the current connection
// for diagnostics. The caller has set the locus (frame::Operation).
void write_record(frame::Connection& to, std::initializer_list<Item> items);

// The same record as a line, without its line feed, for whoever reads the
// records back. Throws std::bad_alloc.
std::string record_line(std::initializer_list<Item> items);

}  // namespace anglerot::text
