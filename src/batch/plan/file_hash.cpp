/*
 * Hashes bytes fed in pieces and turns a modification time into text, for the fingerprints that
 * are compared to tell whether a frame changed. The object owns one heap-held state: add() feeds
 * it as often as needed, text() reads the digest so far, and reset() starts over.
 */
#include "batch/plan/file_hash.hpp"

#include <xxhash.h>
// The same hash, by the widest vector unit the processor has.
#include <xxh_x86dispatch.h>

#include <cstdio>
#include <ctime>
#include <new>

namespace anglerot::batch {

void FileHash::Free::operator()(XXH3_state_s* state) const { XXH3_freeState(state); }

FileHash::FileHash() : state_(XXH3_createState()) {
    if (!state_) throw std::bad_alloc();
    // A new state must be reset once before the first add().
    XXH3_64bits_reset(state_.get());
}
FileHash::~FileHash() = default;
FileHash::FileHash(FileHash&&) noexcept = default;
FileHash& FileHash::operator=(FileHash&&) noexcept = default;

void FileHash::add(const char* bytes, std::size_t n) { XXH3_64bits_update(state_.get(), bytes, n); }

void FileHash::reset() { XXH3_64bits_reset(state_.get()); }

std::string FileHash::text() const {
    char out[32];
    // Zero-padded to a fixed width: a digest of 0x2a ends in 2a after 14 zeros.
    std::snprintf(out, sizeof out, "xxh3:%016llx", static_cast<unsigned long long>(XXH3_64bits_digest(state_.get())));
    return out;
}

std::string mtime_text(const struct stat& st) {
    struct tm utc {};
    const time_t seconds = st.st_mtim.tv_sec;
    gmtime_r(&seconds, &utc);
    char out[64];
    // Nine padded digits keep 5 ns as .000000005, not .5.
    std::snprintf(out, sizeof out, "%04d-%02d-%02dT%02d:%02d:%02d.%09ldZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<long>(st.st_mtim.tv_nsec));
    return out;
}

}  // namespace anglerot::batch
