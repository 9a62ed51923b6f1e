// EPSG:CODE arguments of orvoinfo: the definition of a projected or
// geographic system straight from the EPSG tables, without a file.
#ifndef ORVO_TOOLS_EPSG_CODE_H
#define ORVO_TOOLS_EPSG_CODE_H

#include <optional>
#include <string>
#include <string_view>

#include "code_system.h"
#include "orvo.h"
#include "tool_support.h"

namespace orvo::tools {

// True for an argument of the form EPSG:... (the prefix in any letter
// case), which names a code rather than a file.
bool IsCodeArgument(std::string_view arg);

// The code of an EPSG:CODE argument; reports and returns nullopt when
// CODE is not a whole number from 1 to 32766 (the range the key values
// and the definition record hold).
std::optional<int> ParseCodeArgument(std::string_view arg);

// The definition of a code as a file would have it that names only that
// code (model type and ProjectedCSTypeGeoKey or GeographicTypeGeoKey),
// completed from the tables, and its PROJ.4 string (Proj4String).
// `keys` holds those keys in memory.
struct CodeDefinition {
    HandlePtr keys;
    ORVODefn defn{};
    std::string proj4;
};

// Fills out for a projected or geographic code; reports and returns false
// when the tables know the code as neither, or when a table it needs
// cannot be used (the missing-table report).
bool DefinitionOfCode(int code, CodeDefinition &out);

// orvoinfo EPSG:CODE as text: the definition report and its PROJ.4
// string, or the PROJ.4 string alone; `named` puts "EPSG:CODE" first.
int PrintCodeReport(int code, bool proj4_only, bool named);

} // namespace orvo::tools

#endif
