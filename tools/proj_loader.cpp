// PROJ is loaded when orvoinfo first needs it (JSON, WKT, PROJJSON,
// longitude/latitude corners), not at start: linking it costs every run
// about 15 ms of start-up, several times what a plain report of a file
// takes.  The functions below stand in for PROJ's own, with its
// signatures, and forward to the library loaded by its SONAME.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include <proj.h>
#include <proj_experimental.h>

#include "tool_support.h"

namespace orvo::tools {
namespace {

void *Library()
{
    static void *library = [] {
        // RTLD_NOW binds the library's undefined functions during the load, so a broken
        // installation fails here, where it can be reported, and not in the middle of a later
        // call.
        void *handle = dlopen(ORVO_PROJ_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            // dlerror clears its text when read, so it is called once and kept. It may return
            // null, which must not reach the std::string concatenation.
            const char *why = dlerror();
            Report("", std::string("cannot load PROJ (" ORVO_PROJ_SONAME "): ") +
                           (why != nullptr ? why : "unknown error"));
            std::exit(kExitFailure);
        }
        return handle;
    }();
    return library;
}

// F is the function pointer type taken from the declaration in PROJ's headers. dlsym knows only
// names, so nothing checks at run time that the loaded library uses that signature: headers and
// SONAME have to belong together.
template <typename F>
F Resolve(const char *name)
{
    void *symbol = dlsym(Library(), name);
    if (symbol == nullptr) {
        Report("", std::string("PROJ (" ORVO_PROJ_SONAME ") lacks ") + name);
        std::exit(kExitFailure);
    }
    // dlsym hands out functions as void pointers, a conversion that POSIX requires to work.
    return reinterpret_cast<F>(symbol);
}

} // namespace
} // namespace orvo::tools

// Each stand-in resolves its function once, on its first call.
#define ORVO_PROJ_FORWARD(ret, name, params, args)                                                 \
    extern "C" ret name params                                                                     \
    {                                                                                              \
        static const auto forward = orvo::tools::Resolve<decltype(&name)>(#name);                  \
        return forward args;                                                                       \
    }

// This line defines proj_context_create, whose static pointer comes from Resolve with the string
// "proj_context_create". In each line the third argument declares the parameters and the fourth
// passes them on, so both must keep the same order; their parentheses stop the commas from
// splitting the macro's arguments. The definitions must also agree with the declarations in PROJ's
// headers.
ORVO_PROJ_FORWARD(PJ_CONTEXT *, proj_context_create, (void), ())
ORVO_PROJ_FORWARD(PJ_CONTEXT *, proj_context_destroy, (PJ_CONTEXT * ctx), (ctx))
ORVO_PROJ_FORWARD(int, proj_context_errno, (PJ_CONTEXT * ctx), (ctx))
ORVO_PROJ_FORWARD(const char *, proj_context_errno_string, (PJ_CONTEXT * ctx, int err), (ctx, err))
ORVO_PROJ_FORWARD(PJ_LOG_LEVEL, proj_log_level, (PJ_CONTEXT * ctx, PJ_LOG_LEVEL level),
                  (ctx, level))
ORVO_PROJ_FORWARD(PJ *, proj_create, (PJ_CONTEXT * ctx, const char *definition), (ctx, definition))
ORVO_PROJ_FORWARD(PJ *, proj_destroy, (PJ * pj), (pj))
ORVO_PROJ_FORWARD(int, proj_is_crs, (const PJ *obj), (obj))
ORVO_PROJ_FORWARD(const char *, proj_get_name, (const PJ *obj), (obj))
ORVO_PROJ_FORWARD(PJ_COORD, proj_coord, (double x, double y, double z, double t), (x, y, z, t))
ORVO_PROJ_FORWARD(PJ_COORD, proj_trans, (PJ * pj, PJ_DIRECTION direction, PJ_COORD coord),
                  (pj, direction, coord))
ORVO_PROJ_FORWARD(PJ *, proj_normalize_for_visualization, (PJ_CONTEXT * ctx, const PJ *obj),
                  (ctx, obj))
ORVO_PROJ_FORWARD(PJ *, proj_crs_get_geodetic_crs, (PJ_CONTEXT * ctx, const PJ *crs), (ctx, crs))
ORVO_PROJ_FORWARD(PJ *, proj_crs_alter_cs_angular_unit,
                  (PJ_CONTEXT * ctx, const PJ *obj, const char *angular_units,
                   double angular_units_conv, const char *unit_auth_name, const char *unit_code),
                  (ctx, obj, angular_units, angular_units_conv, unit_auth_name, unit_code))
ORVO_PROJ_FORWARD(PJ *, proj_create_crs_to_crs_from_pj,
                  (PJ_CONTEXT * ctx, const PJ *source_crs, const PJ *target_crs, PJ_AREA *area,
                   const char *const *options),
                  (ctx, source_crs, target_crs, area, options))
ORVO_PROJ_FORWARD(PJ_OPERATION_FACTORY_CONTEXT *, proj_create_operation_factory_context,
                  (PJ_CONTEXT * ctx, const char *authority), (ctx, authority))
ORVO_PROJ_FORWARD(void, proj_operation_factory_context_destroy,
                  (PJ_OPERATION_FACTORY_CONTEXT * ctx), (ctx))
ORVO_PROJ_FORWARD(void, proj_operation_factory_context_set_allow_use_intermediate_crs,
                  (PJ_CONTEXT * ctx, PJ_OPERATION_FACTORY_CONTEXT *factory_ctx,
                   PROJ_INTERMEDIATE_CRS_USE use),
                  (ctx, factory_ctx, use))
ORVO_PROJ_FORWARD(PJ_OBJ_LIST *, proj_create_operations,
                  (PJ_CONTEXT * ctx, const PJ *source_crs, const PJ *target_crs,
                   const PJ_OPERATION_FACTORY_CONTEXT *operation_context),
                  (ctx, source_crs, target_crs, operation_context))
ORVO_PROJ_FORWARD(int, proj_list_get_count, (const PJ_OBJ_LIST *list), (list))
ORVO_PROJ_FORWARD(PJ *, proj_list_get, (PJ_CONTEXT * ctx, const PJ_OBJ_LIST *list, int index),
                  (ctx, list, index))
ORVO_PROJ_FORWARD(void, proj_list_destroy, (PJ_OBJ_LIST * list), (list))
ORVO_PROJ_FORWARD(const char *, proj_as_wkt,
                  (PJ_CONTEXT * ctx, const PJ *obj, PJ_WKT_TYPE type, const char *const *options),
                  (ctx, obj, type, options))
ORVO_PROJ_FORWARD(const char *, proj_as_projjson,
                  (PJ_CONTEXT * ctx, const PJ *obj, const char *const *options),
                  (ctx, obj, options))
