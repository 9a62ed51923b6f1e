// The bridge's PROJ context of each thread, its systems, and the
// messages of failed calls.
#ifndef ORVO_PROJ_BRIDGE_CONTEXT_H
#define ORVO_PROJ_BRIDGE_CONTEXT_H

#include <memory>
#include <string>

#include "orvo_proj.h"
#include "proj/proj_api.h"

namespace orvo::proj {

// One PROJ context; systems made with it keep it alive.
struct Context {
    PJ_CONTEXT *ctx = nullptr;
    Context();
    ~Context();
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;
};

// The calling thread's context, made (and PROJ loaded) on first use;
// null, with the message set, when PROJ cannot be loaded or started.
std::shared_ptr<Context> ThreadContext();

// The calling thread's context for operations made from PROJ strings,
// which need no database: PROJ finds none in its search path, where it
// would otherwise open its database for the first operation (about 4 ms,
// most of the cost of loading PROJ for a run that needs one operation).
// Made on first use like ThreadContext.
std::shared_ptr<Context> ThreadStringContext();

// The calling thread's message of its last failure.
void SetError(std::string message);
const std::string &LastError();

// The last error PROJ recorded for ctx, as text.
std::string ProjProblem(PJ_CONTEXT *ctx);

} // namespace orvo::proj

// A coordinate reference system and what was worked out from it.
struct ORVOProjCRS {
    std::shared_ptr<orvo::proj::Context> context; // declared first: outlives the objects
    orvo::proj::PjPtr crs;
    std::string source;
    std::string name;
    // The horizontal part of a compound system the bridge made from keys.
    orvo::proj::PjPtr horizontal;
    // The PROJ.4 string the tools print for the system; the key a system
    // kept in a citation was read from ("" when none); why the keys'
    // vertical system is left out ("" when it is not).
    std::string proj4, citation_key, vertical_problem;

    // The operation to longitude/latitude, made on the first use.
    bool lonlat_tried = false;
    orvo::proj::PjPtr to_lonlat;
    std::string lonlat_name, lonlat_problem;

    PJ_CONTEXT *ProjContext() const { return context->ctx; }
};

#endif
