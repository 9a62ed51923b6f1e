// orvoapply's coordinate systems through the PROJ bridge (--crs,
// --user-defined, and the check that the keys written read back as the
// system given) and the GeoTIFF content of a reference file (--like).
#ifndef ORVO_TOOLS_CRS_SOURCE_H
#define ORVO_TOOLS_CRS_SOURCE_H

#include <map>
#include <string>
#include <vector>

#include "crs_handle.h"
#include "tool_support.h"

namespace orvo::tools {

struct CrsSource {
    CrsPtr crs;
    std::string label; // what messages name: "--crs" or the @FILE
    bool user_defined = false;
};

// The system of a --crs argument (its text, or @FILE for a file's);
// reports and returns false when it cannot be read or PROJ reads no
// coordinate reference system from it.
bool ReadCrs(const std::string &argument, bool user_defined, CrsSource *out);

// Replaces the system of gt's keys by the source's; reports and returns
// false for a system keys cannot carry.
bool ApplyCrs(const CrsSource &source, ORVO *gt);

// The read-back check: the keys of directory `directory` of the written
// file at `path` against the source's system; reports what differs
// against `out_name` and returns false when they are not the same.
bool CheckWrittenCrs(const CrsSource &source, const std::string &path, long directory,
                     const std::string &out_name);

// The key directory and model tags (tie points, pixel scale,
// transformation) of the first directory of a reference file; reports and
// returns false when it has no GeoTIFF tags or cannot be read.
bool ReadReference(const std::string &path, HandlePtr *keys,
                   std::map<int, std::vector<double>> *model_tags);

} // namespace orvo::tools

#endif
