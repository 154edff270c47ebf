// An outside program: measures one grey map through the installed library and
// prints what the program would write to rota.in, or its diagnostic.
#include <anglerot/anglerot.hpp>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: consumer FILE.pgm\n");
        return 64;
    }
    const anglerot::ReadResult read = anglerot::read_pgm(argv[1]);
    if (!read.ok()) {
        std::fputs(read.diagnostic.c_str(), stderr);
        return static_cast<int>(read.status);
    }
    const anglerot::Measurement m = anglerot::measure(read.image);
    std::fputs(m.ok() ? m.rota_in.c_str() : m.diagnostic.c_str(), m.ok() ? stdout : stderr);
    return static_cast<int>(m.status);
}
