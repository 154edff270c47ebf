// file_in FILE RUNS: the ways of bringing a whole file into memory that the
// reader could use, each followed by one pass over its bytes, taking turns so
// that a busy machine slows each alike. Prints the minimum and the median of
// each, in milliseconds, and their ratio to the mapping the reader uses.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::size_t huge_page = 2 * 1024 * 1024;

std::uint64_t pass(const unsigned char* p, std::size_t size) {
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < size; ++i) sum += p[i];
    return sum;
}

std::uint64_t mapped(int fd, std::size_t size) {
    void* m = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (m == MAP_FAILED) std::exit(1);
    const std::uint64_t sum = pass(static_cast<const unsigned char*>(m), size);
    munmap(m, size);
    return sum;
}

std::uint64_t read_into(int fd, std::size_t size, bool huge) {
    const std::size_t capacity = (size + huge_page - 1) / huge_page * huge_page;
    void* m = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) std::exit(1);
    if (huge) madvise(m, capacity, MADV_HUGEPAGE);
    auto* p = static_cast<unsigned char*>(m);
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = pread(fd, p + got, size - got, static_cast<off_t>(got));
        if (n <= 0) std::exit(1);
        got += static_cast<std::size_t>(n);
    }
    const std::uint64_t sum = pass(p, size);
    munmap(m, capacity);
    return sum;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const int fd = open(argv[1], O_RDONLY);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0) return 1;
    const auto size = static_cast<std::size_t>(info.st_size);
    const int runs = std::atoi(argv[2]);
    const char* names[] = {"mmap MAP_POPULATE", "read() into MADV_HUGEPAGE", "read() into small pages"};
    std::vector<double> times[3];
    std::uint64_t check = mapped(fd, size);  // the page cache holds the file from here on
    for (int r = 0; r < runs; ++r) {
        for (int way = 0; way < 3; ++way) {
            const auto start = std::chrono::steady_clock::now();
            const std::uint64_t sum = way == 0 ? mapped(fd, size) : read_into(fd, size, way == 1);
            const auto stop = std::chrono::steady_clock::now();
            if (sum != check) return 1;
            times[way].push_back(std::chrono::duration<double, std::milli>(stop - start).count());
        }
    }
    double base_min = 0;
    double base_median = 0;
    for (int way = 0; way < 3; ++way) {
        std::sort(times[way].begin(), times[way].end());
        const double min = times[way].front();
        const double median = times[way][times[way].size() / 2];
        if (way == 0) {
            base_min = min;
            base_median = median;
        }
        std::printf("%-28s min %7.2f ms  median %7.2f ms  ratio %.2f (min) %.2f (median)\n", names[way], min, median,
                    min / base_min, median / base_median);
    }
    return 0;
}
