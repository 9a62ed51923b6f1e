// PROJ is loaded when the bridge first needs it, not when a program that
// links the bridge starts: linking it costs every run about 15 ms of
// start-up, several times what a plain report of a file takes.  The
// functions below stand in for PROJ's own, with its signatures, and
// forward to the library loaded by its SONAME, resolved all at once.
#include <dlfcn.h>

#include <proj_experimental.h>

#include "proj/proj_api.h"

// Every PROJ function the bridge calls: result, name, parameters, arguments.
#define ORVO_PROJ_FUNCTIONS(X)                                                                     \
    X(PJ_CONTEXT *, proj_context_create, (void), ())                                               \
    X(PJ_CONTEXT *, proj_context_destroy, (PJ_CONTEXT * ctx), (ctx))                               \
    X(int, proj_context_errno, (PJ_CONTEXT * ctx), (ctx))                                          \
    X(const char *, proj_context_errno_string, (PJ_CONTEXT * ctx, int err), (ctx, err))            \
    X(PJ_LOG_LEVEL, proj_log_level, (PJ_CONTEXT * ctx, PJ_LOG_LEVEL level), (ctx, level))          \
    X(void, proj_log_func, (PJ_CONTEXT * ctx, void *app_data, PJ_LOG_FUNCTION logf),               \
      (ctx, app_data, logf))                                                                       \
    X(void, proj_context_set_search_paths,                                                         \
      (PJ_CONTEXT * ctx, int count_paths, const char *const *paths), (ctx, count_paths, paths))    \
    X(PJ *, proj_create, (PJ_CONTEXT * ctx, const char *definition), (ctx, definition))            \
    X(PJ *, proj_destroy, (PJ * pj), (pj))                                                         \
    X(PJ *, proj_clone, (PJ_CONTEXT * ctx, const PJ *obj), (ctx, obj))                             \
    X(PJ *, proj_create_from_database,                                                             \
      (PJ_CONTEXT * ctx, const char *auth_name, const char *code, PJ_CATEGORY category,            \
       int use_projalternative_grid_names, const char *const *options),                            \
      (ctx, auth_name, code, category, use_projalternative_grid_names, options))                   \
    X(int, proj_is_crs, (const PJ *obj), (obj))                                                    \
    X(const char *, proj_get_name, (const PJ *obj), (obj))                                         \
    X(PJ_TYPE, proj_get_type, (const PJ *obj), (obj))                                              \
    X(const char *, proj_get_id_auth_name, (const PJ *obj, int index), (obj, index))               \
    X(const char *, proj_get_id_code, (const PJ *obj, int index), (obj, index))                    \
    X(int, proj_is_equivalent_to, (const PJ *obj, const PJ *other, PJ_COMPARISON_CRITERION c),     \
      (obj, other, c))                                                                             \
    X(int, proj_get_area_of_use,                                                                   \
      (PJ_CONTEXT * ctx, const PJ *obj, double *west, double *south, double *east, double *north,  \
       const char **name),                                                                         \
      (ctx, obj, west, south, east, north, name))                                                  \
    X(PJ_COORD, proj_coord, (double x, double y, double z, double t), (x, y, z, t))                \
    X(PJ_COORD, proj_trans, (PJ * pj, PJ_DIRECTION direction, PJ_COORD coord),                     \
      (pj, direction, coord))                                                                      \
    X(int, proj_errno_reset, (const PJ *pj), (pj))                                                 \
    X(PJ *, proj_normalize_for_visualization, (PJ_CONTEXT * ctx, const PJ *obj), (ctx, obj))       \
    X(PJ *, proj_crs_get_geodetic_crs, (PJ_CONTEXT * ctx, const PJ *crs), (ctx, crs))              \
    X(PJ *, proj_crs_get_sub_crs, (PJ_CONTEXT * ctx, const PJ *crs, int index), (ctx, crs, index)) \
    X(PJ *, proj_crs_get_datum_forced, (PJ_CONTEXT * ctx, const PJ *crs), (ctx, crs))              \
    X(PJ *, proj_get_source_crs, (PJ_CONTEXT * ctx, const PJ *obj), (ctx, obj))                    \
    X(PJ *, proj_crs_get_datum, (PJ_CONTEXT * ctx, const PJ *crs), (ctx, crs))                     \
    X(int, proj_crs_is_derived, (PJ_CONTEXT * ctx, const PJ *crs), (ctx, crs))                     \
    X(int, proj_is_deprecated, (const PJ *obj), (obj))                                             \
    X(PJ_OBJ_LIST *, proj_create_from_name,                                                        \
      (PJ_CONTEXT * ctx, const char *auth_name, const char *name, const PJ_TYPE *types,            \
       size_t types_count, int approximate, size_t limit, const char *const *options),             \
      (ctx, auth_name, name, types, types_count, approximate, limit, options))                     \
    X(PJ *, proj_crs_get_coordinate_system, (PJ_CONTEXT * ctx, const PJ *crs), (ctx, crs))         \
    X(PJ_COORDINATE_SYSTEM_TYPE, proj_cs_get_type, (PJ_CONTEXT * ctx, const PJ *cs), (ctx, cs))    \
    X(int, proj_cs_get_axis_count, (PJ_CONTEXT * ctx, const PJ *cs), (ctx, cs))                    \
    X(int, proj_cs_get_axis_info,                                                                  \
      (PJ_CONTEXT * ctx, const PJ *cs, int index, const char **name, const char **abbrev,          \
       const char **direction, double *factor, const char **unit_name, const char **unit_auth,     \
       const char **unit_code),                                                                    \
      (ctx, cs, index, name, abbrev, direction, factor, unit_name, unit_auth, unit_code))          \
    X(PJ *, proj_get_ellipsoid, (PJ_CONTEXT * ctx, const PJ *obj), (ctx, obj))                     \
    X(int, proj_ellipsoid_get_parameters,                                                          \
      (PJ_CONTEXT * ctx, const PJ *ellipsoid, double *a, double *b, int *computed,                 \
       double *inv_flattening),                                                                    \
      (ctx, ellipsoid, a, b, computed, inv_flattening))                                            \
    X(PJ *, proj_get_prime_meridian, (PJ_CONTEXT * ctx, const PJ *obj), (ctx, obj))                \
    X(int, proj_prime_meridian_get_parameters,                                                     \
      (PJ_CONTEXT * ctx, const PJ *pm, double *longitude, double *factor, const char **name),      \
      (ctx, pm, longitude, factor, name))                                                          \
    X(PJ *, proj_crs_get_coordoperation, (PJ_CONTEXT * ctx, const PJ *crs), (ctx, crs))            \
    X(int, proj_coordoperation_get_method_info,                                                    \
      (PJ_CONTEXT * ctx, const PJ *op, const char **name, const char **auth, const char **code),   \
      (ctx, op, name, auth, code))                                                                 \
    X(int, proj_coordoperation_get_param_count, (PJ_CONTEXT * ctx, const PJ *op), (ctx, op))       \
    X(int, proj_coordoperation_get_param,                                                          \
      (PJ_CONTEXT * ctx, const PJ *op, int index, const char **name, const char **auth,            \
       const char **code, double *value, const char **value_string, double *unit_conv_factor,      \
       const char **unit_name, const char **unit_auth, const char **unit_code,                     \
       const char **unit_category),                                                                \
      (ctx, op, index, name, auth, code, value, value_string, unit_conv_factor, unit_name,         \
       unit_auth, unit_code, unit_category))                                                       \
    X(int, proj_coordoperation_get_towgs84_values,                                                 \
      (PJ_CONTEXT * ctx, const PJ *op, double *values, int count, int emit_error),                 \
      (ctx, op, values, count, emit_error))                                                        \
    X(PJ *, proj_crs_alter_cs_angular_unit,                                                        \
      (PJ_CONTEXT * ctx, const PJ *obj, const char *angular_units, double angular_units_conv,      \
       const char *unit_auth_name, const char *unit_code),                                         \
      (ctx, obj, angular_units, angular_units_conv, unit_auth_name, unit_code))                    \
    X(PJ *, proj_crs_alter_cs_linear_unit,                                                         \
      (PJ_CONTEXT * ctx, const PJ *obj, const char *linear_units, double linear_units_conv,        \
       const char *unit_auth_name, const char *unit_code),                                         \
      (ctx, obj, linear_units, linear_units_conv, unit_auth_name, unit_code))                      \
    X(PJ *, proj_crs_alter_geodetic_crs, (PJ_CONTEXT * ctx, const PJ *obj, const PJ *geodetic),    \
      (ctx, obj, geodetic))                                                                        \
    X(PJ *, proj_create_compound_crs,                                                              \
      (PJ_CONTEXT * ctx, const char *name, PJ *horizontal, PJ *vertical),                          \
      (ctx, name, horizontal, vertical))                                                           \
    X(PJ *, proj_create_ellipsoidal_2D_cs,                                                         \
      (PJ_CONTEXT * ctx, PJ_ELLIPSOIDAL_CS_2D_TYPE type, const char *unit_name, double factor),    \
      (ctx, type, unit_name, factor))                                                              \
    X(PJ *, proj_create_geographic_crs_from_datum,                                                 \
      (PJ_CONTEXT * ctx, const char *name, PJ *datum, PJ *cs), (ctx, name, datum, cs))             \
    X(PJ *, proj_create_crs_to_crs_from_pj,                                                        \
      (PJ_CONTEXT * ctx, const PJ *source_crs, const PJ *target_crs, PJ_AREA *area,                \
       const char *const *options),                                                                \
      (ctx, source_crs, target_crs, area, options))                                                \
    X(PJ_OPERATION_FACTORY_CONTEXT *, proj_create_operation_factory_context,                       \
      (PJ_CONTEXT * ctx, const char *authority), (ctx, authority))                                 \
    X(void, proj_operation_factory_context_destroy, (PJ_OPERATION_FACTORY_CONTEXT * ctx), (ctx))   \
    X(void, proj_operation_factory_context_set_allow_use_intermediate_crs,                         \
      (PJ_CONTEXT * ctx, PJ_OPERATION_FACTORY_CONTEXT * factory_ctx,                               \
       PROJ_INTERMEDIATE_CRS_USE use),                                                             \
      (ctx, factory_ctx, use))                                                                     \
    X(PJ_OBJ_LIST *, proj_create_operations,                                                       \
      (PJ_CONTEXT * ctx, const PJ *source_crs, const PJ *target_crs,                               \
       const PJ_OPERATION_FACTORY_CONTEXT *operation_context),                                     \
      (ctx, source_crs, target_crs, operation_context))                                            \
    X(PJ_OBJ_LIST *, proj_identify,                                                                \
      (PJ_CONTEXT * ctx, const PJ *obj, const char *auth_name, const char *const *options,         \
       int **confidence),                                                                          \
      (ctx, obj, auth_name, options, confidence))                                                  \
    X(void, proj_int_list_destroy, (int *list), (list))                                            \
    X(int, proj_list_get_count, (const PJ_OBJ_LIST *list), (list))                                 \
    X(PJ *, proj_list_get, (PJ_CONTEXT * ctx, const PJ_OBJ_LIST *list, int index),                 \
      (ctx, list, index))                                                                          \
    X(void, proj_list_destroy, (PJ_OBJ_LIST * list), (list))                                       \
    X(const char *, proj_as_wkt,                                                                   \
      (PJ_CONTEXT * ctx, const PJ *obj, PJ_WKT_TYPE type, const char *const *options),             \
      (ctx, obj, type, options))                                                                   \
    X(const char *, proj_as_projjson, (PJ_CONTEXT * ctx, const PJ *obj, const char *const *opts),  \
      (ctx, obj, opts))                                                                            \
    X(const char *, proj_as_proj_string,                                                           \
      (PJ_CONTEXT * ctx, const PJ *obj, PJ_PROJ_STRING_TYPE type, const char *const *options),     \
      (ctx, obj, type, options))

