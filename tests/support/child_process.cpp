/*
 * Runs a program in a forked child whose standard output and error go to files, then waits for it
 * and reads those files back into the Result. Because files rather than pipes hold the output, the
 * parent can wait first and read later without a full pipe blocking the child. The file names are
 * fixed, so two runs in one directory must not overlap.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace orvo_test {

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

Result RunTool(const TempDir &dir, const std::string &program, const std::vector<std::string> &args,
               const RunOptions &options)
{
    const std::string out_path = dir.file(".stdout"), err_path = dir.file(".stderr");
    std::vector<std::string> argv_text = {program};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (auto &a : argv_text)
        argv.push_back(a.data());
    // execv needs the closing null; the other pointers borrow from argv_text, which must not
    // change from here on.
    argv.push_back(nullptr);

    int closed_pipe[2] = {-1, -1};
    if (options.stderr_to_closed_pipe && pipe(closed_pipe) != 0)
        return {};
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = options.stderr_to_closed_pipe
                      ? closed_pipe[1]
                      : open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // A write fails with EPIPE only when no read end is left open, so the child must drop its
        // inherited copy too.
        if (options.stderr_to_closed_pipe)
            close(closed_pipe[0]);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        // No core files from the signals the tests send.
        struct rlimit no_core = {0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        // The test process may ignore signals; the tool starts as from a shell.
        std::signal(SIGPIPE, SIG_DFL);
        // Ignored signals stay ignored across execv, hence the reset before it.
        std::signal(SIGXFSZ, SIG_DFL);
        if (options.limit_bytes > 0) {
            if (!options.keep_sigxfsz)
                std::signal(SIGXFSZ, SIG_IGN); // write errors instead of the signal
            // The limit also covers the captured output: with limit_bytes 100, standard output
            // stops growing at 100 bytes.
            struct rlimit limit = {static_cast<rlim_t>(options.limit_bytes),
                                   static_cast<rlim_t>(options.limit_bytes)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        for (const auto &[name, value] : options.env) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        execv(program.c_str(), argv.data());
        // Reached only when execv fails; _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    if (options.stderr_to_closed_pipe) {
        close(closed_pipe[0]);
        close(closed_pipe[1]);
    }
    Result result;
    int wstatus = 0;
    if (pid > 0 && waitpid(pid, &wstatus, 0) == pid) {
        if (WIFEXITED(wstatus))
            result.status = WEXITSTATUS(wstatus);
        if (WIFSIGNALED(wstatus))
            result.signal = WTERMSIG(wstatus);
    }
    result.out = ReadFile(out_path);
    // With stderr_to_closed_pipe this file was not created, so the text is empty and the remove
    // below does nothing.
    result.err = ReadFile(err_path);
    fs::remove(out_path);
    fs::remove(err_path);
    return result;
}

} // namespace orvo_test
