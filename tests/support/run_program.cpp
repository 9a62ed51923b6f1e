/*
 * Spawns a program with its output streams redirected into two files, waits for it, then reads the
 * files back and deletes them. With files instead of pipes, the child cannot block on a full pipe
 * while the parent waits. The file names are fixed, so runs at the same time need different
 * directories.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

extern char **environ;

namespace orvo_test {

std::string ReadWholeFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ProgramResult RunProgram(const TempDir &dir, const std::string &program,
                         const std::vector<std::string> &args)
{
    const std::string out_path = dir.file(".program-out");
    const std::string err_path = dir.file(".program-err");
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    // These pointers lead into the strings of words, which must not grow or change until the spawn
    // is done.
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so program must be a path.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);

    ProgramResult result;
    int wstatus = 0;
    // The wait must end before the files are read, or output could be cut short. A child killed by
    // a signal fails WIFEXITED and keeps status -1, as does a failed spawn.
    if (spawned == 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus))
        result.status = WEXITSTATUS(wstatus);
    result.out = ReadWholeFile(out_path);
    result.err = ReadWholeFile(err_path);
    std::remove(out_path.c_str());
    std::remove(err_path.c_str());
    return result;
}

} // namespace orvo_test
