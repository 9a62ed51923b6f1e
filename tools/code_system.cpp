/*
 * Sorts an EPSG code into projected or geographic by asking the library's lookups in turn, the
 * first that knows it deciding, and makes the label for a code.
 */
#include "code_system.h"

#include "orvo.h"

namespace orvo::tools {

int ModelOfCode(int code)
{
    if (ORVOGetPCSInfo(code, nullptr, nullptr, nullptr, nullptr))
        return ModelTypeProjected;
    if (ORVOGetGCSInfo(code, nullptr, nullptr, nullptr, nullptr))
        return ModelTypeGeographic;
    int datum = 0, zone = 0;
    if (ORVOPCSToMapSys(code, &datum, &zone) != KvUserDefined)
        return ModelTypeProjected;
    return 0;
}

std::string CodeLabel(long code) { return "EPSG:" + std::to_string(code); }

} // namespace orvo::tools
