// The coordinate system of a handle's keys as PROJ reads it, any system
// text PROJ reads, their texts, and longitude/latitude of model
// coordinates.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include <proj_experimental.h>

#include "proj/bridge_context.h"
#include "proj/bridge_internal.h"

namespace orvo::proj {
namespace {

// A coordinate reference system from PROJ's reading of text, or null.
PjPtr CreateCrs(PJ_CONTEXT *ctx, const std::string &text, std::string &problem)
{
    PjPtr pj(proj_create(ctx, text.c_str()));
    if (!pj) {
        problem = ProjProblem(ctx);
    } else if (!proj_is_crs(pj.get())) {
        problem = "not a coordinate reference system";
        pj.reset();
    }
    return pj;
}

} // namespace

// The operation from a system to its own geographic system: the inverse
// of its map projection and a change of units, no datum shift.  PROJ is
// kept from searching its database for transformations (several
// milliseconds a system), which such an operation never needs; should
// that find nothing, the full search is the fallback.
PjPtr OperationWithinDatum(PJ_CONTEXT *ctx, const PJ *from, const PJ *to)
{
    PjPtr op;
    PJ_OPERATION_FACTORY_CONTEXT *factory = proj_create_operation_factory_context(ctx, "none");
    if (factory != nullptr) {
        proj_operation_factory_context_set_allow_use_intermediate_crs(
            ctx, factory, PROJ_INTERMEDIATE_CRS_USE_NEVER);
        PjListPtr found(proj_create_operations(ctx, from, to, factory));
        if (found && proj_list_get_count(found.get()) > 0)
            op.reset(proj_list_get(ctx, found.get(), 0));
        proj_operation_factory_context_destroy(factory);
    }
    if (!op)
        op.reset(proj_create_crs_to_crs_from_pj(ctx, from, to, nullptr, nullptr));
    return op;
}

namespace {

// The geographic system, in degrees, on the datum of a geocentric one.
PjPtr GeographicOfGeocentric(PJ_CONTEXT *ctx, const PJ *geocentric)
{
    PjPtr datum(proj_crs_get_datum_forced(ctx, geocentric));
    PjPtr cs(
        proj_create_ellipsoidal_2D_cs(ctx, PJ_ELLPS2D_LONGITUDE_LATITUDE, "degree", M_PI / 180.0));
    if (!datum || !cs)
        return nullptr;
    const char *name = proj_get_name(geocentric);
    return PjPtr(proj_create_geographic_crs_from_datum(ctx, name != nullptr ? name : "unknown",
                                                       datum.get(), cs.get()));
}

void MakeLonLatOperation(ORVOProjCRS &crs)
{
    crs.lonlat_tried = true;
    PJ_CONTEXT *ctx = crs.ProjContext();
    // A compound system's heights play no part: its horizontal part gives
    // longitude and latitude.
    const PJ *horizontal = crs.horizontal ? crs.horizontal.get() : crs.crs.get();
    if (proj_get_type(horizontal) == PJ_TYPE_GEOCENTRIC_CRS) {
        PjPtr geographic = GeographicOfGeocentric(ctx, horizontal);
        PjPtr op;
        if (geographic)
            op = OperationWithinDatum(ctx, horizontal, geographic.get());
        if (!op) {
            crs.lonlat_problem = "PROJ has no conversion from the geocentric system to longitude "
                                 "and latitude";
            return;
        }
        const char *name = proj_get_name(geographic.get());
        crs.lonlat_name = name != nullptr ? name : "";
        crs.to_lonlat = std::move(op);
        return;
    }
    PjPtr geodetic(proj_crs_get_geodetic_crs(ctx, horizontal));
    if (!geodetic) {
        crs.lonlat_problem = "the coordinate system has no geographic system";
        return;
    }
    const char *name = proj_get_name(geodetic.get());
    crs.lonlat_name = name != nullptr ? name : "";
    // Longitudes and latitudes in degrees, whatever angular unit the
    // system has (from the system's own prime meridian).
    PjPtr in_degrees(proj_crs_alter_cs_angular_unit(ctx, geodetic.get(), "degree", M_PI / 180.0,
                                                    "EPSG", "9122"));
    // Model coordinates are easting (or longitude) first, whatever axis
    // order the EPSG definition gives; so are the results.
    PjPtr from(proj_normalize_for_visualization(ctx, horizontal));
    PjPtr to(proj_normalize_for_visualization(ctx, in_degrees ? in_degrees.get() : geodetic.get()));
    PjPtr op;
    if (from && to)
        op = OperationWithinDatum(ctx, from.get(), to.get());
    if (!op) {
        crs.lonlat_problem = "PROJ has no conversion to " + crs.lonlat_name;
        crs.lonlat_name.clear();
        return;
    }
    crs.to_lonlat = std::move(op);
}

ORVOProjCRS *NewCrs(std::shared_ptr<Context> context, PjPtr pj, std::string source)
{
    auto *crs = new ORVOProjCRS;
    crs->context = std::move(context);
    crs->crs = std::move(pj);
    crs->source = std::move(source);
    const char *name = proj_get_name(crs->crs.get());
    crs->name = name != nullptr ? name : "";
    return crs;
}

char *Copy(const char *text, const char *format)
{
    if (text == nullptr) {
        SetError(std::string("PROJ cannot write this coordinate system as ") + format);
        return nullptr;
    }
    char *copy = strdup(text);
    if (copy == nullptr)
        SetError("out of memory");
    return copy;
}

} // namespace

std::string ProjStringOf(const ORVOProjCRS &crs)
{
    const PJ *horizontal = crs.horizontal ? crs.horizontal.get() : crs.crs.get();
    const char *text = proj_as_proj_string(crs.ProjContext(), horizontal, PJ_PROJ_4, nullptr);
    std::string result;
    // The PROJ.4 form of the tools' line: no +no_defs, no +type=crs.
    for (std::string_view rest = text != nullptr ? text : ""; !rest.empty();) {
        const size_t blank = rest.find(' ');
        const std::string_view token = rest.substr(0, blank);
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
        if (token.empty() || token == "+no_defs" || token == "+type=crs")
            continue;
        if (!result.empty())
            result += ' ';
        result += token;
    }
    return result;
}

namespace {

// A string the library made, without its trailing blank, freed.
std::string TakeProj4(char *made)
{
    const std::unique_ptr<char, decltype(&std::free)> text(made, &std::free);
    const std::string_view view = text ? text.get() : "";
    return std::string(view.substr(0, view.find_last_not_of(' ') + 1));
}

} // namespace

std::string ExactProj4(ORVO *gt) { return TakeProj4(ORVOGetExactProj4Defn(gt)); }

std::string DefinitionAndExactProj4(ORVO *gt, ORVODefn *defn)
{
    return TakeProj4(ORVOGetDefnAndExactProj4(gt, defn));
}

int NamedEpsgCode(const ORVODefn &defn)
{
    // A geocentric model names its system by the geographic type key.
    const int code = defn.ModelType == ModelTypeGeographic || defn.ModelType == ModelTypeGeocentric
                         ? defn.GCSCode
                         : defn.PCSCode;
    return code > 0 && code != KvUserDefined ? code : 0;
}

namespace {

// The factor of a system's first axis unit (to metres or radians); 0
// when PROJ gives none.
double AxisUnitFactor(PJ_CONTEXT *ctx, const PJ *crs)
{
    PjPtr cs(proj_crs_get_coordinate_system(ctx, crs));
    double factor = 0.0;
    if (!cs || !proj_cs_get_axis_info(ctx, cs.get(), 0, nullptr, nullptr, nullptr, &factor, nullptr,
                                      nullptr, nullptr))
        return 0.0;
    return factor;
}

bool SameFactor(double a, double b) { return std::fabs(a - b) <= 1e-12 * std::fabs(b); }

// The unit's EPSG code as text, or null for a unit without one.
std::string UnitCodeText(int code)
{
    return code > 0 && code != KvUserDefined ? std::to_string(code) : std::string();
}

std::string UnitName(int code, bool angular)
{
    char *name = nullptr;
    if (code > 0 && code != KvUserDefined) {
        if (angular)
            ORVOGetUOMAngleInfo(code, &name, nullptr);
        else
            ORVOGetUOMLengthInfo(code, &name, nullptr);
    }
    std::string result = name != nullptr && *name != '\0' ? name : "unknown";
    ORVOFreeMemory(name);
    return result;
}

PjPtr WithAngularUnit(PJ_CONTEXT *ctx, const PJ *crs, const ORVODefn &defn)
{
    const std::string code = UnitCodeText(defn.AngularUnitCode);
    return PjPtr(proj_crs_alter_cs_angular_unit(
        ctx, crs, UnitName(defn.AngularUnitCode, true).c_str(),
        defn.AngularUnitToDegrees * M_PI / 180.0, code.empty() ? nullptr : "EPSG",
        code.empty() ? nullptr : code.c_str()));
}

// The system with the units the keys give where they differ from its own
// (a code's, or PROJ's degrees for a longitude/latitude string): model
// coordinates are in the keys' units.  Null when nothing differs.
PjPtr WithUnitsOfKeys(PJ_CONTEXT *ctx, const PJ *crs, const ORVODefn &defn)
{
    const PJ_TYPE type = proj_get_type(crs);
    const double radians = defn.AngularUnitToDegrees * M_PI / 180.0;
    if (type == PJ_TYPE_GEOGRAPHIC_2D_CRS || type == PJ_TYPE_GEOGRAPHIC_3D_CRS) {
        const double factor = AxisUnitFactor(ctx, crs);
        if (radians > 0.0 && factor > 0.0 && !SameFactor(factor, radians))
            return WithAngularUnit(ctx, crs, defn);
        return nullptr;
    }
    if (type != PJ_TYPE_PROJECTED_CRS && type != PJ_TYPE_GEOCENTRIC_CRS)
        return nullptr;
    PjPtr altered;
    const double factor = AxisUnitFactor(ctx, crs);
    if (defn.LinearUnitToMeters > 0.0 && factor > 0.0 &&
        !SameFactor(factor, defn.LinearUnitToMeters)) {
        const std::string code = UnitCodeText(defn.LinearUnitCode);
        altered.reset(proj_crs_alter_cs_linear_unit(
            ctx, crs, UnitName(defn.LinearUnitCode, false).c_str(), defn.LinearUnitToMeters,
            code.empty() ? nullptr : "EPSG", code.empty() ? nullptr : code.c_str()));
        if (!altered)
            return nullptr;
    }
    if (type == PJ_TYPE_PROJECTED_CRS) {
        // The geographic base's angular unit, which the projection's
        // parameters do not depend on, shows in the WKT.
        const PJ *projected = altered ? altered.get() : crs;
        PjPtr base(proj_crs_get_geodetic_crs(ctx, projected));
        const double base_factor = base ? AxisUnitFactor(ctx, base.get()) : 0.0;
        if (radians > 0.0 && base_factor > 0.0 && !SameFactor(base_factor, radians)) {
            PjPtr base_in_keys_unit = WithAngularUnit(ctx, base.get(), defn);
            PjPtr rebased;
            if (base_in_keys_unit)
                rebased.reset(proj_crs_alter_geodetic_crs(ctx, projected, base_in_keys_unit.get()));
            if (rebased)
                altered = std::move(rebased);
        }
    }
    return altered;
}

// PROJ's system of text, with the keys' units; source tells what it was
// read from.
ORVOProjCRS *CrsWithUnitsOfKeys(std::shared_ptr<Context> context, PjPtr pj, std::string source,
                                const ORVODefn &defn)
{
    if (PjPtr altered = WithUnitsOfKeys(context->ctx, pj.get(), defn)) {
        pj = std::move(altered);
        source += " with the units of the keys";
    }
    return NewCrs(std::move(context), std::move(pj), std::move(source));
}

// True when PROJ's system of a code is of the kind the model type says
// (a geocentric model's code names a geocentric system).
bool FitsModel(const PJ *pj, const ORVODefn &defn)
{
    const bool geocentric = proj_get_type(pj) == PJ_TYPE_GEOCENTRIC_CRS;
    return geocentric == (defn.ModelType == ModelTypeGeocentric);
}

} // namespace

ORVOProjCRS *CrsOfDefinition(const ORVODefn &defn, const std::string &proj4)
{
    std::shared_ptr<Context> context = ThreadContext();
    if (!context)
        return nullptr;
    PJ_CONTEXT *ctx = context->ctx;
    std::string problems;
    if (const int code = NamedEpsgCode(defn); code != 0) {
        std::string why;
        std::string source = "EPSG:" + std::to_string(code);
        PjPtr pj = CreateCrs(ctx, source, why);
        if (pj && FitsModel(pj.get(), defn)) {
            ORVOProjCRS *crs = CrsWithUnitsOfKeys(context, std::move(pj), std::move(source), defn);
            // The keys' string lacks what only the code's system gives
            // (the ellipsoid of a geocentric code the tables do not hold).
            crs->proj4 = defn.ModelType == ModelTypeGeocentric ? ProjStringOf(*crs) : proj4;
            return crs;
        }
        if (!pj)
            problems = "PROJ does not know " + source + " (" + why + ")";
    }
    if (!proj4.empty()) {
        std::string why = "it has no +proj";
        // Without +proj PROJ would search its database for the text as a
        // name, slowly and in vain.
        if (proj4.find("+proj=") != std::string::npos) {
            if (PjPtr pj = CreateCrs(ctx, proj4 + " +type=crs", why)) {
                ORVOProjCRS *crs = CrsWithUnitsOfKeys(context, std::move(pj), proj4, defn);
                crs->proj4 = proj4;
                return crs;
            }
        }
        problems += problems.empty() ? "" : ", nor ";
        problems += "PROJ cannot read the PROJ.4 string '" + proj4 + "' (" + why + ")";
    }
    SetError(problems.empty() ? "the definition names no EPSG code and gives no PROJ.4 string"
                              : problems);
    return nullptr;
}

ORVOProjCRS *CrsOfText(const char *text)
{
    if (text == nullptr || *text == '\0') {
        SetError("no coordinate system given");
        return nullptr;
    }
    std::shared_ptr<Context> context = ThreadContext();
    if (!context)
        return nullptr;
    std::string definition = text;
    // A PROJ string is read as a system, as its own +type=crs would ask.
    const size_t start = definition.find_first_not_of(" \t\r\n");
    if (start != std::string::npos && definition.compare(start, 6, "+proj=") == 0 &&
        definition.find("+type=crs") == std::string::npos) {
        definition += " +type=crs";
    }
    std::string why;
    PjPtr pj = CreateCrs(context->ctx, definition, why);
    if (!pj) {
        SetError("PROJ cannot read the coordinate system (" + why + ")");
        return nullptr;
    }
    return NewCrs(std::move(context), std::move(pj), text);
}

bool ToLonLat(const ORVOProjCRS &crs, double *x, double *y, double z)
{
    auto &mutable_crs = const_cast<ORVOProjCRS &>(crs);
    if (!crs.lonlat_tried)
        MakeLonLatOperation(mutable_crs);
    if (!crs.to_lonlat) {
        SetError(crs.lonlat_problem);
        return false;
    }
    const PJ_COORD out = proj_trans(crs.to_lonlat.get(), PJ_FWD, proj_coord(*x, *y, z, 0.0));
    if (!std::isfinite(out.xy.x) || !std::isfinite(out.xy.y) || std::fabs(out.xy.x) == HUGE_VAL ||
        std::fabs(out.xy.y) == HUGE_VAL) {
        SetError("outside the domain of the projection");
        return false;
    }
    *x = out.xy.x;
    *y = out.xy.y;
    return true;
}

} // namespace orvo::proj

