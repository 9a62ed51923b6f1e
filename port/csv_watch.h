// The watch on the table directories: one inotify instance for the
// process, which tells whether anything changed in a watched directory
// (or in the table files themselves, or in the directories above them)
// with one look at it, instead of a stat() of every table.  Where no
// watch can be had the tables are checked by their files' status.
#ifndef ORVO_PORT_CSV_WATCH_H
#define ORVO_PORT_CSV_WATCH_H

#include <cstdint>

namespace orvo::port {

// The checks by status a process makes before its first watch (see
// CSVCountStatusCheck).
constexpr std::uint64_t kStatusChecksBeforeWatch = 16384;

// Starts watching what the table path depends on: its directory (every
// entry and every change of a file in it), the table file itself when
// there is one, and each directory above (their entries).  True when the
// watch can answer for the path from now on; false where none can be
// had: no inotify, a relative path or one through a link, a file system
// whose changes may come from another machine (only local file systems
// are trusted), a watch the kernel refuses, or a process that has not yet
// made kStatusChecksBeforeWatch checks by status.  Call it before reading
// the table, then take CSVWatchStamp.
bool CSVWatchTablePath(const char *path);

// A stamp that moves on with every change the watch has seen, after
// looking at the watch once (one ioctl() on its descriptor, and a read of
// its events when there are any).  A snapshot read after a stamp is
// current while the stamp stays the same.  0 when there is no watch.
std::uint64_t CSVWatchStamp();

// Counts one check of a released table by its files' status; true for the
// check that reaches kStatusChecksBeforeWatch, after which tables read
// anew are watched (the caller then lets go of the unwatched snapshots).
bool CSVCountStatusCheck();

// For tests: with false, no new path is watched (CSVWatchTablePath
// answers false), so the checks by the files' status can be tested.
void CSVAllowWatch(bool allowed);

// For tests: the number of checks by status before the first watch (0:
// watch at once), counting from now.
void CSVWatchAfterStatusChecks(std::uint64_t checks);

} // namespace orvo::port

#endif