namespace orvo::proj {
namespace {

// PROJ's functions, once resolved.
struct Functions {
// Only the name is used here; the other three arguments are accepted because each entry of the
// list passes four. The entry for proj_is_crs becomes "decltype(&::proj_is_crs) proj_is_crs =
// nullptr;". The pointer's type thus comes from the declaration in PROJ's header, not from the
// signature written in the list, and the leading :: makes it mean the global function rather than
// the member of the same name. The null default marks a function not yet resolved.
#define ORVO_PROJ_POINTER(ret, name, params, args) decltype(&::name) name = nullptr;
    // No semicolon follows because each expansion ends with its own. The helper macro is undefined
    // right after, so that the list can be expanded again below with another macro for another
    // purpose.
    ORVO_PROJ_FUNCTIONS(ORVO_PROJ_POINTER)
#undef ORVO_PROJ_POINTER
};

// The outcome of one attempt to load PROJ. The pointers and the text travel together, since the
// pointers may be called only when the text is empty.
struct Loaded {
    // After a failed dlopen these are all null. When the library opened but lacks a function, the
    // pointers that were found are set and the missing ones are null, so a single non-null pointer
    // does not show that loading succeeded.
    Functions functions;
    // Holds the first failure only: either the library did not open, or the first function in list
    // order that it lacks.
    std::string problem; // empty when every function was found
};

// Both LoadProj and the forwarding functions come through here, so they see the same object, and
// whichever is called first does the loading. The reference stays valid because the object is a
// static of this function, and it is const because nothing may change once it has been built.
const Loaded &TheLibrary()
{
    // The initialiser of a function-local static runs once, and threads that arrive meanwhile wait
    // for it, so no lock is needed here. A failure is stored just like a success: later calls
    // return the same problem and do not try dlopen again. Only an exception, such as
    // std::bad_alloc while the text is built, leaves the static uninitialised, and then the next
    // call runs the lambda again.
    static const Loaded loaded = [] {
        // Starts with null pointers and an empty problem, which already reads as success. Each way
        // of failing below must therefore set the problem, or callers would go on to use null
        // pointers.
        Loaded result;
        // RTLD_NOW binds the library's own undefined functions at once, so a PROJ whose
        // dependencies do not fit fails here, where it can be reported, and not in the middle of a
        // later call. RTLD_LOCAL keeps its symbols out of the lookup of libraries loaded
        // afterwards; the bridge reaches them through the handle. ORVO_PROJ_SONAME must expand to
        // a string literal, because the messages below join it to the literals beside it.
        void *handle = dlopen(ORVO_PROJ_SONAME, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            // dlerror hands out the pending message and clears it, so it is called once, directly
            // after the failure, and its result is kept. It may return null, which must not reach
            // a std::string, hence the fallback text below.
            const char *why = dlerror();
            // The literals are joined at compile time and wrapped in one std::string, so that +
            // appends text. The parentheses around the conditional are needed because + binds
            // tighter than != and ?:. The text is copied here, as a later call of the dl functions
            // may overwrite what dlerror returned.
            result.problem = std::string("cannot load PROJ (" ORVO_PROJ_SONAME "): ") +
                             (why != nullptr ? why : "unknown error");
            // Leaves before any lookup. With glibc a null handle means RTLD_DEFAULT, so dlsym
            // would search the whole program and could find functions of these names that do not
            // belong to the library meant here.
            return result;
        }
// #name turns the entry's name into the string to look up, which works because PROJ's functions
// have C linkage and so unmangled names. Looking up through the handle finds PROJ's function and
// not the bridge's own of the same name. dlsym returns void *, hence the cast to the exact
// function type. The test for an empty problem keeps the first miss: if both proj_clone and
// proj_identify were absent, the message would name proj_clone, which comes earlier in the list.
#define ORVO_PROJ_RESOLVE(ret, name, params, args)                                                 \
    result.functions.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));             \
    if (result.functions.name == nullptr && result.problem.empty())                                \
        result.problem = "PROJ (" ORVO_PROJ_SONAME ") lacks " #name;
        // Looks up the whole list even after a miss. An entry added to the list gets its pointer,
        // its lookup and its forwarding function together, but it also becomes required: a PROJ
        // without it makes LoadProj fail altogether, even for callers that never use that
        // function.
        ORVO_PROJ_FUNCTIONS(ORVO_PROJ_RESOLVE)
#undef ORVO_PROJ_RESOLVE
        // The library stays loaded for the process: PROJ keeps state of its
        // own (its database connections) that outlives any one caller.
        return result;
    }();
    return loaded;
}

// Returns the pointers without looking at the problem, so it cannot report a failure. Calling it
// first would trigger the loading, but the caller would not learn how that ended; that is why
// LoadProj has to come before.
const Functions &Api() { return TheLibrary().functions; }

} // namespace

// Cheap to call again: after the first call it only reads the stored outcome. The problem may be
// null when the caller wants just the answer.
bool LoadProj(std::string *problem)
{
    const Loaded &loaded = TheLibrary();
    // Written only on failure, replacing what the string held. On success it is left untouched, so
    // callers must go by the return value and not by whether the string is empty. The caller gets
    // a copy of its own.
    if (!loaded.problem.empty() && problem != nullptr)
        *problem = loaded.problem;
    // All or nothing: one missing function gives false, even though the pointers of the others
    // were resolved.
    return loaded.problem.empty();
}

} // namespace orvo::proj

// Each stand-in is called only after LoadProj succeeded.
#define ORVO_PROJ_FORWARD(ret, name, params, args)                                                 \
    extern "C" ret name params { return orvo::proj::Api().name args; }

ORVO_PROJ_FUNCTIONS(ORVO_PROJ_FORWARD)
