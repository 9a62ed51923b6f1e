/*
 * Classifies an EPSG code as projected or geographic, trying the projected lookup first, and
 * fetches the names only on request.
 */
#include "code_system.h"

#include "orvo.h"

namespace orvo::tools {
namespace {

// A name the library allocated, as a string; the block is freed.
std::string TakeName(char *name)
{
    std::string text = name != nullptr ? name : "";
    ORVOFreeMemory(name);
    return text;
}

} // namespace

CodeSystem SystemOfCode(int code, bool names)
{
    CodeSystem system;
    char *name = nullptr;
    char **name_out = names ? &name : nullptr;
    short gcs = 0;
    // Without names the out-pointers stay null, and TakeName turns the null name into an empty
    // string.
    if (ORVOGetPCSInfo(code, name_out, nullptr, nullptr, names ? &gcs : nullptr)) {
        system.model = ModelTypeProjected;
        system.name = TakeName(name);
        char *geog = nullptr;
        // The base system is named only if its code is not the user-defined marker.
        if (names && gcs != KvUserDefined &&
            ORVOGetGCSInfo(gcs, &geog, nullptr, nullptr, nullptr)) {
            system.gcs_name = TakeName(geog);
        }
    } else if (ORVOGetGCSInfo(code, name_out, nullptr, nullptr, nullptr)) {
        system.model = ModelTypeGeographic;
        system.name = TakeName(name);
    } else {
        // A code that neither lookup finds may still map to a known projection and datum; it then
        // counts as projected but has no name.
        int datum = 0, zone = 0;
        if (ORVOPCSToMapSys(code, &datum, &zone) != KvUserDefined) {
            system.model = ModelTypeProjected;
        }
    }
    return system;
}

std::string CodeLabel(long code) { return "EPSG:" + std::to_string(code); }

} // namespace orvo::tools
