// Runs a program as a separate process, without a shell, and keeps what
// it wrote to standard output and standard error.
#ifndef ORVO_TESTS_SUPPORT_RUN_PROGRAM_H
#define ORVO_TESTS_SUPPORT_RUN_PROGRAM_H

#include <string>
#include <vector>

#include "support/tiff_fixture.h"

namespace orvo_test {

struct ProgramResult {
    int status = -1; // exit status, or -1 when the program did not exit
    std::string out, err;
};

// Runs program with args; the output passes through two files in dir,
// removed afterwards.
ProgramResult RunProgram(const TempDir &dir, const std::string &program,
                         const std::vector<std::string> &args);

// The whole content of a file ("" when it cannot be read).
std::string ReadWholeFile(const std::string &path);

} // namespace orvo_test

#endif
