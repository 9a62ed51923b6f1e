#include "crs_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>
#include <proj_experimental.h>

#include "definition_memo.h"
#include "directory_walk.h"
#include "epsg_code.h"
#include "tool_support.h"

namespace orvo::tools {
namespace {

// The tools' one PROJ context and what was read through it.  Members are
// destroyed in reverse order: the objects before their context.
struct ProjState {
    std::unique_ptr<PJ_CONTEXT, decltype(&proj_context_destroy)> context{proj_context_create(),
                                                                         proj_context_destroy};
    std::map<std::string, ProjCrs> systems;

    ProjState()
    {
        // PROJ's own messages would repeat what the tools report.
        if (context)
            proj_log_level(context.get(), PJ_LOG_NONE);
    }
};

ProjState &State()
{
    static ProjState state;
    return state;
}

// The last error PROJ recorded for ctx, as text.
std::string ProjProblem(PJ_CONTEXT *ctx)
{
    const int errnum = proj_context_errno(ctx);
    const char *text = errnum != 0 ? proj_context_errno_string(ctx, errnum) : nullptr;
    return text != nullptr ? text : "not understood";
}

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
        PJ_OBJ_LIST *found = proj_create_operations(ctx, from, to, factory);
        if (found != nullptr && proj_list_get_count(found) > 0) {
            op.reset(proj_list_get(ctx, found, 0));
        }
        proj_list_destroy(found);
        proj_operation_factory_context_destroy(factory);
    }
    if (!op)
        op.reset(proj_create_crs_to_crs_from_pj(ctx, from, to, nullptr, nullptr));
    return op;
}

void MakeLonLatOperation(const ProjCrs &crs)
{
    crs.lonlat_tried = true;
    PJ_CONTEXT *ctx = State().context.get();
    if (!crs.crs) {
        crs.lonlat_problem = crs.problem;
        return;
    }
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
        return;
    }
    crs.to_lonlat = std::move(op);
}

} // namespace

namespace {

// The string the library made, without its trailing blank, freed.
std::string TakeProj4(char *text)
{
    std::string result = text != nullptr ? text : "";
    std::free(text);
    while (!result.empty() && result.back() == ' ')
        result.pop_back();
    return result;
}

} // namespace

std::string Proj4String(ORVO *gt) { return TakeProj4(ORVOGetExactProj4Defn(gt)); }

std::string DefinitionAndProj4(ORVO *gt, ORVODefn *defn)
{
    return TakeProj4(ORVOGetDefnAndExactProj4(gt, defn));
}

int NamedEpsgCode(const ORVODefn &defn)
{
    if (defn.ModelType == ModelTypeGeocentric)
        return 0;
    const int code = defn.ModelType == ModelTypeGeographic ? defn.GCSCode : defn.PCSCode;
    return code > 0 && code != KvUserDefined ? code : 0;
}

const ProjCrs &CrsOfDefinition(const ORVODefn &defn, const std::string &proj4)
{
    ProjState &state = State();
    const int code = NamedEpsgCode(defn);
    auto [it, added] = state.systems.try_emplace(std::to_string(code) + "|" + proj4);
    ProjCrs &crs = it->second;
    if (!added)
        return crs;

    PJ_CONTEXT *ctx = state.context.get();
    if (ctx == nullptr) {
        crs.problem = "PROJ cannot start";
        return crs;
    }
    std::string problems;
    if (code != 0) {
        std::string why;
        crs.source = CodeLabel(code);
        crs.crs = CreateCrs(ctx, crs.source, why);
        if (!crs.crs)
            problems = "PROJ does not know " + crs.source + " (" + why + ")";
    }
    if (!crs.crs && !proj4.empty()) {
        std::string why = "it has no +proj";
        crs.source = proj4;
        // Without +proj PROJ would search its database for the text as a
        // name, slowly and in vain.
        if (proj4.find("+proj=") != std::string::npos) {
            crs.crs = CreateCrs(ctx, proj4 + " +type=crs", why);
        }
        if (!crs.crs) {
            problems += problems.empty() ? "" : ", nor ";
            problems += "PROJ cannot read the PROJ.4 string '" + proj4 + "' (" + why + ")";
        }
    }
    if (!crs.crs) {
        crs.source.clear();
        crs.problem = problems.empty() ? "the definition names no EPSG code "
                                         "and gives no PROJ.4 string"
                                       : problems;
    }
    return crs;
}

