// Opening a file by name with the access mode that the process is allowed.
#pragma once

namespace anglerot::frame {

enum class Access { read_write, read_only, write_only };

struct OpenedFile {
    int fd = -1;       // -1 when the open failed; `error` then holds errno
    Access access = Access::read_write;
    int error = 0;
};

// The mode comes from what the process may do with the file, or with the
// current directory when the file does not exist: both -> read-write, one ->
// that one, neither -> read-write (and the open fails). With `create` a
// missing file is made with permission bits 0666 (less the umask); nothing is
// ever truncated or opened for appending. With `never_write`, read-write
// becomes read-only: what is read is the same, and the file is left alone;
// and a regular file that may only be written is not opened at all (fd -1,
// error 0, access write_only): every read of it fails as it would through a
// write-only descriptor.
OpenedFile open_by_name(const char* name, bool create, bool never_write = false);

// Keeps descriptors 0, 1 and 2 taken (by /dev/null, read-only, when they are
// closed at start) so that no file the program opens can land on them. Writes
// to a standard output that was closed still fail with EBADF.
void hold_standard_descriptors();

}  // namespace anglerot::frame
