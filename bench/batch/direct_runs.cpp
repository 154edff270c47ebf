// direct_runs PROGRAM DIR...: runs PROGRAM once in each DIR, one after the
// other, with its output thrown away: the yardstick for what a batch of
// images costs without anglerot-batch around the program.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: direct_runs PROGRAM DIR...\n");
        return 2;
    }
    int failures = 0;
    for (int i = 2; i < argc; ++i) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addchdir_np(&actions, argv[i]);
        char* child_argv[] = {argv[1], nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[1], &actions, nullptr, child_argv, environ) != 0) {
            std::perror("posix_spawn");
            return 2;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        posix_spawn_file_actions_destroy(&actions);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
    }
    return failures == 0 ? 0 : 1;
}
