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

void MakeLonLatOperation(ORVOProjCRS &crs)
{
    crs.lonlat_tried = true;
    PJ_CONTEXT *ctx = crs.ctx();
    PjPtr geodetic(proj_crs_get_geodetic_crs(ctx, crs.crs.get()));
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
    PjPtr from(proj_normalize_for_visualization(ctx, crs.crs.get()));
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

std::string ExactProj4(ORVO *gt)
{
    const std::unique_ptr<char, decltype(&std::free)> text(ORVOGetExactProj4Defn(gt), &std::free);
    const std::string_view view = text ? text.get() : "";
    return std::string(view.substr(0, view.find_last_not_of(' ') + 1));
}

int NamedEpsgCode(const ORVODefn &defn)
{
    if (defn.ModelType == ModelTypeGeocentric)
        return 0;
    const int code = defn.ModelType == ModelTypeGeographic ? defn.GCSCode : defn.PCSCode;
    return code > 0 && code != KvUserDefined ? code : 0;
}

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
        if (PjPtr pj = CreateCrs(ctx, source, why))
            return NewCrs(std::move(context), std::move(pj), std::move(source));
        problems = "PROJ does not know " + source + " (" + why + ")";
    }
    if (!proj4.empty()) {
        std::string why = "it has no +proj";
        // Without +proj PROJ would search its database for the text as a
        // name, slowly and in vain.
        if (proj4.find("+proj=") != std::string::npos) {
            if (PjPtr pj = CreateCrs(ctx, proj4 + " +type=crs", why))
                return NewCrs(std::move(context), std::move(pj), proj4);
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

bool ToLonLat(const ORVOProjCRS &crs, double *x, double *y)
{
    auto &mutable_crs = const_cast<ORVOProjCRS &>(crs);
    if (!crs.lonlat_tried)
        MakeLonLatOperation(mutable_crs);
    if (!crs.to_lonlat) {
        SetError(crs.lonlat_problem);
        return false;
    }
    const PJ_COORD out = proj_trans(crs.to_lonlat.get(), PJ_FWD, proj_coord(*x, *y, 0.0, 0.0));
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
    try {
        ORVODefn defn;
        ORVOGetDefn(gt, &defn);
        return CrsOfDefinition(defn, ExactProj4(gt));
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
    return Copy(proj_as_wkt(crs->ctx(), crs->crs.get(), PJ_WKT2_2019, nullptr), "WKT2");
}

extern "C" ORVO_PROJ_API char *ORVOProjCRSAsPROJJSON(const ORVOProjCRS *crs)
{
    if (crs == nullptr)
        return Copy(nullptr, "PROJJSON");
    const char *const options[] = {"MULTILINE=NO", nullptr};
    return Copy(proj_as_projjson(crs->ctx(), crs->crs.get(), options), "PROJJSON");
}

extern "C" ORVO_PROJ_API char *ORVOProjCRSAsProjString(const ORVOProjCRS *crs)
{
    if (crs == nullptr)
        return Copy(nullptr, "a PROJ string");
    return Copy(proj_as_proj_string(crs->ctx(), crs->crs.get(), PJ_PROJ_5, nullptr),
                "a PROJ string");
}

extern "C" ORVO_PROJ_API int ORVOProjCRSToLonLat(const ORVOProjCRS *crs, double *x, double *y)
{
    if (crs == nullptr || x == nullptr || y == nullptr) {
        SetError("no coordinate system or point");
        return 0;
    }
    try {
        return ToLonLat(*crs, x, y) ? 1 : 0;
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
    uint32_t width = 0, height = 0;
    if (tif != nullptr) {
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    }
    const double w = width, h = height;
    const double places[5][2] = {{0.0, 0.0}, {0.0, h}, {w, 0.0}, {w, h}, {w / 2.0, h / 2.0}};
    for (int i = 0; i < 5; ++i)
        corners[i] = ORVOProjCorner{places[i][0], places[i][1], 0.0, 0.0, 0, 0.0, 0.0};
    for (int i = 0; i < 5; ++i) {
        double x = corners[i].pixel, y = corners[i].line;
        if (gt == nullptr || !ORVOImageToPCS(gt, &x, &y)) {
            SetError("the file has neither a tie point with a pixel scale nor a "
                     "transformation matrix");
            return 0;
        }
        corners[i].x = x;
        corners[i].y = y;
    }
    if (crs == nullptr)
        return 1;
    std::string first_problem;
    for (int i = 0; i < 5; ++i) {
        ORVOProjCorner &corner = corners[i];
        double lon = corner.x, lat = corner.y;
        corner.has_lonlat = ORVOProjCRSToLonLat(crs, &lon, &lat);
        if (corner.has_lonlat) {
            corner.lon = lon;
            corner.lat = lat;
        } else if (first_problem.empty()) {
            first_problem = LastError();
        }
    }
    SetError(first_problem);
    return 1;
}
