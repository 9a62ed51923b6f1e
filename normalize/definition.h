// The normalization behind ORVOGetDefn, for callers that go on reading
// tables after it.
#ifndef ORVO_NORMALIZE_DEFINITION_H
#define ORVO_NORMALIZE_DEFINITION_H

#include "epsg/crs_lookup.h"
#include "orvo.h"

namespace orvo::normalize {

// Fills defn exactly as ORVOGetDefn does but leaves the tables it loaded in
// the cache.  Returns the parameter slots whose values came from the
// handle's projection parameter keys (bit i for slot i), which hold the
// file's angular and linear units instead of degrees and metres.  With
// row, the EPSG projection row read on the way is kept there (method 0 when
// none was read), and with axes the axis orientations of the projected
// system's row; either may throw std::bad_alloc then.
struct EPSGProjection;
int NormalizeDefinition(ORVO *gt, ORVODefn *defn, EPSGProjection *row = nullptr,
                        orvo::epsg::PCSAxes *axes = nullptr);

} // namespace orvo::normalize

#endif
