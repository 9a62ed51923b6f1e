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

} // namespace orvo::port

#endif
