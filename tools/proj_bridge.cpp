#include "proj_bridge.h"

#include <dlfcn.h>

namespace orvo::tools {
namespace {

// Sets slot to the bridge's function of that name; notes the first one
// missing.
template <typename Function>
void Resolve(void *library, const char *name, Function *&slot, std::string &missing)
{
    slot = reinterpret_cast<Function *>(dlsym(library, name));
    if (slot == nullptr && missing.empty())
        missing = name;
}

ProjBridge LoadBridge()
{
    // Kept loaded until the tool exits: its systems live as long.
    void *library = dlopen(ORVO_PROJ_BRIDGE_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char *problem = dlerror();
        throw BridgeUnavailable(std::string("cannot load the PROJ bridge: ") +
                                (problem != nullptr ? problem : ORVO_PROJ_BRIDGE_SONAME));
    }
    ProjBridge bridge;
    std::string missing;
    Resolve(library, "ORVOProjLastError", bridge.LastError, missing);
    Resolve(library, "ORVOProjFree", bridge.Free, missing);
    Resolve(library, "ORVOProjCRSFromDefn", bridge.CRSFromDefn, missing);
    Resolve(library, "ORVOProjCRSOfKeys", bridge.CRSOfKeys, missing);
    Resolve(library, "ORVOProjCRSFromText", bridge.CRSFromText, missing);
    Resolve(library, "ORVOProjCRSFree", bridge.CRSFree, missing);
    Resolve(library, "ORVOProjCRSSource", bridge.CRSSource, missing);
    Resolve(library, "ORVOProjCRSProj4", bridge.CRSProj4, missing);
    Resolve(library, "ORVOProjCRSGeocentric", bridge.CRSGeocentric, missing);
    Resolve(library, "ORVOProjCRSVerticalProblem", bridge.CRSVerticalProblem, missing);
    Resolve(library, "ORVOProjCRSAsWKT", bridge.CRSAsWKT, missing);
    Resolve(library, "ORVOProjCRSAsPROJJSON", bridge.CRSAsPROJJSON, missing);
    Resolve(library, "ORVOProjCRSToLonLatZ", bridge.CRSToLonLatZ, missing);
    Resolve(library, "ORVOProjCRSLonLatSystem", bridge.CRSLonLatSystem, missing);
    Resolve(library, "ORVOProjCornersToLonLat", bridge.CornersToLonLat, missing);
    Resolve(library, "ORVOProjSetKeysFromCRS", bridge.SetKeysFromCRS, missing);
    Resolve(library, "ORVOProjCheckKeys", bridge.CheckKeys, missing);
    Resolve(library, "ORVOProjDirectoryJSON", bridge.DirectoryJSON, missing);
    Resolve(library, "ORVOProjFileJSON", bridge.FileJSON, missing);
    Resolve(library, "ORVOProjCodeJSON", bridge.CodeJSON, missing);
    if (!missing.empty()) {
        dlclose(library);
        throw BridgeUnavailable("the PROJ bridge " ORVO_PROJ_BRIDGE_SONAME " has no " + missing +
                                " (another version than the tool's)");
    }
    return bridge;
}

} // namespace

const ProjBridge &Bridge()
{
    // A failed load throws out of the initialization, which the next call
    // then tries again.
    static const ProjBridge bridge = LoadBridge();
    return bridge;
}

} // namespace orvo::tools
