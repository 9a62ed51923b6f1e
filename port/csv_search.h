// The library's own EPSG table directories in the CSV search list, for the
// tests that need the search without them.
#ifndef ORVO_PORT_CSV_SEARCH_H
#define ORVO_PORT_CSV_SEARCH_H

#include <string>
#include <vector>

namespace orvo::port {

// The directory relative names from the directory of the library file at
// library, absolute (from the working directory for a relative library)
// and lexically normal, as std::filesystem makes it; "" for a bare file
// name, whose directory is unknown.
std::string TablesDirectoryBeside(const char *library, const char *relative);

// The directories probed after ORVO_CSV and before the fixed places.
std::vector<std::string> OwnTableDirectories();
// Replaces them (not thread-safe: for tests, before other threads run).
void SetOwnTableDirectories(std::vector<std::string> dirs);

} // namespace orvo::port

#endif
