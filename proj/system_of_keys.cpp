// The whole coordinate system of a handle's keys: the system kept in a
// citation when the keys define none of their own, else the system of
// the definition, with the keys' vertical system added as a compound.
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include <proj_experimental.h>

#include "proj/bridge_context.h"
#include "proj/bridge_internal.h"

namespace orvo::proj {
namespace {

// The vertical system of the keys added to crs as a compound system, in
// the keys' vertical unit.  A code PROJ does not know leaves crs as it is
// and says why in vertical_problem.
void AddVertical(ORVO *gt, ORVOProjCRS &crs)
{
    // The system, name and source in crs change only once the compound exists, so an early return
    // leaves the horizontal system usable; at most vertical_problem is filled in.
    const int code = ShortKey(gt, VerticalCSTypeGeoKey);
    if (Undefined(code))
        return;
    PJ_CONTEXT *ctx = crs.ProjContext();
    if (proj_get_type(crs.crs.get()) == PJ_TYPE_COMPOUND_CRS)
        return; // a citation's compound system has its own
    const std::string label = "EPSG:" + std::to_string(code);
    PjPtr vertical(proj_create(ctx, label.c_str()));
    // An EPSG number can name another kind of object: 4326 is created without error but is a
    // geographic system, so the type is checked too.
    if (!vertical || proj_get_type(vertical.get()) != PJ_TYPE_VERTICAL_CRS) {
        crs.vertical_problem = "PROJ knows no vertical system " + label;
        return;
    }
    const int unit = ShortKey(gt, VerticalUnitsGeoKey);
    double to_meters = 0.0;
    char *unit_name = nullptr;
    // The tests run left to right, so an undefined unit skips the lookup and the vertical system
    // keeps the unit of its EPSG definition.
    if (!Undefined(unit) && ORVOGetUOMLengthInfo(unit, &unit_name, &to_meters) && to_meters > 0.0) {
        PjPtr cs(proj_crs_get_coordinate_system(ctx, vertical.get()));
        double factor = 0.0;
        // The factor is metres per unit of the only axis, and the tolerance is relative. Metre
        // against foot (1 against 0.3048) alters the system; a mere rounding difference leaves it,
        // and its EPSG identity, alone.
        if (cs &&
            proj_cs_get_axis_info(ctx, cs.get(), 0, nullptr, nullptr, nullptr, &factor, nullptr,
                                  nullptr, nullptr) &&
            std::fabs(factor - to_meters) > 1e-12 * to_meters) {
            const std::string unit_code = std::to_string(unit);
            PjPtr altered(proj_crs_alter_cs_linear_unit(
                ctx, vertical.get(), unit_name != nullptr ? unit_name : "unknown", to_meters,
                "EPSG", unit_code.c_str()));
            if (altered)
                vertical = std::move(altered);
        }
    }
    ORVOFreeMemory(unit_name);
    // The name belongs to the vertical object, so it is fetched after any replacement above and
    // copied into a string while that object lives.
    const char *vertical_name = proj_get_name(vertical.get());
    const std::string name =
        crs.name + " + " + (vertical_name != nullptr ? vertical_name : label.c_str());
    PjPtr compound(proj_create_compound_crs(ctx, name.c_str(), crs.crs.get(), vertical.get()));
    if (!compound) {
        crs.vertical_problem =
            "PROJ cannot join " + label + " to the horizontal system (" + ProjProblem(ctx) + ")";
        return;
    }
    // The horizontal system must move out before the compound takes its place. A null horizontal
    // thus means that crs.crs was never joined here, which ORVOProjCRSGeocentric relies on.
    crs.horizontal = std::move(crs.crs);
    crs.crs = std::move(compound);
    crs.name = name;
    crs.source += " + " + label;
}

} // namespace

// Returns a system the caller must free, or null on failure. A citation's system wins over defn
// and proj4, and one PROJ cannot read is an error, not a reason to fall back on the definition.
ORVOProjCRS *CrsOfKeys(ORVO *gt, const ORVODefn &defn, const std::string &proj4)
{
    int key = 0;
    ORVOProjCRS *crs = nullptr;
    if (const std::string text = CitationCrsText(gt, &key); !text.empty()) {
        crs = CrsOfText(text.c_str());
        if (crs == nullptr) {
            // The message is complete, LastError included, before SetError replaces the stored
            // one.
            SetError(std::string("PROJ cannot read the coordinate system kept in ") +
                     ORVOKeyName(key) + " (" + LastError() + ")");
            return nullptr;
        }
        crs->citation_key = ORVOKeyName(key);
        crs->source = crs->citation_key;
        // The string comes from the citation's system, as the proj4 argument describes the keys'
        // definition instead.
        crs->proj4 = ProjStringOf(*crs);
    } else {
        crs = CrsOfDefinition(defn, proj4);
        if (crs == nullptr)
            return nullptr;
    }
    // AddVertical builds strings and may throw while crs is a bare pointer, so it is freed here
    // before the exception goes on to the caller.
    try {
        AddVertical(gt, *crs);
    } catch (...) {
        ORVOProjCRSFree(crs);
        throw;
    }
    return crs;
}

} // namespace orvo::proj

