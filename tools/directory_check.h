// What a file's GeoTIFF tags hold that the library cannot take as it
// stands: the key directory is read leniently (entries that cannot be
// read are left out, a short directory is cut, a repeated key is taken
// once), so orvoinfo says what it passed over.
#ifndef ORVO_TOOLS_DIRECTORY_CHECK_H
#define ORVO_TOOLS_DIRECTORY_CHECK_H

#include <string>
#include <vector>

#include "orvo.h"

namespace orvo::tools {

// One sentence per problem of the tags of the handle's current directory,
// read through its GetTag method; empty for a sound directory.
std::vector<std::string> CheckGeoTiffTags(ORVO *gt);

// A problem of the key directory alone.
struct KeyProblem {
    std::string text; // as CheckGeoTiffTags says it
    // The key whose values, as read and so as written back, are not the
    // ones its entry holds (values invented, cut short or left out, an
    // entry repeated); 0 when no key's values change (a header that
    // miscounts, keys out of order).
    int key = 0;
};
std::vector<KeyProblem> CheckKeyDirectory(ORVO *gt);

} // namespace orvo::tools

#endif
