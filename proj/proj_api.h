// PROJ's C interface as the bridge sees it.  The bridge defines its own
// functions of these names (proj_loader.cpp), which forward to PROJ loaded
// at run time; declared here without PROJ's default visibility, they stay
// inside the bridge and never stand in for PROJ in a program that also
// links PROJ itself.
#ifndef ORVO_PROJ_PROJ_API_H
#define ORVO_PROJ_PROJ_API_H

#ifndef PROJ_DLL
#define PROJ_DLL
#endif
#include <proj.h>

#include <memory>
#include <string>

namespace orvo::proj {

// Loads PROJ on the first call (by its SONAME, with every function the
// bridge uses).  False, with *problem set, when it cannot be loaded; the
// outcome is the same for the whole process.
bool LoadProj(std::string *problem);

struct PjDestroyer {
    void operator()(PJ *pj) const { proj_destroy(pj); }
};
using PjPtr = std::unique_ptr<PJ, PjDestroyer>;

struct PjListDestroyer {
    void operator()(PJ_OBJ_LIST *list) const { proj_list_destroy(list); }
};
using PjListPtr = std::unique_ptr<PJ_OBJ_LIST, PjListDestroyer>;

} // namespace orvo::proj

#endif
