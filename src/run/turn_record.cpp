/*
 * Writes one turn's angle, converted to degrees, as a record on standard output.
 */
#include "run/turn_record.hpp"

#include <string_view>

#include "run/search.hpp"
#include "frame/connection.hpp"
#include "frame/failure.hpp"
#include "text/record.hpp"
#include "text/records.hpp"

namespace anglerot::run {

void announce_turn(float angle) {
    const float shown = degrees(angle);
    // Lives until the function returns, so it spans the record's write.
    frame::Operation op(frame::statement::write_turn);
    text::write_record(frame::standard_output(), {text::records::angle, shown, text::records::angle_unit});
}

}  // namespace anglerot::run
