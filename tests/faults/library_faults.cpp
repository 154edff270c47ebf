// The library's calls one after another, each printed as one line: the
// fault sweep runs it with one call of the seam refused at a time.
#include <anglerot/anglerot.hpp>

#include <iostream>
#include <string>

namespace {

// The diagnostic's last line: the one that says what failed.
std::string last_line(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text.substr(text.rfind('\n') + 1);
}

void show(const char* call, const anglerot::Measurement& m) {
    std::cout << call << " " << static_cast<int>(m.status) << " " << m.angle_text << " " << m.trials << " "
              << last_line(m.diagnostic) << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 64;
    const anglerot::ReadResult read = anglerot::read_pgm(argv[1]);
    std::cout << "read_pgm " << static_cast<int>(read.status) << " " << read.image.width << "x" << read.image.height
              << " " << last_line(read.diagnostic) << "\n";
    if (read.ok())
        show("measure", anglerot::measure(read.image));
    else
        std::cout << "measure skipped: nothing read\n";
    anglerot::Workspace workspace;
    show("measure_file", anglerot::measure_file(argv[1], workspace));
    show("measure_file again", anglerot::measure_file(argv[2], workspace));
    for (const anglerot::Measurement& m : anglerot::measure_files({argv[1], argv[2]}, 2)) show("measure_files", m);
    return 0;
}
