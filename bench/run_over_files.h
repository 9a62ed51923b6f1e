// Runs a program once over many files, for the benchmarks that time whole
// tool invocations.
#ifndef ORVO_BENCH_RUN_OVER_FILES_H
#define ORVO_BENCH_RUN_OVER_FILES_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char **environ;

namespace orvo_bench {

// Runs `program` (found on PATH when it has no slash) with `option` (none
// when null) and then every path, its output thrown away; false when it
// could not be run or did not exit with 0.
inline bool RunOverFiles(const char *program, const char *option,
                         const std::vector<std::string> &paths)
{
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program));
    if (option != nullptr)
        argv.push_back(const_cast<char *>(option));
    for (const std::string &path : paths)
        argv.push_back(const_cast<char *>(path.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

} // namespace orvo_bench

#endif
