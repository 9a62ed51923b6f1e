// What the bridge reads of a handle's keys and tags without PROJ: the
// system kept in a citation, the tie point's Z and the image corners in
// model coordinates.  Built into the bridge and, as a static library of
// its own, into the tools, whose text report needs these without loading
// the bridge.
#ifndef ORVO_PROJ_KEYS_WITHOUT_PROJ_H
#define ORVO_PROJ_KEYS_WITHOUT_PROJ_H

#include <string>

#include "orvo.h"
#include "orvo_proj.h"

namespace orvo::proj {

// A SHORT key's value; 0 when the key is absent.
int ShortKey(ORVO *gt, int key);
// A code that names nothing: absent (0) or user-defined.
bool Undefined(int code);

// The text of a coordinate system kept in a citation, when the keys
// define no system of their own ("" when none); *key is the key's id
// (ORVOProjCitationCRSKey).
std::string CitationCrsText(ORVO *gt, int *key);

// The Z of the first tie point; false (and 0) when the file has none.
bool TiePointZ(ORVO *gt, double *z);

// The pixel and line of the five corners of the image of the directory
// that tif stands at (ORVOProjImageCorners) and their model coordinates;
// false, the corners holding pixel and line only, when the tags give
// neither a tie point with a pixel scale nor a matrix.
bool ModelCorners(ORVO *gt, TIFF *tif, ORVOProjCorner corners[5]);

} // namespace orvo::proj

#endif
