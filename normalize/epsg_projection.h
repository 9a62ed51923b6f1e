// One EPSG projection (coordinate operation) of projop_wparm.csv with its
// parameters by EPSG parameter code, for the projection lookup and the
// exact PROJ.4 string.
#ifndef ORVO_NORMALIZE_EPSG_PROJECTION_H
#define ORVO_NORMALIZE_EPSG_PROJECTION_H

#include <string>

#include "normalize/projection_slots.h"

namespace orvo::normalize {

struct EPSGProjection {
    static constexpr int kMaxParms = 7;

    int method = 0;
    std::string name;
    int parm_code[kMaxParms] = {};
    int parm_uom[kMaxParms] = {};
    std::string parm_value[kMaxParms];
    // Values already normalized in this call (the tables cannot change
    // within it), so the slots and the exact string convert each once.
    mutable double normalized[kMaxParms] = {};
    mutable bool is_normalized[kMaxParms] = {};

    // The first listed value of the parameter in decimal degrees (angles),
    // metres (lengths) or as a plain number (scales, times their unit's
    // factor); false when the row does not list the parameter.
    bool Value(int epsg_parm, double *value) const;

    // The values of the seven slots of the CT method's slot table, each
    // from its table code, else from the code the method itself uses for
    // it, else the slot default.
    void SlotValues(int ct_method, double values[kProjParmSlots]) const;
};

// Reads the row of the projection code; false when there is none or it has
// no method code.  May throw std::bad_alloc.
bool ReadEPSGProjection(int projection, EPSGProjection *row);

} // namespace orvo::normalize

#endif
