// A coordinate system as PROJ read it, turned into what GeoTIFF keys
// carry: a definition for ORVOSetFromDefn, the vertical codes of a
// compound system, the datum shift of a bound one, and the names for the
// citations.
#ifndef ORVO_PROJ_CRS_TO_DEFN_H
#define ORVO_PROJ_CRS_TO_DEFN_H

#include <string>

#include "orvo.h"
#include "proj/bridge_context.h"

namespace orvo::proj {

struct KeysOfCrs {
    ORVODefn defn{};
    bool coded = false; // defn names the system's own EPSG code
    std::string name;   // of the whole system (GTCitationGeoKey)
    std::string projected_name, geographic_name;
    // The vertical part of a compound system (0: none).
    int vertical_cs = 0, vertical_datum = 0, vertical_units = 0;
    // GeogTOWGS84GeoKey of a system bound to WGS 84 (count 0: none).
    int towgs84_count = 0;
    double towgs84[7] = {};
};

// The horizontal part of a system (the first of a compound one, the
// source of a bound one), or null.
PjPtr HorizontalPart(PJ_CONTEXT *ctx, const PJ *crs);
// The vertical part of a compound system, or null.
PjPtr VerticalPart(PJ_CONTEXT *ctx, const PJ *crs);

// The keys of crs; with user_defined, never the code of the whole
// horizontal system.  False, with *why, for a system keys cannot carry.
bool MapCrs(const ORVOProjCRS &crs, bool user_defined, KeysOfCrs *out, std::string *why);

// The EPSG code PROJ identifies an object as, at 100 % and equivalent to
// it (0 for none): the object's own EPSG identifier when PROJ confirms
// it, else the only candidate at 100 %.  *found, when given, receives
// PROJ's object of that code.
int IdentifiedCode(PJ_CONTEXT *ctx, const PJ *obj, PjPtr *found = nullptr);

} // namespace orvo::proj

#endif