using namespace orvo::proj;

extern "C" ORVO_PROJ_API ORVOProjCRS *ORVOProjCRSFromKeys(ORVO *gt)
{
    if (gt == nullptr) {
        SetError("no key handle");
        return nullptr;
    }
    const TableBatch batch;
    try {
        ORVODefn defn;
        const std::string proj4 = DefinitionAndExactProj4(gt, &defn);
        return CrsOfKeys(gt, defn, proj4);
    } catch (const std::bad_alloc &) {
        SetError("out of memory");
        return nullptr;
    }
}

extern "C" ORVO_PROJ_API ORVOProjCRS *ORVOProjCRSFromDefn(const ORVODefn *defn, const char *proj4)
{
    if (defn == nullptr) {
        SetError("no definition");
        return nullptr;
    }
    try {
        return CrsOfDefinition(*defn, proj4 != nullptr ? proj4 : "");
    } catch (const std::bad_alloc &) {
        SetError("out of memory");
        return nullptr;
    }
}

extern "C" ORVO_PROJ_API ORVOProjCRS *ORVOProjCRSFromText(const char *text)
{
    try {
        return CrsOfText(text);
    } catch (const std::bad_alloc &) {
        SetError("out of memory");
        return nullptr;
    }
}

extern "C" ORVO_PROJ_API void ORVOProjCRSFree(ORVOProjCRS *crs) { delete crs; }

