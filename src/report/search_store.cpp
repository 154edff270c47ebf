/*
 * Moves the search data of image rows out to a scratch file and back. put writes a row's bytes at
 * the end of the file, notes their offset and size in row.stored and frees the row's own copy;
 * take reads that stretch, rebuilds the fields and clears row.stored. bytes_of and from_bytes must
 * agree field by field, in the same order. end_ has to keep step with the file's write position,
 * since write_all is given no offset, while take reads at explicit offsets and changes nothing in
 * the store.
 */
#include "report/search_store.hpp"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <type_traits>
#include <utility>

#include "report/bytes.hpp"
#include "report/report.hpp"
#include "sys/calls.hpp"

namespace anglerot::report {

namespace {

using bytes::put;
using bytes::take;

// Read back by the process that wrote it: the values' own bytes will do.
static_assert(std::is_trivially_copyable_v<run::SearchOutcome>);
static_assert(std::is_trivially_copyable_v<run::TracedTurn>);

// The layout: the count of angles, each angle as its length and characters, a byte 0 or 1 for the
// trace, then its outcome, the count of turns and the turns.
std::string bytes_of(const ImageRow& row) {
    std::string out;
    put(out, static_cast<std::uint64_t>(row.printed_angles.size()));
    for (const std::string& text : row.printed_angles) {
        put(out, static_cast<std::uint64_t>(text.size()));
        out += text;
    }
    put(out, static_cast<std::uint8_t>(row.trace ? 1 : 0));
    if (row.trace) {
        put(out, row.trace->outcome);
        put(out, static_cast<std::uint64_t>(row.trace->turns.size()));
        if (!row.trace->turns.empty())
            out.append(reinterpret_cast<const char*>(row.trace->turns.data()),
                       row.trace->turns.size() * sizeof(run::TracedTurn));
    }
    return out;
}

bool from_bytes(std::string_view in, ImageRow& row) {
    std::uint64_t count = 0;
    // An angle takes at least the 8 bytes of its length, so a count above the bytes left cannot be
    // right and is refused before it sizes the vector.
    if (!take(in, count) || count > in.size()) return false;
    std::vector<std::string> angles(count);
    for (std::string& text : angles) {
        std::uint64_t size = 0;
        if (!take(in, size) || size > in.size()) return false;
        text.assign(in.substr(0, size));
        in.remove_prefix(size);
    }
    std::uint8_t traced = 0;
    if (!take(in, traced) || traced > 1) return false;
    std::optional<run::SearchTrace> trace;
    if (traced == 1) {
        run::SearchTrace& t = trace.emplace();
        // Dividing the bytes left, rather than multiplying the count, keeps a huge count from
        // overflowing.
        if (!take(in, t.outcome) || !take(in, count) || count > in.size() / sizeof(run::TracedTurn)) return false;
        t.turns.resize(count);
        // No turns: no memory to copy into, not even a pointer.
        if (count != 0) std::memcpy(t.turns.data(), in.data(), count * sizeof(run::TracedTurn));
        in.remove_prefix(count * sizeof(run::TracedTurn));
    }
    if (!in.empty()) return false;
    // The row changes only once everything has been read, so a refusal leaves it as it was.
    row.printed_angles = std::move(angles);
    row.trace = std::move(trace);
    return true;
}

}  // namespace

SearchStore::SearchStore(std::string path) : path_(std::move(path)) {
    // Emptied on opening, so that the offsets start at 0 like end_.
    fd_ = sys::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

SearchStore::~SearchStore() {
    if (fd_ < 0) return;
    sys::close(fd_);
    sys::unlink(path_.c_str());
}

void SearchStore::put(ImageRow& row) noexcept {
    if (fd_ < 0 || row.stored) return;
    try {
        const std::string bytes = bytes_of(row);
        // A write cut short leaves bytes no row points at: the next search
        // goes after them.
        int error = 0;
        const std::size_t done = sys::write_all(fd_, bytes.data(), bytes.size(), error);
        if (done != bytes.size()) {
            end_ += done;
            return;
        }
        row.stored = StoredSearch{end_, bytes.size()};
        end_ += bytes.size();
        // Swapping with an empty vector gives the memory back; clear() may keep it.
        std::vector<std::string>().swap(row.printed_angles);
        row.trace.reset();
    } catch (const std::bad_alloc&) {
        // Kept in memory, as without a store.
    }
}

void SearchStore::take(ImageRow& row) const {
    if (!row.stored) return;
    const auto fail = [&](const char* why) {
        throw ReportError("cannot read back the searches kept in " + path_ + ": " + why);
    };
    std::string bytes(row.stored->size, '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        // pread may return fewer bytes than asked for, hence the loop.
        const ssize_t n = sys::pread(fd_, bytes.data() + done, bytes.size() - done,
                                     static_cast<off_t>(row.stored->offset + done));
        if (n < 0) fail(std::strerror(errno));
        if (n == 0) fail("the file is shorter than what was written");
        done += static_cast<std::size_t>(n);
    }
    if (!from_bytes(bytes, row)) fail("what was written does not read back");
    row.stored.reset();
}

}  // namespace anglerot::report
