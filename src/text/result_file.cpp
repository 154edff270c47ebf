/*
 * Writes one angle to the result file in three steps: open, write, close. Each step has its own
 * scope, whose Operation names the statement that a failure in it belongs to.
 */
#include "text/result_file.hpp"

#include <cerrno>
#include <cstring>

#include "frame/failure.hpp"
#include "frame/file_access.hpp"
#include "frame/connection.hpp"
#include "text/record.hpp"

namespace anglerot::text {

namespace {
constexpr const char* result_name = "rota.in";
}

void write_result_file(float degrees) {
    frame::OpenedFile opened;
    {
        frame::Operation op(frame::statement::open_result);
        opened = frame::open_by_name(result_name, true);
        if (opened.fd < 0) frame::runtime_failure(std::strerror(opened.error));
    }
    frame::Connection file(opened.fd, frame::file_unit, result_name, true);
    if (opened.access == frame::Access::read_only) file.forbid_writing();
    // The address of a local object is registered here, so both paths after the close below
    // unregister it, the failing one before it raises its failure.
    frame::register_connection(&file);
    {
        frame::Operation op(frame::statement::write_result);
        write_record(file, {degrees});
    }
    {
        frame::Operation op(frame::statement::close_result);
        file.write_out_or_fail();
        if (!file.close()) {
            frame::unregister_connection(&file);
            frame::runtime_failure(std::strerror(errno));
        }
        frame::unregister_connection(&file);
    }
}

}  // namespace anglerot::text
