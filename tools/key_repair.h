// The repairs of orvoapply that mend what orvoinfo --check finds:
// --raster-type (with the tie points or matrix moved by half a pixel, so
// every pixel keeps its ground position), --fix-citations, --key-version
// and --fix, which applies every repair the file's findings name, the
// coordinate system written anew among them (from the keys' own
// definition, or from a citation's WKT through the PROJ bridge).
#ifndef ORVO_TOOLS_KEY_REPAIR_H
#define ORVO_TOOLS_KEY_REPAIR_H

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "crs_source.h"
#include "orvo.h"

namespace orvo::tools {

struct Repairs {
    int raster_type = 0; // 0: unchanged; RasterPixelIsArea or RasterPixelIsPoint
    bool fix_citations = false;
    int key_version = -1; // -1: unchanged; else the minor revision, 0 or 1
    bool fix = false;
    bool Any() const { return raster_type != 0 || fix_citations || key_version >= 0 || fix; }
};

// The model tags a repair rewrote: set on the output in place of the
// input's.
struct RepairedTags {
    std::map<int, std::vector<double>> values;
    std::set<uint32_t> replaced;
    // A system taken from a citation, which the written keys must read
    // back as (crs.crs null when none was).
    CrsSource crs;
};

// Applies the repairs to gt, the keys of directory `index` of `in`
// (named in_name in messages).  Reports and returns false when a repair
// is refused (--key-version against a key that needs the other version)
// or, with fix, when a finding has no repair; nothing is then written.
bool ApplyRepairs(TIFF *in, long index, const std::string &in_name, const Repairs &repairs,
                  ORVO *gt, RepairedTags &tags);

// The check of what --fix wrote: directory `index` of the file at `path`
// must give no finding; reports each one left against out_name and
// returns false when any is.
bool CheckFixedFile(const std::string &path, long index, const std::string &out_name);

} // namespace orvo::tools

#endif
