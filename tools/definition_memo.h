// The normalized definition and PROJ.4 string of a key directory, made
// once per distinct set of keys in a run: a batch of files that share
// their system normalizes it once instead of reading the EPSG tables for
// every file.
#ifndef ORVO_TOOLS_DEFINITION_MEMO_H
#define ORVO_TOOLS_DEFINITION_MEMO_H

#include <string>

#include "orvo.h"

namespace orvo::tools {

struct Definition {
    ORVODefn defn{};
    std::string proj4;         // without its trailing blank; "" when none was made
    std::string missing_table; // an EPSG table it needed and could not open
};

// The definition of gt's keys.  Normalization reads nothing but the keys
// and the EPSG tables, so equal keys give an equal definition.  The
// reference stays valid until the process ends.  A table the definition
// needed and could not open is noted (NoteMissingTable) on every call.
const Definition &DefinitionOf(ORVO *gt);

} // namespace orvo::tools

#endif
