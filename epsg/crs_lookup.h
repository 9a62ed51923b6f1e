// The projected system lookup behind ORVOGetPCSInfo, for the definition
// code that also wants the orientations of the system's axes from the
// same table row.
#ifndef ORVO_EPSG_CRS_LOOKUP_H
#define ORVO_EPSG_CRS_LOOKUP_H

#include <string>

namespace orvo::epsg {

// The AXIS_1_ORIENTATION and AXIS_2_ORIENTATION texts of a system's row;
// found is false when the row's table has no such columns.
struct PCSAxes {
    bool found = false;
    std::string first, second;
};

// ORVOGetPCSInfo, and with axes the row's axis orientations (copying them
// may throw std::bad_alloc).
int LookUpPCS(int code, char **name, short *projection, short *uom_length, short *gcs,
              PCSAxes *axes);

} // namespace orvo::epsg

#endif
