// Running the command-line tools as a user runs them, in a child process
// with arguments passed without a shell, for the tools tests.
#ifndef ORVO_TESTS_SUPPORT_TOOL_RUNNER_H
#define ORVO_TESTS_SUPPORT_TOOL_RUNNER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/tiff_fixture.h"

// The tools tests learn where the programs are from definitions that
// tests/cmake/tools.cmake gives them; without the tools they skip.
#if defined(ORVOINFO_PATH) && defined(ORVOAPPLY_PATH) && defined(FAULT_SHIM_PATH)
#define ORVO_TOOLS_BUILT 1
#else
#define ORVO_TOOLS_BUILT 0
#undef ORVOINFO_PATH
#undef ORVOAPPLY_PATH
#undef FAULT_SHIM_PATH
#define ORVOINFO_PATH ""
#define ORVOAPPLY_PATH ""
#define FAULT_SHIM_PATH ""
#endif

namespace orvo_test {

// The bundled sample and EPSG tables of the source tree.
inline const std::string kSampleTiff = ORVO_SOURCE_DIR "/examples/utm33n_sample.tif";
inline const std::string kBundledTables = ORVO_SOURCE_DIR "/data/epsg_csv";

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

// Runs program with args; its output is collected through files in dir.
Result RunTool(const TempDir &dir, const std::string &program, const std::vector<std::string> &args,
               const RunOptions &options = {});

// Names in a directory, hidden temporary files included, sorted.
std::vector<std::string> DirectoryNames(const std::string &dir);

// Raw strip or tile bytes of every directory of a TIFF file, SubIFDs
// after the directory they belong to.
std::vector<std::vector<std::string>> RawImageData(const std::string &path);

// A little-endian TIFF of one 1 x 1 grey pixel, written byte by byte so
// that its directory may hold what libtiff would not write: `extra`
// entries (tags above 279, in ascending order), whose values too large for
// an entry go behind the directory.
struct RawEntry {
    uint16_t tag, type;
    uint32_t count;
    std::string value; // count values of the type, little-endian bytes
};
std::string HandMadeTiff(const std::vector<RawEntry> &extra);
// Little-endian bytes of doubles, for a RawEntry.
std::string DoubleBytes(const std::vector<double> &values);

} // namespace orvo_test

#endif
