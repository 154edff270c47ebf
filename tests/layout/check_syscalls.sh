#!/usr/bin/env bash
# Every call to the system goes through src/sys, where test builds count it
# and can make it fail (tests/faults/sweep.py): a call written anywhere else
# is one the fault sweep never reaches. Names each by file and line.
# Usage: check_syscalls.sh <source root>
set -u
cd "$1/src" || exit 1

exec perl - <<'PERL'
use strict;
use warnings;

# Functions of the C library, POSIX and Linux that enter the kernel.
my @calls = qw(
  open openat openat2 creat close close_range read readv write writev pread pwrite preadv pwritev lseek
  stat fstat lstat fstatat statx access faccessat truncate ftruncate fsync fdatasync sync syncfs flock lockf
  fcntl ioctl dup dup2 dup3 pipe pipe2 mkdir mkdirat rmdir unlink unlinkat rename renameat renameat2 link
  linkat symlink symlinkat readlink readlinkat chmod fchmod fchmodat chown fchown lchown fchownat utime
  utimes utimensat futimens chdir fchdir getcwd mknod mkfifo mkstemp mkostemp mkdtemp opendir fdopendir
  readdir closedir scandir realpath statfs fstatfs statvfs fstatvfs posix_fadvise fallocate
  posix_fallocate copy_file_range sendfile splice memfd_create mmap munmap mprotect madvise mremap msync
  mlock munlock
  fork vfork clone execve execv execvp execvpe execl execlp execle fexecve posix_spawn posix_spawnp wait
  waitpid waitid wait3 wait4 kill killpg raise signal sigaction sigprocmask pthread_sigmask signalfd
  sigwait sigwaitinfo sigtimedwait sigsuspend pause alarm setitimer nanosleep clock_nanosleep sleep usleep
  clock_gettime gettimeofday getpid getppid gettid getuid geteuid getgid getegid setuid setgid setsid
  setpgid getpgid prctl sched_getaffinity sched_setaffinity sched_yield getrlimit setrlimit prlimit
  getrusage uname sysinfo getrandom _exit _Exit
  socket socketpair bind listen accept accept4 connect send sendto sendmsg recv recvfrom recvmsg
  setsockopt getsockopt shutdown poll ppoll select pselect epoll_create epoll_create1 epoll_ctl epoll_wait
  epoll_pwait inotify_init inotify_init1 inotify_add_watch inotify_rm_watch eventfd timerfd_create
  timerfd_settime isatty ttyname tcgetattr tcsetattr
  fopen fdopen freopen fclose fread fwrite fgets fputs fputc fgetc getc putc getchar putchar puts printf
  fprintf vprintf vfprintf fflush fseek fseeko ftell ftello perror popen pclose system remove tmpfile
  tmpnam
);
# Of these, the ones the C++ library also gives as std::NAME (std::remove
# is also the algorithm, so only its plain form counts).
my %in_std = map { $_ => 1 } qw(
  fopen freopen fclose fread fwrite fgets fputs fputc fgetc getc putc getchar putchar puts printf fprintf
  vprintf vfprintf fflush fseek ftell perror rename system tmpfile tmpnam signal raise _Exit
);
my $call = join '|', @calls;
# Streams and paths of the C++ library, which call the system themselves.
my $library = qr/\bstd::(?:[io]?fstream|filebuf|cout|cerr|clog|cin|filesystem)\b/;
my $keyword = qr/(?:return|else|throw|case|do|co_return|co_yield|co_await|and|or|not|new|delete|sizeof|
                    alignof|typeid|goto|decltype|noexcept)/x;

# The text without comments and literals, line for line.
sub code_of {
    my ($text) = @_;
    $text =~ s/(?<=[0-9a-fA-F])'(?=[0-9a-fA-F])//g;  # digit separators
    $text =~ s{ (//[^\n]*) | (/\*.*?\*/) | (R"([^(\s]*)\(.*?\)\4") | ("(?:[^"\\\n]|\\.)*") | ('(?:[^'\\\n]|\\.)*') }
              { defined $1 ? '' : defined $5 ? '""' : defined $6 ? "' '" : "\n" x (($2 // $3) =~ tr/\n//) }gsex;
    return $text;
}

# Whether NAME( after `before` declares NAME (a function, or a variable made
# by its constructor) rather than calling it: a type stands before it.
sub declares {
    my ($before) = @_;
    return $before =~ /(?:\b(?!$keyword\b)[A-Za-z_]\w*|>)\s*(?:(?<!&)&|\*)?\s*$/;
}

my (%lines, %source);
sub read_file {
    my ($file) = @_;
    open(my $in, '<', $file) or return;
    local $/;
    my $text = <$in>;
    $source{$file} = [split /\n/, $text, -1];
    $lines{$file} = [split /\n/, code_of($text), -1];
}
sub lines_of {
    my ($file) = @_;
    read_file($file) unless exists $lines{$file};
    return $lines{$file} // [];
}

# Names a file declares: all of them (`members`), or only those at the
# start of a line, which in this code are free functions, not members.
sub declared_in {
    my ($file, $members, $into) = @_;
    for my $line (@{lines_of($file)}) {
        while ($line =~ /(?<![\w.:>])($call)\s*\(/g) {
            my ($name, $at) = ($1, $-[1]);
            my $before = substr($line, 0, $at);
            next unless declares($before);
            next unless $members || $before =~ /^\S/;
            $into->{$name} = 1;
        }
        $into->{$1} = 1 while $line =~ /\b($call)\s*=\s*\[/g;  # a lambda of that name
    }
}

# Project headers a file includes, and theirs in turn: by their path under
# src/, or by a plain name beside the file.
sub included {
    my ($file, $seen) = @_;
    open(my $in, '<', $file) or return;
    my ($folder) = $file =~ m{^(.*/)};
    while (<$in>) {
        next unless /^\s*#\s*include\s*"([^"]+)"/;
        my $header = -e $1 ? $1 : ($folder // '') . $1;
        next unless -e $header && !$seen->{$header}++;
        included($header, $seen);
    }
}

my @files = sort grep { !m{^\./sys/} } split /\n/, `find . -name '*.[ch]pp'`;
my $found = 0;
for my $path (@files) {
    (my $file = $path) =~ s{^\./}{};
    my %own;
    (my $header = $file) =~ s/\.cpp$/.hpp/;
    declared_in($_, 1, \%own) for grep { -e } ($file eq $header ? ($file) : ($file, $header));
    my %seen;
    included($file, \%seen);
    declared_in($_, 0, \%own) for sort keys %seen;

    my $number = 0;
    for my $line (@{lines_of($file)}) {
        ++$number;
        my @said;
        while ($line =~ /(?<![\w.:>])(std::|::)?($call)\s*\(/g) {
            my ($qualifier, $name, $at) = ($1 // '', $2, $-[0]);
            next if $qualifier eq 'std::' && !$in_std{$name};
            if ($qualifier eq '') {
                next if declares(substr($line, 0, $at));
                next if $own{$name};
            }
            push @said, "$qualifier$name(";
        }
        push @said, $1 while $line =~ /($library)/g;
        next unless @said;
        (my $shown = $source{$file}[$number - 1]) =~ s/^\s+//;
        print "src/$file:$number: ", join(', ', @said), " calls the system outside src/sys: $shown\n";
        $found = 1;
    }
}
print "no system call outside src/sys\n" unless $found;
exit $found;
PERL
