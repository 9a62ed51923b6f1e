// What the bridge's files share.
#ifndef ORVO_PROJ_BRIDGE_INTERNAL_H
#define ORVO_PROJ_BRIDGE_INTERNAL_H

#include <string>

#include "orvo.h"
#include "orvo_proj.h"
#include "proj/proj_api.h"

namespace orvo::proj {

// The exact PROJ.4 string (ORVOGetExactProj4Defn) of gt's keys, without
// its trailing blank ("" when none was made).
std::string ExactProj4(ORVO *gt);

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

// ORVOProjCRSToLonLat.
bool ToLonLat(const ORVOProjCRS &crs, double *x, double *y);

} // namespace orvo::proj

#endif
