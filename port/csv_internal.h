// Internals of the CSV table layer: the table pool, the loaded table and
// the steps shared by its source files (reached by the tests through the
// static library).  What other subsystems use of it is in port/csv.h.
#ifndef ORVO_PORT_CSV_INTERNAL_H
#define ORVO_PORT_CSV_INTERNAL_H

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "orvo.h"
#include "port/csv.h"

namespace orvo::port {

// What one stat() tells of a table file: a changed, replaced or deleted
// file reads differently here.  Regular is false when there is no regular
// file at the path (nothing there, or a FIFO, a device, a directory).
struct FileIdentity {
    bool Regular = false;
    bool Directory = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    std::int64_t ModifiedNs = 0;
    std::int64_t ChangedNs = 0;
};
bool SameFile(const FileIdentity &a, const FileIdentity &b);
// The identity of what the path names now, and of an open file.
FileIdentity IdentifyFile(const char *path);
FileIdentity IdentifyOpenFile(int fd);

// One table as read from its file.  Never changed once made (but for its
// reference count and use stamp), and shared by every thread that uses
// the file: each user holds a reference, so a release or a reload
// elsewhere cannot free it under a reader.
struct TableSnapshot {
    std::atomic<long> Refs{1};
    std::atomic<std::uint64_t> LastUse{0}; // for dropping the least recently used
    std::uint64_t Serial = 0;              // unique per snapshot made
    char *FileName = nullptr;              // the path it was read by
    FileIdentity Identity;                 // of the file read (present tables only)
    bool Present = false;                  // false: no regular file (remembered absence)
    bool Loaded = false;                   // text in memory; false: scans read the file
    bool Racy = false;                     // changed too shortly before it was read to be trusted
    // The directory the table lies in, as it was before the table was
    // looked for, when it can answer for the table's name: while the
    // directory is unchanged no entry came into it, left it or was renamed
    // in it.  One stat() of the directory then answers for every table in
    // it: an absent one (its name was nowhere in the directory) is still
    // absent, and a present one (a regular file, not a link) is still the
    // file read, whose content one fstat() of KeptFile checks.
    bool DirectoryAnswers = false;
    FileIdentity DirectoryIdentity;
    int KeptFile = -1; // the table file, open, for DirectoryAnswers
    // The watch answers for the name (port/csv_watch.h): the snapshot is
    // current while the watch's stamp is still WatchStamp.
    bool Watched = false;
    std::uint64_t WatchStamp = 0;
    char **FieldNames = nullptr;          // the header's fields (null when absent)
    std::uint32_t *FieldHashes = nullptr; // caseless hash of each field name
    char *RawText = nullptr;              // the whole file as read, NUL after it; never written
    void *RawBlock = nullptr;             // the allocation RawText lies in
    std::size_t RawMapped = 0;            // its bytes when mapped, 0 from the allocator
    std::size_t TextSize = 0;
    // Where the data lines start in RawText when the quick search may read
    // it (no line break inside quotes, no CR but before an LF: its lines
    // are then what the index finds), else -1.
    long QuickDataStart = -1;
    // Lookups the quick search made; past kQuickLookups the index is made
    // and searched instead, which is cheaper per lookup.
    std::atomic<int> QuickLookups{0};
    // The line index, made on the first scan that needs it (CSVIndexTable)
    // over a copy of the text whose line ends are NUL-ed; fixed once made.
    std::once_flag IndexOnce;
    std::atomic<bool> Indexed{false};
    int LineCount = 0;
    char **LineStarts = nullptr;     // start of each data line in IndexBlock
    int *FirstFieldValues = nullptr; // only when the first column never decreases
    void *IndexBlock = nullptr;      // the copy of the text the index points into
    std::size_t IndexMapped = 0;     // its bytes when mapped, 0 from the allocator
    std::size_t Bytes = 0;           // memory held (the index counted ahead), for the pool's bound
};
constexpr int kQuickLookups = 32;
// Makes the line index of a loaded snapshot, once for all threads.
void CSVIndexTable(TableSnapshot *snapshot);
// The first field's value of the line at line (a line of text that ends
// at its next LF, CR LF or end, and holds no line break inside quotes),
// as the index reads it; false for a line the index gives no value (one
// that starts with a NUL) or longer than kQuickLineBytes.  With copy (of
// kQuickLineBytes), the line is left there without its line end.
constexpr std::size_t kQuickLineBytes = 1024;
bool CSVLineKey(const char *line, const char *end, int *key, char *copy = nullptr,
                const char **line_end = nullptr);
// Where the data lines start in a loaded text of size bytes (text[size]
// is its NUL) when the quick search may read it, else -1: its lines are
// plainly the stretches between line feeds, as the line index finds them
// (no line feed inside quotes, no CR but right before an LF), and each
// data line has a key CSVLineKey reads, no line longer than
// kQuickLineBytes, the keys never decreasing (empty lines are skipped),
// so that a halving search finds what a line-by-line scan finds.  One
// walk over the text.
long CSVQuickDataStart(const char *text, std::size_t size);
void RetainSnapshot(TableSnapshot *snapshot);
void ReleaseSnapshot(TableSnapshot *snapshot);

// A calling thread's view of one table: the snapshot it reads and the
// record its last scan found (its own, so threads never see each other's
// records).  A record stays valid until the thread's next scan of the
// same table or its release of the table (inside a table batch, a loaded
// table's record outlives the releases, until the batch ends).
struct ThreadTable {
    char *Path = nullptr; // as first asked for, compared ignoring case
    std::uint32_t PathHash = 0;
    TableSnapshot *Snapshot = nullptr;
    std::uint64_t Generation = 0;   // of the pool when the snapshot was checked
    bool CheckFile = false;         // released: stat() the file on next use
    bool Uncached = false;          // too large for the pool: only this thread holds it
    char **CurrentRecord = nullptr; // in RecordBlock, or a list of its own
    bool RecordIsList = false;      // a list (from a file-mode scan) to destroy
    void *RecordBlock = nullptr;    // where records of loaded text are split
    std::size_t RecordBlockBytes = 0;
    std::uint64_t RecordSerial = 0; // Serial of the snapshot the record came from
    int CurrentLine = -1;
    FILE *File = nullptr; // for scans of a table that could not be loaded
};

// The calling thread's table for the path (compared ignoring case),
// loading the file on first use and checking it with one stat() on the
// first use after a release; null for a null path or a path with no
// regular file that opens.
ThreadTable *CSVFindTable(const char *path);
// Drops the thread's record of the table (the block it lies in stays).
void CSVForgetRecord(ThreadTable *table);
// The calling thread's table for the path, without opening or checking
// anything.
ThreadTable *CSVCachedTable(const char *path);
// A table that could not be loaded tries again (reporting a failed read);
// true when its text is now in memory.
bool CSVLoadTable(ThreadTable *table);

// The pool's bound on the bytes of the snapshots it keeps, and what it
// keeps now (for tests and benchmarks).
constexpr std::size_t kTablePoolBound = ORVO_TABLE_POOL_BOUND;
std::size_t CSVPoolBytes();
std::size_t CSVPoolTables();
// Replaces the bound (0 restores kTablePoolBound), for tests.
void CSVSetPoolBound(std::size_t bytes);

// Ends the line of loaded text that starts at line (end is the text's
// terminating NUL): the line end and any run of CR/LF after it become
// NULs.  Returns the next line's start, or null at the end of the text.
char *CSVNextLine(char *line, char *end);
// The data lines of a loaded text of size bytes (text[size] is its NUL):
// ends every line as CSVNextLine does, from the header on, and gives the
// start of each line after the header, at most one per line feed in the
// text.  Starts is null when there are none.  FirstFieldValues holds the
// integer value of each line's first field when those never decrease from
// one line to the next, else it is null.  Both are released with
// _ORVOFree.
struct LineIndex {
    char **Starts = nullptr;
    int Count = 0;
    int *FirstFieldValues = nullptr;
};
LineIndex CSVIndexLines(char *text, std::size_t size);
// The same with a chosen byte scanner (Best: the one CSVIndexLines picks:
// 32 bytes at a time where the processor can, else eight), so that each
// can be checked on any machine that has it.
enum class LineScanner { Best, Portable, Avx2 };
bool CSVLineScannerAvailable(LineScanner scanner);
LineIndex CSVIndexLinesUsing(LineScanner scanner, char *text, std::size_t size);
// Makes every later load index its lines with the scanner (Best restores
// the automatic choice), so that each can be checked end to end; false,
// changing nothing, when the processor lacks it.
bool CSVForceLineScanner(LineScanner scanner);
// Splits one record into a new list of its fields.
char **CSVSplitFields(const char *text);
// Splits one record into the block (of *bytes bytes, grown as needed):
// the list of its fields and their texts in one piece, valid until the
// block is split into again or released with _ORVOFree.
char **CSVSplitRecordInto(const char *text, void **block, std::size_t *bytes);
// AtoiValue of a record's first field as CSVSplitFields gives it (quotes
// removed), without splitting the record.
int CSVFirstFieldValue(const char *text);
// Whether a field matches the key under a criterion.
bool CSVKeyMatches(const char *field, const char *value, int criterion);

// ASCII case-insensitive equality, whatever the locale.
bool EqualIgnoringCase(const char *a, const char *b);
// A hash that agrees for texts equal ignoring ASCII case.
std::uint32_t CaselessHash(const char *text);

} // namespace orvo::port

#endif
