#!/usr/bin/env bash
# check_syscalls.sh on a small tree of its own: each line marked "named"
# must be reported, by file and line, and nothing else; src/sys may call
# the system itself.
# Usage: check_syscalls_test.sh <folder of check_syscalls.sh>
set -u
checker="$1/check_syscalls.sh"
root=$(mktemp -d) || exit 1
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/src/sys" "$root/src/io"

cat >"$root/src/sys/raw.hpp" <<'CPP'
inline int raw_stat(const char* p, struct stat* s) { return ::stat(p, s); }
CPP
cat >"$root/src/io/arith.hpp" <<'CPP'
inline int truncate(long double value) { return static_cast<int>(value); }
CPP
cat >"$root/src/io/holder.hpp" <<'CPP'
class Holder {
public:
    void sync();
    bool close();
    int wait(int fd);
};
CPP
cat >"$root/src/io/holder.cpp" <<'CPP'
#include "io/holder.hpp"
#include "io/arith.hpp"
void Holder::sync() { wait(3); }                           // quiet: its own member
bool Holder::close() { sync(); return truncate(1.5) > 0; } // quiet: declared by the file and its headers
int Holder::wait(int fd) { return ::close(fd); }           // named: global close
CPP
cat >"$root/src/io/calls.cpp" <<'CPP'
#include "io/holder.hpp"
int a(const char* p) { struct stat st {}; return ::stat(p, &st); }        // named
int b(int fd) { struct stat st {}; if (fstat(fd, &st) != 0) return -1; return 0; }  // named
int c(const char* p) { const int fd = open(p, O_RDONLY); return fd; }    // named
int d(int* ends) { return socketpair(AF_UNIX, SOCK_STREAM, 0, ends); }  // named
void e(const std::string& p) { std::ifstream in(p); }                   // named
FILE* f(const char* p) { return fopen(p, "r"); }                         // named
FILE* g(const char* p) { return std::fopen(p, "r"); }                    // named
void h() { std::signal(SIGPIPE, SIG_IGN); }                              // named
bool i(bool x, int fd) { return x && lseek(fd, 0, SEEK_SET) < 0; }       // named
void j() {
    const bool gone = x &&
                      kill(pid, 0) != 0;                                 // named
}
void k() { _exit(1); }                                                   // named
int l(const char* p) { struct stat st {}; return sys::stat(p, &st); }    // quiet: the seam
int m(File& file, File* other) { other->close(); return file.read(b); }  // quiet: members
// fstat(fd, &st) in a comment                                           // quiet
/* open(path)
   close(fd) */
const char* n = "open(path) and close(fd)";                              // quiet: text
void o() { const Profile read(source, 1, 2); }                           // quiet: a variable
void q(std::vector<int>& v) { v.erase(std::remove(v.begin(), v.end(), 0), v.end()); }  // quiet
auto r = std::bind(&Holder::sync, nullptr);                              // quiet
bool s(Holder& h) { return h.Holder::close(); }                          // quiet
std::size_t write(int fd, const char* text);                             // quiet: a declaration
CPP

expected=$(grep -n '// named' "$root/src/io/calls.cpp" "$root/src/io/holder.cpp" |
           sed -E "s#^$root/##; s#^([^:]+):([0-9]+):.*#\1:\2#" | sort)
output=$(bash "$checker" "$root")
status=$?
got=$(grep -oE '^src/[^:]+:[0-9]+' <<<"$output" | sort)
fail=0
[ "$status" -ne 0 ] || { echo "check_syscalls.sh passed a tree with system calls outside src/sys"; fail=1; }
if [ "$got" != "$expected" ]; then
    echo "lines named differ from the lines marked (< named, > marked):"
    diff <(echo "$got") <(echo "$expected")
    fail=1
fi
rm -f "$root/src/io/calls.cpp"
sed -i '/\/\/ named/d' "$root/src/io/holder.cpp"
output=$(bash "$checker" "$root") || { echo "a tree whose calls all go through the seam was refused:"; echo "$output"; fail=1; }
[ "$fail" = 0 ] && echo "check_syscalls.sh names every marked call and nothing else"
exit "$fail"
