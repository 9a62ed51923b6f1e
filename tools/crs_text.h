// The coordinate system of a definition as text for other programs: its
// PROJ.4 string, and PROJ's reading of it (WKT2, PROJJSON, and the
// operation to longitude/latitude of its own geographic system).
//
// PROJ is loaded at run time by its SONAME (proj_loader.cpp), by orvoinfo
// only; neither liborvo nor orvoapply uses it.
#ifndef ORVO_TOOLS_CRS_TEXT_H
#define ORVO_TOOLS_CRS_TEXT_H

#include <proj.h>

#include <memory>
#include <string>

#include "orvo.h"

namespace orvo::tools {

// The exact PROJ.4 string (ORVOGetExactProj4Defn) of gt's keys, without its
// trailing blank ("" when none was made).  Every PROJ.4 string that the
// JSON, WKT and longitude/latitude outputs use comes from here.
std::string Proj4String(ORVO *gt);
// The same string with the definition it came from (ORVOGetDefn's), both
// from one normalization of the keys.
std::string DefinitionAndProj4(ORVO *gt, ORVODefn *defn);

// The EPSG code that a definition names for its whole system (the
// projected system, or the geographic one of a geographic model), or 0.
int NamedEpsgCode(const ORVODefn &defn);

struct PjDestroyer {
    void operator()(PJ *pj) const { proj_destroy(pj); }
};
using PjPtr = std::unique_ptr<PJ, PjDestroyer>;

// A coordinate system as PROJ read it.  Entries live until the process
// ends, so files of one system ask PROJ once.
struct ProjCrs {
    PjPtr crs;           // null when PROJ could read neither source
    std::string source;  // "EPSG:CODE" or the PROJ.4 string it came from
    std::string problem; // why crs is null

    // The operation to longitude/latitude, made on the first ToLonLat.
    mutable bool lonlat_tried = false;
    mutable PjPtr to_lonlat;
    mutable std::string lonlat_name, lonlat_problem;
};

// PROJ's coordinate system for a definition: from its EPSG code when it
// names one that PROJ knows, else from its PROJ.4 string.
const ProjCrs &CrsOfDefinition(const ORVODefn &defn, const std::string &proj4);

// PROJ's WKT2 (2019) text, or PROJJSON on one line, of crs.crs ("" when
// PROJ cannot write it).
std::string WktOf(const ProjCrs &crs);
std::string ProjJsonOf(const ProjCrs &crs);

// Converts model coordinates of crs to longitude and latitude in decimal
// degrees of crs's own geographic system (east and north positive).
// Returns false when PROJ has no such conversion or the point is outside
// the system's domain; *problem, when given, then says why.
bool ToLonLat(const ProjCrs &crs, double x, double y, double *lon, double *lat,
              std::string *problem = nullptr);
// The name of that geographic system ("" when there is none).
std::string LonLatSystemName(const ProjCrs &crs);

enum class CrsFormat { Wkt, ProjJson };

// orvoinfo --wkt / --projjson of the chosen directories of a file, or of
// an EPSG:CODE argument.  With `named` (several arguments) or a walk over
// all directories, each WKT text follows a line naming its file (and
// directory) or code, and each PROJJSON object is wrapped in one that
// names them: {"file": ..., "directory": N, "projjson": {...}}.
struct DirectoryChoice;
int PrintCrsOfFile(const std::string &path, const DirectoryChoice &choice, CrsFormat format,
                   bool named);
int PrintCrsOfCode(int code, CrsFormat format, bool named);

} // namespace orvo::tools

#endif
