#include "batch/plan/fingerprint.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <memory>
#include <unordered_set>
#include <utility>

#include "batch/batch_error.hpp"
#include "batch/plan/file_hash.hpp"
#include "image/file_memory.hpp"
#include "sys/calls.hpp"
#include "sys/folders.hpp"

namespace anglerot::batch {
namespace {

constexpr std::size_t chunk = 1 << 20;

// A regular file opened read-only, or -1. stat first: opening a FIFO would
// take it from its writer.
int open_regular(const std::string& path, struct stat& st) {
    if (sys::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    const int fd = sys::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (sys::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        sys::close(fd);
        return -1;
    }
    return fd;
}

void write_all(int fd, const char* bytes, std::size_t n) {
    int error = 0;
    if (sys::write_all(fd, bytes, n, error) != n)
        throw BatchError(system_message("cannot copy a frame into the scratch directory", error));
}

// Hashes what `fd` holds now, `size` bytes of it: mapped when it can be, so
// that the bytes are not copied once more on their way to the hash.
bool hash_mapped(int fd, off_t size, FileHash& hash) {
    if (size <= 0) return true;
    void* map = sys::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) return false;
    sys::madvise(map, static_cast<std::size_t>(size), MADV_SEQUENTIAL);
    hash.add(static_cast<const char*>(map), static_cast<std::size_t>(size));
    sys::munmap(map, static_cast<std::size_t>(size));
    return true;
}

// Copies `in` to `out` inside the kernel; false, with nothing written, when
// the file systems cannot, so that the caller copies through a buffer.
bool copy_in_kernel(int in, int out, unsigned long long& total) {
    for (;;) {
        const ssize_t n = sys::copy_file_range(in, out, 1 << 30);
        if (n < 0) {
            if (total == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
                return false;
            throw BatchError(system_message("cannot copy a frame into the scratch directory", errno));
        }
        if (n == 0) return true;
        total += static_cast<unsigned long long>(n);
    }
}

// Reads the whole file, passing each piece to `take`. False on a read error.
// `size` is what the file held when opened: the buffer fits a small file whole.
template <class Take>
bool read_through(int fd, off_t size, Take&& take) {
    const std::size_t length = std::clamp<std::size_t>(static_cast<std::size_t>(std::max<off_t>(size, 0)) + 1, 4096, chunk);
    std::unique_ptr<char[]> buffer(new char[length]);
    for (;;) {
        const ssize_t n = sys::read(fd, buffer.get(), length);
        if (n < 0) return false;
        if (n == 0) return true;
        take(buffer.get(), static_cast<std::size_t>(n));
    }
}

}  // namespace

std::string canonical_path(const std::string& path, const std::string& cwd) {
    char resolved[PATH_MAX];
    if (sys::realpath(path.c_str(), resolved) != nullptr) return resolved;
    const std::string whole = !path.empty() && path.front() == '/' ? path : cwd + "/" + path;
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= whole.size()) {
        const std::size_t slash = std::min(whole.find('/', at), whole.size());
        const std::string part = whole.substr(at, slash - at);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = slash + 1;
    }
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    return out.empty() ? "/" : out;
}

Fingerprint fingerprint_of(const std::string& path) {
    struct stat st {};
    const int fd = open_regular(path, st);
    if (fd < 0) return {};
    FileHash hash;
    unsigned long long total = static_cast<unsigned long long>(st.st_size);
    // A small file costs less read than mapped.
    bool read_ok = st.st_size > static_cast<off_t>(chunk) && hash_mapped(fd, st.st_size, hash);
    if (!read_ok) {
        hash = FileHash();
        total = 0;
        read_ok = read_through(fd, st.st_size, [&](const char* bytes, std::size_t n) {
            hash.add(bytes, n);
            total += n;
        });
    }
    sys::close(fd);
    if (!read_ok) return {};
    return {std::to_string(total), mtime_text(st), hash.text()};
}

std::optional<Fingerprint> copy_with_fingerprint(const std::string& source, int dir_fd, const char* name) {
    struct stat st {};
    const int in = open_regular(source, st);
    if (in < 0) return std::nullopt;
    const int out = sys::openat(dir_fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0400);
    if (out < 0) {
        const int err = errno;
        sys::close(in);
        throw BatchError(system_message("cannot copy a frame into the scratch directory", err));
    }
    FileHash hash;
    unsigned long long total = 0;
    bool read_ok = false;
    try {
        // The hash is taken from the copy: it is exactly what the program reads,
        // whatever happens to the frame meanwhile.
        if (copy_in_kernel(in, out, total)) {
            const std::string cannot = "cannot read back the copy of " + source;
            struct stat copied {};
            if (sys::fstat(out, &copied) != 0) throw BatchError(system_message(cannot, errno));
            if (copied.st_size != static_cast<off_t>(total)) throw BatchError(cannot + ": it is not the size copied");
            const int reread = sys::openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (reread < 0) throw BatchError(system_message(cannot, errno));
            // Unmappable, it is read through instead.
            read_ok = hash_mapped(reread, copied.st_size, hash) ||
                      read_through(reread, copied.st_size, [&](const char* bytes, std::size_t n) { hash.add(bytes, n); });
            const int error = errno;
            sys::close(reread);
            if (!read_ok) throw BatchError(system_message(cannot, error));
        } else {
            read_ok = read_through(in, st.st_size, [&](const char* bytes, std::size_t n) {
                hash.add(bytes, n);
                total += n;
                write_all(out, bytes, n);
            });
        }
    } catch (...) {
        sys::close(in);
        sys::close(out);
        sys::unlinkat(dir_fd, name, 0);
        throw;
    }
    sys::close(in);
    sys::close(out);
    // A frame that cannot be read through is the program's to report.
    if (!read_ok) {
        sys::unlinkat(dir_fd, name, 0);
        return std::nullopt;
    }
    return Fingerprint{std::to_string(total), mtime_text(st), hash.text()};
}

void drop_same_frames(std::vector<std::string>& list, std::vector<std::string>& canonical, const std::string& cwd) {
    std::unordered_set<std::string> seen;
    std::size_t kept = 0;
    canonical.clear();
    for (std::size_t i = 0; i < list.size(); ++i) {
        std::string identity = canonical_path(list[i], cwd);
        if (!seen.insert(identity).second) continue;
        if (kept != i) list[kept] = std::move(list[i]);
        canonical.push_back(std::move(identity));
        ++kept;
    }
    list.resize(kept);
}

}  // namespace anglerot::batch