extern "C" ORVO_PROJ_API const char *ORVOProjCRSSource(const ORVOProjCRS *crs)
{
    return crs != nullptr ? crs->source.c_str() : "";
}

extern "C" ORVO_PROJ_API const char *ORVOProjCRSName(const ORVOProjCRS *crs)
{
    return crs != nullptr ? crs->name.c_str() : "";
}

extern "C" ORVO_PROJ_API char *ORVOProjCRSAsWKT(const ORVOProjCRS *crs)
{
    if (crs == nullptr)
        return Copy(nullptr, "WKT2");
    return Copy(proj_as_wkt(crs->ProjContext(), crs->crs.get(), PJ_WKT2_2019, nullptr), "WKT2");
}

extern "C" ORVO_PROJ_API char *ORVOProjCRSAsPROJJSON(const ORVOProjCRS *crs)
{
    if (crs == nullptr)
        return Copy(nullptr, "PROJJSON");
    const char *const options[] = {"MULTILINE=NO", nullptr};
    return Copy(proj_as_projjson(crs->ProjContext(), crs->crs.get(), options), "PROJJSON");
}

extern "C" ORVO_PROJ_API char *ORVOProjCRSAsProjString(const ORVOProjCRS *crs)
{
    if (crs == nullptr)
        return Copy(nullptr, "a PROJ string");
    return Copy(proj_as_proj_string(crs->ProjContext(), crs->crs.get(), PJ_PROJ_5, nullptr),
                "a PROJ string");
}

