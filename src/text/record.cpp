/*
 * Turns a list of text, integer and real items into one record line. The same builder serves both
 * entry points, so a record handed to a connection and a line made for reading back hold the same
 * characters. They differ in the string they fill and in what running out of memory does: one ends
 * in the memory failure, the other lets the exception through.
 */
#include "text/record.hpp"

#include <new>
#include <string>

#include "frame/failure.hpp"

#include "text/integer_format.hpp"
#include "text/real_format.hpp"
#include "text/records.hpp"

namespace anglerot::text {

namespace {

// Reused from record to record; it grows only when a record outgrows it.
std::string reused;

void build(std::string& record, std::initializer_list<Item> items) {
    record.assign(1, record_lead);
    bool first = true;
    bool previous_was_text = false;
    for (const Item& item : items) {
        const bool is_text = std::holds_alternative<std::string_view>(item);
        // The leading blank already parts the first item, and neighbouring texts join directly.
        // Any other pair gets a blank: "Angle recu = ", 1.5, " deg." gives " Angle recu =  1.5
        // deg.", two blanks on each side of the number.
        if (!first && !(is_text && previous_was_text)) record += ' ';
        if (is_text) {
            record += std::get<std::string_view>(item);
        } else if (std::holds_alternative<std::int32_t>(item)) {
            char digits[integer_text_capacity];
            record.append(digits, format_integer(std::get<std::int32_t>(item), digits));
        } else {
            char digits[real_text_capacity];
            record.append(digits, format_real(std::get<float>(item), digits));
        }
        first = false;
        previous_was_text = is_text;
    }
}

}  // namespace

void write_record(frame::Connection& to, std::initializer_list<Item> items) {
    try {
        build(reused, items);
    } catch (const std::bad_alloc&) {
        frame::memory_failure();
    }
    to.put_record(reused);
}

std::string record_line(std::initializer_list<Item> items) {
    std::string line;
    build(line, items);
    return line;
}

}  // namespace anglerot::text
