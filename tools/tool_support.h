// Pieces shared by the command-line tools: messages in the form
// "PROGRAM: FILE: reason", libtiff and library error handlers that use
// that form, number parsing for option arguments, and the EPSG tables
// directory given with --csv.
#ifndef ORVO_TOOLS_TOOL_SUPPORT_H
#define ORVO_TOOLS_TOOL_SUPPORT_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "orvo.h"

namespace orvo::tools {

// Exit statuses of every tool.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Sets the program name used in messages and installs the libtiff and
// library error and warning handlers.  Call once, first thing in main.
void InitTool(const char *program);
const char *ProgramName();

// The file that libtiff and library messages are reported against until
// the next call ("" for none).
void SetCurrentFile(std::string_view file);

// "PROGRAM: FILE: message" (or "PROGRAM: message" when file is empty) on
// standard error.
void Report(std::string_view file, std::string_view message);

// Number of libtiff errors reported since InitTool; a step that ends with
// more errors than it started with has failed, whatever libtiff returned.
int TiffErrorCount();

// "PROGRAM: FILE: warning: message" on standard error, counted.
void Warn(std::string_view file, std::string_view message);
// "PROGRAM: FILE: note: message" on standard error, not counted as a
// warning.
void Note(std::string_view file, std::string_view message);
// Warnings reported since InitTool: libtiff's (but for its notes about
// private tags, which are copied) and the tools' own.
int WarningCount();
// libtiff warnings that say data was dropped or changed while a file was
// read or written ("tag ignored", a tag that could not be read, a value
// it replaced); every warning but a few known to lose nothing counts.
int DataLossCount();

// "PROGRAM: message" and a hint about --help on standard error; returns
// kExitUsage so callers can write `return UsageError(...)`.
int UsageError(std::string_view message);

// The usage error for what getopt_long returned as c (':' for a missing
// argument, '?' for an unknown option).
int OptionError(int c, char **argv);

// A whole decimal integer in [min, max], or nullopt.
std::optional<long> ParseInteger(std::string_view text, long min, long max);

// Chooses the EPSG tables directory: dir (from --csv) when not empty,
// else the one the library finds itself (ORVO_CSV, its own tables, the
// fixed places).  From then on the tools note every table that a lookup
// needs and that cannot be opened.  Returns false, after reporting, when
// dir is given and is not a readable directory.
bool SetUpTables(const std::string &dir);

// When a lookup needed a table that could not be opened: reports it
// against `file`, with the places searched, forgets it and returns true.
// Only lookups since the last report or TakeMissingTable count.
bool ReportMissingTables(std::string_view file);

// The table noted as missing ("" for none), forgotten from then on; a
// tool calls it before each argument so that one argument's missing
// table does not fail the next.
std::string TakeMissingTable();
// Notes path as missing unless a table is noted already (or path is "").
// For results kept across arguments: a reused result still needs its table.
void NoteMissingTable(const std::string &path);

// Owners that release a TIFF file (XTIFFClose) and a key directory
// handle (ORVOFree).
struct TiffCloser {
    void operator()(TIFF *tif) const;
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;
struct HandleFreer {
    void operator()(ORVO *gt) const { ORVOFree(gt); }
};
using HandlePtr = std::unique_ptr<ORVO, HandleFreer>;

// XTIFFFdOpen on a descriptor, with libtiff's messages about the file
// reported against `name`.  On success libtiff owns the descriptor.
TiffPtr OpenTiffDescriptor(int fd, const std::string &name, const char *mode);

// Opens an existing TIFF file for reading, without memory mapping (a file
// that shrinks while it is read must not crash the tool) and without strip
// chopping (its strips are the file's, for a copy).  On failure
// reports why against the path and returns null.  *size, when given,
// receives the file's length in bytes.
TiffPtr OpenTiffForReading(const std::string &path, std::uint64_t *size);

// Prints "PROGRAM VERSION" for --version.
void PrintVersion();

// Runs a tool's main: out of memory (std::bad_alloc) and any other
// exception become a message and exit status 1, after the stack has been
// unwound (so temporary files are removed by their owners).
int RunMain(int (*main)(int, char **), int argc, char **argv);

} // namespace orvo::tools

#endif
