// The PROJ bridge (liborvo_proj) as the tools reach it: loaded with dlopen
// when an output first needs it, not when a tool starts, so that a text
// report or a key edit never pays for loading it.  The bridge's functions
// are called through the pointers here, under names of the tools' own, so
// that nothing in a tool stands in for the bridge's symbols.
#ifndef ORVO_TOOLS_PROJ_BRIDGE_H
#define ORVO_TOOLS_PROJ_BRIDGE_H

#include <stdexcept>
#include <string>

#include "orvo_proj.h"

namespace orvo::tools {

// The bridge's functions that the tools use (each the ORVOProj function
// of the same name).
struct ProjBridge {
    decltype(ORVOProjLastError) *LastError = nullptr;
    decltype(ORVOProjFree) *Free = nullptr;
    decltype(ORVOProjCRSFromDefn) *CRSFromDefn = nullptr;
    decltype(ORVOProjCRSOfKeys) *CRSOfKeys = nullptr;
    decltype(ORVOProjCRSFromText) *CRSFromText = nullptr;
    decltype(ORVOProjCRSFree) *CRSFree = nullptr;
    decltype(ORVOProjCRSSource) *CRSSource = nullptr;
    decltype(ORVOProjCRSProj4) *CRSProj4 = nullptr;
    decltype(ORVOProjCRSGeocentric) *CRSGeocentric = nullptr;
    decltype(ORVOProjCRSVerticalProblem) *CRSVerticalProblem = nullptr;
    decltype(ORVOProjCRSAsWKT) *CRSAsWKT = nullptr;
    decltype(ORVOProjCRSAsPROJJSON) *CRSAsPROJJSON = nullptr;
    decltype(ORVOProjCRSToLonLatZ) *CRSToLonLatZ = nullptr;
    decltype(ORVOProjCRSLonLatSystem) *CRSLonLatSystem = nullptr;
    decltype(ORVOProjCornersToLonLat) *CornersToLonLat = nullptr;
    decltype(ORVOProjSetKeysFromCRS) *SetKeysFromCRS = nullptr;
    decltype(ORVOProjCheckKeys) *CheckKeys = nullptr;
    decltype(ORVOProjDirectoryJSON) *DirectoryJSON = nullptr;
    decltype(ORVOProjFileJSON) *FileJSON = nullptr;
    decltype(ORVOProjCodeJSON) *CodeJSON = nullptr;
};

// The bridge could not be loaded (its message says why); RunMain reports
// it and ends the tool with status 1.
class BridgeUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bridge, loaded on the first call (by its SONAME, found as the
// tool's own libraries are: the build tree's, or the installed prefix's).
// Throws BridgeUnavailable when it cannot be loaded or lacks a function;
// every later call tries again.
const ProjBridge &Bridge();

} // namespace orvo::tools

#endif
