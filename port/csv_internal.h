// Internals of the CSV table layer: the cached table record and the steps
// shared by its source files (reached by the tests through the static
// library).
#ifndef ORVO_PORT_CSV_INTERNAL_H
#define ORVO_PORT_CSV_INTERNAL_H

#include <cstddef>
#include <cstdio>

namespace orvo_port {

struct CSVTable {
    FILE *File = nullptr;        // open while header-only or in file mode
    CSVTable *Next = nullptr;    // next table in the cache, newest first
    char *FileName = nullptr;    // identity, compared ignoring case
    char **FieldNames = nullptr; // the header's fields
    char **CurrentRecord = nullptr;
    int CurrentLine = -1;
    int LineCount = 0;
    char **LineStarts = nullptr;     // one slot per line feed in the file
    int *FirstFieldValues = nullptr; // only when the first column never decreases
    char *RawText = nullptr;         // the whole file, line ends NUL-ed
    // Sizes in bytes of the three blocks above, handed back to the block
    // pool with them.
    std::size_t LineStartsBytes = 0;
    std::size_t FirstFieldValuesBytes = 0;
    std::size_t RawTextBytes = 0;
};

// An allocation of size bytes that is not zero-filled (orvoCPLMalloc
// rules otherwise: null only for 0 bytes, a fatal report when memory runs
// out); released with _ORVOFree.
void *CPLMallocUnfilled(std::size_t size);

// Blocks for loaded tables (texts and line indexes), not zero-filled.
// The definition builders release every table after each call and the
// next call loads the same files again; keeping the last few large blocks
// for the next load saves handing their pages back to the system and
// faulting fresh ones in every time.  A block holds at least size bytes,
// *bytes tells how many; it goes back with CSVGiveBackBlock (or _ORVOFree).
void *CSVTakeBlock(std::size_t size, std::size_t *bytes);
void CSVGiveBackBlock(void *block, std::size_t bytes);
// Releases every kept block.
void CSVReleaseBlockPool();
// Bytes held by the kept blocks.
std::size_t CSVBlockPoolBytes();

// Releases every cached table as orvoCSVDeaccess(NULL) does, but keeps the
// block pool: for the definition builder and printer, which empty the
// cache at the end of every call and load the same files on the next one.
// A release the host asks for itself frees the pool as well.
void CSVDeaccessAllKeepBlocks();

// The cached table of the path (case-insensitive), opening it and reading
// its header on first use; null for a null path or a file that will not
// open.
CSVTable *CSVFindTable(const char *path);
// The cached table of the path, without opening anything.
CSVTable *CSVCachedTable(const char *path);
// Reads the whole file into memory and indexes its lines; nothing when
// already loaded.  A short read is reported and leaves the table in file
// mode.
void CSVLoadTable(CSVTable *table);

// Ends the line of loaded text that starts at line (end is the text's
// terminating NUL): the line end and any run of CR/LF after it become
// NULs.  Returns the next line's start, or null at the end of the text.
char *CSVNextLine(char *line, char *end);
// The data lines of a loaded text of size bytes (text[size] is its NUL):
// ends every line as CSVNextLine does, from the header on, and gives the
// start of each line after the header, at most one per line feed in the
// text.  Starts is null when there are none.  FirstFieldValues holds the
// integer value of each line's first field when those never decrease from
// one line to the next, else it is null.
struct LineIndex {
    char **Starts = nullptr;
    int Count = 0;
    int *FirstFieldValues = nullptr;
    std::size_t StartsBytes = 0; // block sizes, as CSVTakeBlock gave them
    std::size_t FirstFieldValuesBytes = 0;
};
LineIndex CSVIndexLines(char *text, std::size_t size);
// The same with a chosen byte scanner (Best: the one CSVIndexLines picks),
// so that each can be checked on any machine that has it.
enum class LineScanner { Best, Portable, Sse2, Avx2, Avx512 };
bool CSVLineScannerAvailable(LineScanner scanner);
LineIndex CSVIndexLinesUsing(LineScanner scanner, char *text, std::size_t size);
// Makes every later load index its lines with the scanner (Best restores
// the automatic choice), so that each can be checked end to end; false,
// changing nothing, when the processor lacks it.
bool CSVForceLineScanner(LineScanner scanner);
// Splits one record into a new list of its fields.
char **CSVSplitFields(const char *text);
// AtoiValue of a record's first field as CSVSplitFields gives it (quotes
// removed), without splitting the record.
int CSVFirstFieldValue(const char *text);
// Whether a field matches the key under a criterion.
bool CSVKeyMatches(const char *field, const char *value, int criterion);

// ASCII case-insensitive equality, whatever the locale.
bool EqualIgnoringCase(const char *a, const char *b);

} // namespace orvo_port

#endif
