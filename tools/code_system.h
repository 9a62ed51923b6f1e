// What the EPSG tables say an EPSG code is: a projected or a geographic
// system.  orvoinfo's EPSG:CODE arguments and orvoapply --epsg both ask.
#ifndef ORVO_TOOLS_CODE_SYSTEM_H
#define ORVO_TOOLS_CODE_SYSTEM_H

#include <string>

namespace orvo::tools {

// The model of a code: ModelTypeProjected for a projected system of the
// tables, else ModelTypeGeographic for a geographic one, else
// ModelTypeProjected for a UTM or State Plane system (which the library
// knows even where the tables lack it), else 0.
int ModelOfCode(int code);

// "EPSG:CODE".
std::string CodeLabel(long code);

} // namespace orvo::tools

#endif