using namespace orvo::proj;

extern "C" ORVO_PROJ_API ORVOProjCRS *ORVOProjCRSOfKeys(ORVO *gt, const ORVODefn *defn,
                                                        const char *proj4)
{
    if (gt == nullptr) {
        SetError("no key handle");
        return nullptr;
    }
    try {
        ORVODefn made;
        // With neither argument given, one call yields both definition and string; otherwise only
        // the missing one is worked out below.
        if (defn == nullptr && proj4 == nullptr) {
            const std::string exact = DefinitionAndExactProj4(gt, &made);
            return CrsOfKeys(gt, made, exact);
        }
        if (defn == nullptr) {
            ORVOGetDefn(gt, &made);
            defn = &made;
        }
        return CrsOfKeys(gt, *defn, proj4 != nullptr ? std::string(proj4) : ExactProj4(gt));
    } catch (const std::bad_alloc &) {
        SetError("out of memory");
        return nullptr;
    }
}

// Only the key number is wanted, so the text is dropped. A null handle and exhausted memory both
// give 0, with no error set here.
extern "C" ORVO_PROJ_API int ORVOProjCitationCRSKey(ORVO *gt)
{
    if (gt == nullptr)
        return 0;
    try {
        int key = 0;
        CitationCrsText(gt, &key);
        return key;
    } catch (const std::bad_alloc &) {
        return 0;
    }
}

extern "C" ORVO_PROJ_API int ORVOProjTiePointZ(ORVO *gt, double *z)
{
    double value = 0.0;
    const bool found = TiePointZ(gt, &value);
    // z is written even when nothing is found, and may be null when only the answer matters.
    if (z != nullptr)
        *z = value;
    return found ? 1 : 0;
}

extern "C" ORVO_PROJ_API const char *ORVOProjCRSProj4(const ORVOProjCRS *crs)
{
    // The pointer is into crs and dies with it; a null crs gives an empty string, never null.
    return crs != nullptr ? crs->proj4.c_str() : "";
}

extern "C" ORVO_PROJ_API const char *ORVOProjCRSCitationKey(const ORVOProjCRS *crs)
{
    return crs != nullptr ? crs->citation_key.c_str() : "";
}

extern "C" ORVO_PROJ_API const char *ORVOProjCRSVerticalProblem(const ORVOProjCRS *crs)
{
    return crs != nullptr ? crs->vertical_problem.c_str() : "";
}

extern "C" ORVO_PROJ_API int ORVOProjCRSGeocentric(const ORVOProjCRS *crs)
{
    if (crs == nullptr)
        return 0;
    // A joined system has the compound type, which would hide a geocentric part, so the part kept
    // by AddVertical is asked first.
    const PJ *horizontal = crs->horizontal ? crs->horizontal.get() : crs->crs.get();
    return proj_get_type(horizontal) == PJ_TYPE_GEOCENTRIC_CRS ? 1 : 0;
}
