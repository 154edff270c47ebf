#include "run/turn_record.hpp"

#include <string_view>

#include "analysis/arithmetic.hpp"
#include "frame/connection.hpp"
#include "frame/failure.hpp"
#include "text/record.hpp"
#include "text/records.hpp"

namespace anglerot::run {

float record_degrees(float angle) {
    using analysis::arithmetic::pi;
    using analysis::arithmetic::store_single;
    return store_single(static_cast<long double>(angle) * 180.0L / static_cast<long double>(pi));
}

void announce_turn(float angle) {
    const float degrees = record_degrees(angle);
    frame::Operation op(frame::rotation_source, 31);
    text::write_record(frame::standard_output(), {text::records::angle, degrees, text::records::angle_unit});
}

}  // namespace anglerot::run
