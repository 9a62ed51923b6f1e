// The built-in table of US State Plane systems behind the map-system
// conversions.  Internal to liborvo.
#ifndef ORVO_EPSG_STATE_PLANE_TABLE_H
#define ORVO_EPSG_STATE_PLANE_TABLE_H

#include "orvo.h"

namespace orvo::epsg {

// One State Plane system: its EPSG PCS code and its projection code.
struct StatePlanePair {
    int PCSCode;
    int ProjectionCode;
};

// Rows before the closing pair {KvUserDefined, 0}.
constexpr int kStatePlaneRowCount = 249;

extern const StatePlanePair StatePlaneTable[kStatePlaneRowCount + 1];

} // namespace orvo::epsg

#endif