std::string WktOf(const ProjCrs &crs)
{
    if (!crs.crs)
        return "";
    const char *text = proj_as_wkt(State().context.get(), crs.crs.get(), PJ_WKT2_2019, nullptr);
    return text != nullptr ? text : "";
}

std::string ProjJsonOf(const ProjCrs &crs)
{
    if (!crs.crs)
        return "";
    const char *const options[] = {"MULTILINE=NO", nullptr};
    const char *text = proj_as_projjson(State().context.get(), crs.crs.get(), options);
    return text != nullptr ? text : "";
}

bool ToLonLat(const ProjCrs &crs, double x, double y, double *lon, double *lat,
              std::string *problem)
{
    if (!crs.lonlat_tried)
        MakeLonLatOperation(crs);
    if (!crs.to_lonlat) {
        if (problem != nullptr)
            *problem = crs.lonlat_problem;
        return false;
    }
    const PJ_COORD out = proj_trans(crs.to_lonlat.get(), PJ_FWD, proj_coord(x, y, 0.0, 0.0));
    if (!std::isfinite(out.xy.x) || !std::isfinite(out.xy.y) || std::fabs(out.xy.x) == HUGE_VAL ||
        std::fabs(out.xy.y) == HUGE_VAL) {
        if (problem != nullptr)
            *problem = "outside the domain of the projection";
        return false;
    }
    *lon = out.xy.x;
    *lat = out.xy.y;
    return true;
}

std::string LonLatSystemName(const ProjCrs &crs)
{
    if (!crs.lonlat_tried)
        MakeLonLatOperation(crs);
    return crs.to_lonlat ? crs.lonlat_name : "";
}

namespace {

// What one --wkt or --projjson text is about.
struct Subject {
    std::string file;              // empty for a code
    std::optional<long> directory; // in a walk over all directories
    int code = 0;                  // for EPSG:CODE
    bool labelled = false;         // say which, before or around the text

    std::string Label() const
    {
        std::string label = code != 0 ? CodeLabel(code) : file;
        if (directory)
            label += ": directory " + std::to_string(*directory);
        return label;
    }
};

// Prints one system's text.
int PrintCrs(const Subject &subject, const ProjCrs &crs, CrsFormat format)
{
    const std::string label = subject.Label();
    if (!crs.crs) {
        Report(label, crs.problem);
        return kExitFailure;
    }
    const bool wkt = format == CrsFormat::Wkt;
    const std::string text = wkt ? WktOf(crs) : ProjJsonOf(crs);
    if (text.empty()) {
        Report(label, std::string("PROJ cannot write this coordinate system as ") +
                          (wkt ? "WKT2" : "PROJJSON"));
        return kExitFailure;
    }
    if (!subject.labelled) {
        std::printf("%s\n", text.c_str());
    } else if (wkt) {
        std::printf("%s:\n%s\n", label.c_str(), text.c_str());
    } else {
        // One object a line (JSON Lines), with PROJ's object inside.
        nlohmann::ordered_json wrapper;
        if (subject.code != 0) {
            wrapper["code"] = CodeLabel(subject.code);
        } else {
            wrapper["file"] = subject.file;
        }
        if (subject.directory)
            wrapper["directory"] = *subject.directory;
        wrapper["projjson"] = nlohmann::ordered_json::parse(text, nullptr, false);
        if (wrapper["projjson"].is_discarded()) {
            Report(label, "PROJ wrote PROJJSON that does not parse");
            return kExitFailure;
        }
        std::printf(
            "%s\n",
            wrapper.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
    }
    return kExitOk;
}

} // namespace

int PrintCrsOfFile(const std::string &path, const DirectoryChoice &choice, CrsFormat format,
                   bool named)
{
    return WalkDirectories(path, choice, [&](const DirectoryView &dir) {
        if (dir.gt == nullptr)
            return kExitOk; // no GeoTIFF tags: nothing to say
        const Definition &def = DefinitionOf(dir.gt);
        Subject subject{path, std::nullopt, 0, named || dir.all};
        if (dir.all)
            subject.directory = dir.index;
        return PrintCrs(subject, CrsOfDefinition(def.defn, def.proj4), format);
    });
}

int PrintCrsOfCode(int code, CrsFormat format, bool named)
{
    CodeDefinition def;
    if (!DefinitionOfCode(code, def))
        return kExitFailure;
    return PrintCrs(Subject{"", std::nullopt, code, named}, CrsOfDefinition(def.defn, def.proj4),
                    format);
}

} // namespace orvo::tools
