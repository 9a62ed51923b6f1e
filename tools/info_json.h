// orvoinfo --json: one JSON object per file (JSON Lines for several), in
// the versioned form that docs/orvoinfo.schema.json describes.
#ifndef ORVO_TOOLS_INFO_JSON_H
#define ORVO_TOOLS_INFO_JSON_H

#include <string>

namespace orvo::tools {

// The "schema" member of every object; its number changes only when a
// member is renamed, removed or changes its meaning.
inline constexpr const char *kJsonSchemaId = "orvoinfo/1";

struct DirectoryChoice;

// Prints the object of a file: its chosen directories with their keys,
// model tags, normalized definition, PROJ.4 string and corners.  The
// object is printed when at least one directory could be read.
int PrintJsonOfFile(const std::string &path, const DirectoryChoice &choice);

// Prints the object of an EPSG:CODE argument: its definition and PROJ.4
// string.
int PrintJsonOfCode(int code);

} // namespace orvo::tools

#endif
