// What the bridge's files share.
#ifndef ORVO_PROJ_BRIDGE_INTERNAL_H
#define ORVO_PROJ_BRIDGE_INTERNAL_H

#include <cstddef>
#include <string>

#include "orvo.h"
#include "orvo_proj.h"
#include "proj/bridge_context.h"
#include "proj/keys_without_proj.h"
#include "proj/proj_api.h"

namespace orvo::proj {

// The EPSG table lookups of one bridge call share one version of the
// tables (ORVOBeginCSVBatch): their files are checked once per call, not
// after each lookup.
struct TableBatch {
    TableBatch() { ORVOBeginCSVBatch(); }
    ~TableBatch() { ORVOEndCSVBatch(); }
    TableBatch(const TableBatch &) = delete;
    TableBatch &operator=(const TableBatch &) = delete;
};

// The exact PROJ.4 string (ORVOGetExactProj4Defn) of gt's keys, without
// its trailing blank ("" when none was made).
std::string ExactProj4(ORVO *gt);
// The same string and the definition (ORVOGetDefn's) from one
// normalization of the keys.
std::string DefinitionAndExactProj4(ORVO *gt, ORVODefn *defn);

// The EPSG code that a definition names for its whole system (the
// projected system, or the geographic one of a geographic model), or 0.
int NamedEpsgCode(const ORVODefn &defn);

// PROJ's system of a definition: from its EPSG code when it names one
// that PROJ knows, else from its PROJ.4 string; null with the reason.
ORVOProjCRS *CrsOfDefinition(const ORVODefn &defn, const std::string &proj4);

// PROJ's reading of any system text; null with the reason.
ORVOProjCRS *CrsOfText(const char *text);

// The operation between two systems of one datum (a map projection and
// changes of units), found without PROJ's search for transformations when
// it can be; null when PROJ has none.
PjPtr OperationWithinDatum(PJ_CONTEXT *ctx, const PJ *from, const PJ *to);

// ORVOProjCRSToLonLatZ.
bool ToLonLat(const ORVOProjCRS &crs, double *x, double *y, double z = 0.0);

// The system's horizontal part as a PROJ.4 string, without +no_defs and
// +type=crs ("" when PROJ cannot write one).
std::string ProjStringOf(const ORVOProjCRS &crs);

// The whole system of a handle's keys (ORVOProjCRSOfKeys).
ORVOProjCRS *CrsOfKeys(ORVO *gt, const ORVODefn &defn, const std::string &proj4);

// ORVOProjDefnToLonLat and ORVOProjCornersToLonLat (which sets *system
// when it returns 1).
int DefnToLonLat(const ORVODefn &defn, const std::string &proj4, double *x, double *y);
int CornersToLonLat(ORVO *gt, const ORVODefn &defn, const std::string &proj4,
                    ORVOProjCorner corners[5], std::string *system);

// Converts the model coordinates of the five corners with convert(&x,
// &y), which returns 1 (converted), 0 (not: LastError says why) or -1
// (none of them can be: the corners are left).  Returns -1 when convert
// gave -1, else 1 with the first corner's problem as the error ("" when
// all converted).
template <typename Convert>
int ConvertCorners(ORVOProjCorner corners[5], Convert convert)
{
    std::string first_problem;
    for (int i = 0; i < 5; ++i) {
        ORVOProjCorner &corner = corners[i];
        double lon = corner.x, lat = corner.y;
        const int result = convert(&lon, &lat);
        if (result < 0)
            return -1;
        corner.has_lonlat = result;
        if (corner.has_lonlat) {
            corner.lon = lon;
            corner.lat = lat;
        } else if (first_problem.empty()) {
            first_problem = LastError();
        }
    }
    SetError(first_problem);
    return 1;
}

// The operations of exact strings the calling thread keeps.
std::size_t CachedOperations();

} // namespace orvo::proj

#endif
