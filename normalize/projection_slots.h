// Internal bridge between EPSG coordinate operations and GeoTIFF
// coordinate transformations: the method map, the seven parameter slots,
// and the reading of projection parameter keys into a definition.
#ifndef ORVO_NORMALIZE_PROJECTION_SLOTS_H
#define ORVO_NORMALIZE_PROJECTION_SLOTS_H

#include "orvo.h"

namespace orvo::normalize {

// Number of parameter slots a projection uses (5 = false easting,
// 6 = false northing).
constexpr int kProjParmSlots = 7;

// GeoTIFF CT code of an EPSG method code, or KvUserDefined.
int EPSGMethodToCT(int epsg_method);

// For a CT code: the EPSG parameter code (epsg_codes, cleared first) and
// GeoKey id (key_ids, only assigned slots written) of each of the seven
// slots.  Either array may be null.  Returns 1 when the CT code has slots.
int AssignParmSlots(int ct_method, int *epsg_codes, int *key_ids);

// The EPSG parameter code under which an EPSG method states the value of a
// slot when it does not use the code that AssignParmSlots gives; 0 for
// none.
int MethodParmCode(int epsg_method, int slot);

// Replaces the slots that defn->CTMethod names with the values of the
// handle's projection parameter keys (or their defaults).  Returns the
// slots written, bit i for slot i (0 when the method is not handled).
int ReadProjParmKeys(ORVO *gt, ORVODefn *defn);

} // namespace orvo::normalize

#endif
