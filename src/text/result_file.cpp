#include "text/result_file.hpp"

#include <cerrno>
#include <cstring>

#include "run/failure.hpp"
#include "run/file_access.hpp"
#include "text/connection.hpp"
#include "text/record.hpp"

namespace anglerot::text {

namespace {
constexpr const char* result_name = "rota.in";
}

void write_result_file(float degrees) {
    run::OpenedFile opened;
    {
        run::Operation op(run::main_source, 127);
        opened = run::open_by_name(result_name, true);
        if (opened.fd < 0) run::runtime_failure(std::strerror(opened.error));
    }
    Connection file(opened.fd, run::file_unit, result_name, true);
    if (opened.access == run::Access::read_only) file.forbid_writing();
    register_connection(&file);
    {
        run::Operation op(run::main_source, 128);
        write_record(file, {degrees});
    }
    {
        run::Operation op(run::main_source, 129);
        file.write_out_or_fail();
        if (!file.close()) {
            unregister_connection(&file);
            run::runtime_failure(std::strerror(errno));
        }
        unregister_connection(&file);
    }
}

}  // namespace anglerot::text