extern "C" ORVO_PROJ_API int ORVOProjCRSToLonLat(const ORVOProjCRS *crs, double *x, double *y)
{
    return ORVOProjCRSToLonLatZ(crs, x, y, 0.0);
}

extern "C" ORVO_PROJ_API int ORVOProjCRSToLonLatZ(const ORVOProjCRS *crs, double *x, double *y,
                                                  double z)
{
    if (crs == nullptr || x == nullptr || y == nullptr) {
        SetError("no coordinate system or point");
        return 0;
    }
    try {
        return ToLonLat(*crs, x, y, z) ? 1 : 0;
    } catch (const std::bad_alloc &) {
        SetError("out of memory");
        return 0;
    }
}

extern "C" ORVO_PROJ_API const char *ORVOProjCRSLonLatSystem(const ORVOProjCRS *crs)
{
    if (crs == nullptr)
        return "";
    try {
        if (!crs->lonlat_tried)
            MakeLonLatOperation(const_cast<ORVOProjCRS &>(*crs));
    } catch (const std::bad_alloc &) {
        return "";
    }
    return crs->to_lonlat ? crs->lonlat_name.c_str() : "";
}

extern "C" ORVO_PROJ_API int ORVOProjImageCorners(ORVO *gt, TIFF *tif, const ORVOProjCRS *crs,
                                                  ORVOProjCorner corners[5])
{
    if (!ModelCorners(gt, tif, corners)) {
        SetError("the file has neither a tie point with a pixel scale nor a "
                 "transformation matrix");
        return 0;
    }
    if (crs == nullptr)
        return 1;
    // Geocentric X and Y lie at the tie point's Z (0 without one).
    double z = 0.0;
    const PJ *horizontal = crs->horizontal ? crs->horizontal.get() : crs->crs.get();
    if (proj_get_type(horizontal) == PJ_TYPE_GEOCENTRIC_CRS)
        TiePointZ(gt, &z);
    ConvertCorners(
        corners, [&](double *lon, double *lat) { return ORVOProjCRSToLonLatZ(crs, lon, lat, z); });
    return 1;
}
