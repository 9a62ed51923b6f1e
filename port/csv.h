// The table services the rest of the library uses beyond the exported
// orvoCSV* calls: whether a table is there, and the end-of-call release.
#ifndef ORVO_PORT_CSV_H
#define ORVO_PORT_CSV_H

namespace orvo::port {

// Whether a table file is there for the path, answered from the pool.
bool CSVTablePresent(const char *path);

// The end-of-call release of the definition builder and printer: the
// calling thread's tables are released, but the pool keeps their
// snapshots, each checked with one stat() on its next use.  Records and
// the line buffer are given back as a release gives them back.
void CSVReleaseAfterCall();

// Marks the extent of one definition call (ORVOGetDefn, ORVOPrintDefn,
// the exact PROJ.4 string): inside it the directory that the search list
// gives for the tables is probed once and reused by every table path of
// the call, as the pool reuses each table within a call.  Outside any
// such call every path is probed afresh.  Its end is the call's
// end-of-call release (CSVReleaseAfterCall).
class CSVCallScope {
public:
    CSVCallScope();
    ~CSVCallScope();
    CSVCallScope(const CSVCallScope &) = delete;
    CSVCallScope &operator=(const CSVCallScope &) = delete;
};

// The calling thread's table batch (ORVOBeginCSVBatch, ORVOEndCSVBatch).
void CSVBeginBatch();
void CSVEndBatch();

// Whether the thread is inside a definition call or a table batch.
bool CSVInsideCall();

// Enters and leaves a call scope without an object, for the table batch.
void CSVEnterCall();
void CSVLeaveCall();

} // namespace orvo::port

#endif
