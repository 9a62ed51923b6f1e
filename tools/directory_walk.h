// The TIFF directories that orvoinfo reports on: one chosen with --dir, or
// every directory of the file with --all.  The walk opens the file once,
// reads each directory's key directory and hands it to the caller's
// report.
#ifndef ORVO_TOOLS_DIRECTORY_WALK_H
#define ORVO_TOOLS_DIRECTORY_WALK_H

#include <functional>
#include <string>

#include "orvo.h"

namespace orvo::tools {

// True when the handle's current TIFF directory has any of the GeoTIFF
// tags (the key directory or a model tag).
bool HasGeoTiffTags(ORVO *gt);

struct DirectoryChoice {
    bool all = false; // every directory, from the first on
    long index = 0;   // the one directory when not `all`
};

// One directory as the walk presents it.
struct DirectoryView {
    const std::string &path;
    TIFF *tif;
    // The directory's keys; null when the directory has no GeoTIFF tags,
    // which only happens in a walk over all directories.
    ORVO *gt;
    long index;
    bool all; // part of a walk over all directories
};

// Calls report for the chosen directory, or for each directory with
// choice.all.  Returns 0 when every report returned 0; 1 (after saying
// why on standard error) when the file cannot be opened, the directory
// does not exist, a key directory cannot be read, no chosen directory has
// GeoTIFF tags, or a report returned non-zero.
int WalkDirectories(const std::string &path, const DirectoryChoice &choice,
                    const std::function<int(const DirectoryView &)> &report);

} // namespace orvo::tools

#endif
