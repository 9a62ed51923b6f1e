// An owner of a coordinate system made by the PROJ bridge.
#ifndef ORVO_TOOLS_CRS_HANDLE_H
#define ORVO_TOOLS_CRS_HANDLE_H

#include <memory>

#include "orvo_proj.h"
#include "proj_bridge.h"

namespace orvo::tools {

struct CrsFreer {
    void operator()(ORVOProjCRS *crs) const { Bridge().CRSFree(crs); }
};
using CrsPtr = std::unique_ptr<ORVOProjCRS, CrsFreer>;

} // namespace orvo::tools

#endif
