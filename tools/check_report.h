// orvoinfo --check: the GeoTIFF 1.1 check of each chosen directory of a
// file, one line per finding ("FILE: error ID: what is wrong") or
// "FILE: ok", or one JSON object per file with a "check" member.
#ifndef ORVO_TOOLS_CHECK_REPORT_H
#define ORVO_TOOLS_CHECK_REPORT_H

#include <string>

namespace orvo::tools {

struct DirectoryChoice;

// Checks a file and prints its findings.  Returns 0 when no error was
// found (and, with strict, no warning either), else 1; a file that cannot
// be read counts as an error.
int CheckFile(const std::string &path, const DirectoryChoice &choice, bool json, bool strict);

} // namespace orvo::tools

#endif
