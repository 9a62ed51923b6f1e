#include "proj_bridge.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>
#include <vector>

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

// The directories the program's own libraries are looked for in, in
// order (LD_LIBRARY_PATH, the program's run path with $ORIGIN worked out,
// the system's directories), as the loader reports them.
std::vector<std::string> ProgramLibraryPath()
{
    std::vector<std::string> dirs;
    void *program = dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
    Dl_serinfo size;
    if (program == nullptr || dlinfo(program, RTLD_DI_SERINFOSIZE, &size) != 0)
        return dirs;
    std::vector<std::max_align_t> room(size.dls_size / sizeof(std::max_align_t) + 1);
    auto *info = reinterpret_cast<Dl_serinfo *>(room.data());
    info->dls_size = size.dls_size;
    info->dls_cnt = size.dls_cnt;
    if (dlinfo(program, RTLD_DI_SERINFO, info) == 0) {
        for (unsigned i = 0; i < info->dls_cnt; ++i)
            dirs.emplace_back(info->dls_serpath[i].dls_name);
    }
    return dirs;
}

// The bridge from the directories of the program's own libraries, else
// wherever the loader finds its SONAME (its cache).  The directories are
// tried by name here rather than left to the loader's search for the
// caller: a caller that is not the program (a sanitizer's stand-in for
// dlopen) would search its own run path instead.
void *OpenBridge()
{
    for (const std::string &dir : ProgramLibraryPath()) {
        if (dir.empty())
            continue; // the padding of a build tree's run path, not a directory
        const std::string path = dir + "/" + ORVO_PROJ_BRIDGE_SONAME;
        if (::access(path.c_str(), F_OK) == 0) {
            if (void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
                return library;
        }
    }
    return dlopen(ORVO_PROJ_BRIDGE_SONAME, RTLD_NOW | RTLD_LOCAL);
}

ProjBridge LoadBridge()
{
    // Kept loaded until the tool exits: its systems live as long.
    void *library = OpenBridge();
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
