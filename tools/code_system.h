// What the EPSG tables say an EPSG code is: a projected or a geographic
// system, and its name.  orvoinfo's EPSG:CODE arguments and orvoapply
// --epsg both ask.
#ifndef ORVO_TOOLS_CODE_SYSTEM_H
#define ORVO_TOOLS_CODE_SYSTEM_H

#include <string>

namespace orvo::tools {

struct CodeSystem {
    int model = 0;        // ModelTypeProjected, ModelTypeGeographic, or 0 for neither
    std::string name;     // the system's name in the tables, or ""
    std::string gcs_name; // the geographic system of a projected one, or ""
};

// The system of a code: a projected system of the tables, else a
// geographic one, else a UTM or State Plane system (which the library
// knows even where the tables lack it; no name then).  The names are
// looked up only when `names` is true.
CodeSystem SystemOfCode(int code, bool names);

// "EPSG:CODE".
std::string CodeLabel(long code);

} // namespace orvo::tools

#endif
