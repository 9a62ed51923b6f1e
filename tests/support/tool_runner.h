// What the tools tests share besides running a program: where the tools
// are, directory listings, raw image data and hand-made TIFF files.
#ifndef ORVO_TESTS_SUPPORT_TOOL_RUNNER_H
#define ORVO_TESTS_SUPPORT_TOOL_RUNNER_H

#include <cstdint>
#include <string>
#include <vector>

#include "support/child_process.h"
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
