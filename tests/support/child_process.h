// Running a program as a user runs it, in a child process with arguments
// passed without a shell, and keeping what it wrote; with the bundled
// sample and EPSG tables the programs are run on.
#ifndef ORVO_TESTS_SUPPORT_CHILD_PROCESS_H
#define ORVO_TESTS_SUPPORT_CHILD_PROCESS_H

#include <string>
#include <utility>
#include <vector>

#include "support/tiff_fixture.h"

namespace orvo_test {

// The bundled sample and EPSG tables of the source tree.
inline const std::string kSampleTiff = ORVO_SOURCE_DIR "/examples/utm33n_sample.tif";
inline const std::string kBundledTables = ORVO_SOURCE_DIR "/data/epsg_csv";

// The whole content of a file ("" when it cannot be read).
std::string ReadFile(const std::string &path);
void WriteFile(const std::string &path, const std::string &bytes);

struct RunOptions {
    // Above 0: the size of the files the child may write (a full disk);
    // the child then ignores SIGXFSZ and sees write errors, unless
    // keep_sigxfsz asks for the signal the kernel sends by default.
    long limit_bytes = 0;
    bool keep_sigxfsz = false;
    // Variables set in the child's environment ("" values are unset).
    std::vector<std::pair<std::string, std::string>> env;
    // Standard error goes to a pipe that nobody reads any more.
    bool stderr_to_closed_pipe = false;
};

struct Result {
    int status = -1; // exit status, or -1 when the program did not exit
    int signal = 0;  // the signal that ended it, if one did
    std::string out, err;
};

// Runs program with args; its output is collected through files in dir,
// removed afterwards.
Result RunTool(const TempDir &dir, const std::string &program, const std::vector<std::string> &args,
               const RunOptions &options = {});

} // namespace orvo_test

#endif
