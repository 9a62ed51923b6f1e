// Compares the PROJ.4 strings that orvo makes for every EPSG projected
// system of the bundled tables with PROJ's own definition of the same
// system, by projecting points inside each system's area of use with both,
// and the ellipsoid of every geographic 2D system.
//
// Two strings are checked:
//  - the classic string (keys -> ORVOGetDefn -> ORVOGetProj4Defn), whose
//    fixed forms leave explained groups of disagreements (listed below);
//  - the exact string (ORVOGetExactProj4Defn), taken by PROJ as a CRS:
//    PROJ's transformation from its EPSG definition of the code (axes in
//    the order GIS software uses) to the string must return every point
//    to within 1 mm of where it started, prime meridian and axis
//    directions included.  Codes that PROJ cannot compute itself are
//    listed with the reason.
//
// Usage: proj_check <epsg_csv directory>
// Exits 1 when a classic disagreement is not in an explained group, or
// when an exact string disagrees for a code that PROJ can compute.
#include <proj.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "normalize/projection_slots.h"
#include "orvo.h"
#include "support/table_codes.h"

namespace {

constexpr double kTolerance = 0.001; // metres
constexpr double kDegToRad = M_PI / 180.0;

struct PjDeleter {
    void operator()(PJ *p) const { proj_destroy(p); }
};
using PjPtr = std::unique_ptr<PJ, PjDeleter>;

struct LonLat {
    double lon, lat; // degrees; lon relative to the system's prime meridian
};

// PROJ's definition of one projected system, reduced to what the
// comparison needs.
struct ProjSystem {
    PjPtr conversion;            // base geographic system -> projected, lon/lat in, east/north out
    double in_unit = 1.0;        // radians per unit of the base system's angles
    double out_unit[2] = {1, 1}; // metres per unit of the two projected axes
    bool east_north = true;      // axes point east and north (after reordering)
    double sign[2] = {1, 1};     // -1 for an axis pointing west or south
    double pm_deg = 0.0;         // prime meridian, degrees east of Greenwich
    int method = 0;              // EPSG method code of its conversion
    std::string method_name;
    std::vector<LonLat> points;
};

bool AxesEastNorth(const char *d0, const char *d1)
{
    auto is = [](const char *d, const char *want) { return d && strcasecmp(d, want) == 0; };
    return (is(d0, "east") && is(d1, "north")) || (is(d0, "north") && is(d1, "east"));
}

// Points spread over the area of use, which is given in Greenwich
// longitudes and moved here to the system's prime meridian.
std::vector<LonLat> PointsInArea(double west, double south, double east, double north,
                                 double pm_deg)
{
    if (east < west)
        east += 360.0;
    std::vector<LonLat> points;
    for (const auto &f : {std::pair{0.5, 0.5},
                          {0.25, 0.25},
                          {0.75, 0.25},
                          {0.25, 0.75},
                          {0.75, 0.75},
                          {0.1, 0.5},
                          {0.9, 0.5}}) {
        double lon = west + f.first * (east - west) - pm_deg;
        const double lat = south + f.second * (north - south);
        lon = std::remainder(lon, 360.0);
        points.push_back({lon, lat});
    }
    return points;
}

// For a system without a stated area: points around the origin of its
// projection (slots 0 and 1 hold its latitude and longitude for the
// methods concerned, relative to the prime meridian).
std::vector<LonLat> PointsNearOrigin(const ORVODefn &defn)
{
    const double lat0 = std::fmax(-85.0, std::fmin(85.0, defn.ParmValues[0]));
    const double lon0 = defn.ParmValues[1];
    std::vector<LonLat> points;
    for (double dlat : {-2.0, 0.0, 2.0})
        for (double dlon : {-2.0, 0.5, 2.0})
            points.push_back({lon0 + dlon, std::fmax(-89.0, std::fmin(89.0, lat0 + dlat))});
    return points;
}

bool LoadProjSystem(PJ_CONTEXT *ctx, int code, const ORVODefn &defn, ProjSystem *out)
{
    const std::string code_text = std::to_string(code);
    PjPtr crs(
        proj_create_from_database(ctx, "EPSG", code_text.c_str(), PJ_CATEGORY_CRS, 0, nullptr));
    if (!crs || proj_get_type(crs.get()) != PJ_TYPE_PROJECTED_CRS)
        return false;
    PjPtr base(proj_crs_get_geodetic_crs(ctx, crs.get()));
    PjPtr op(proj_crs_get_coordoperation(ctx, crs.get()));
    if (!base || !op)
        return false;
    const char *method_name = nullptr, *method_code = nullptr;
    proj_coordoperation_get_method_info(ctx, op.get(), &method_name, nullptr, &method_code);
    out->method = method_code ? std::atoi(method_code) : 0;
    out->method_name = method_name ? method_name : "";

    PjPtr base_cs(proj_crs_get_coordinate_system(ctx, base.get()));
    PjPtr cs(proj_crs_get_coordinate_system(ctx, crs.get()));
    if (!base_cs || !cs)
        return false;
    proj_cs_get_axis_info(ctx, base_cs.get(), 0, nullptr, nullptr, nullptr, &out->in_unit, nullptr,
                          nullptr, nullptr);
    const char *dir[2] = {nullptr, nullptr};
    double unit[2] = {1, 1};
    for (int i = 0; i < 2; ++i)
        proj_cs_get_axis_info(ctx, cs.get(), i, nullptr, nullptr, &dir[i], &unit[i], nullptr,
                              nullptr, nullptr);
    out->east_north = AxesEastNorth(dir[0], dir[1]);
    // After reordering for visualization the easting-like axis comes first.
    const bool swapped =
        dir[0] && (strcasecmp(dir[0], "north") == 0 || strcasecmp(dir[0], "south") == 0);
    out->out_unit[0] = swapped ? unit[1] : unit[0];
    out->out_unit[1] = swapped ? unit[0] : unit[1];
    for (int i = 0; i < 2; ++i) {
        const char *d = dir[swapped ? 1 - i : i];
        if (d && (strcasecmp(d, "west") == 0 || strcasecmp(d, "south") == 0))
            out->sign[i] = -1.0;
    }

    double pm_deg = 0.0;
    PjPtr pm(proj_get_prime_meridian(ctx, base.get()));
    if (pm) {
        double longitude = 0.0, factor = 1.0;
        proj_prime_meridian_get_parameters(ctx, pm.get(), &longitude, &factor, nullptr);
        pm_deg = longitude * factor / kDegToRad;
    }
    out->pm_deg = pm_deg;

    double west = -1000, south = -1000, east = -1000, north = -1000;
    if (proj_get_area_of_use(ctx, crs.get(), &west, &south, &east, &north, nullptr) && west > -1000)
        out->points = PointsInArea(west, south, east, north, pm_deg);
    else
        out->points = PointsNearOrigin(defn);

    // The conversion alone: from the system's own base, so no datum shift.
    PjPtr direct(proj_create_crs_to_crs_from_pj(ctx, base.get(), crs.get(), nullptr, nullptr));
    if (!direct)
        return false;
    out->conversion.reset(proj_normalize_for_visualization(ctx, direct.get()));
    return out->conversion != nullptr;
}

// The result of projecting one point, in metres (turned to point east and
// north when asked); false when it failed.
bool ProjectWithProj(const ProjSystem &sys, const LonLat &p, bool east_north, double *x, double *y)
{
    PJ_COORD c = proj_coord(p.lon * kDegToRad / sys.in_unit, p.lat * kDegToRad / sys.in_unit, 0, 0);
    proj_errno_reset(sys.conversion.get());
    c = proj_trans(sys.conversion.get(), PJ_FWD, c);
    if (!std::isfinite(c.xy.x) || !std::isfinite(c.xy.y) || c.xy.x == HUGE_VAL)
        return false;
    *x = c.xy.x * sys.out_unit[0] * (east_north ? sys.sign[0] : 1.0);
    *y = c.xy.y * sys.out_unit[1] * (east_north ? sys.sign[1] : 1.0);
    return true;
}

bool ProjectWithOrvo(PJ *op, double to_meter, const LonLat &p, double *x, double *y)
{
    PJ_COORD c = proj_coord(p.lon * kDegToRad, p.lat * kDegToRad, 0, 0);
    proj_errno_reset(op);
    c = proj_trans(op, PJ_FWD, c);
    if (!std::isfinite(c.xy.x) || !std::isfinite(c.xy.y) || c.xy.x == HUGE_VAL)
        return false;
    *x = c.xy.x * to_meter;
    *y = c.xy.y * to_meter;
    return true;
}

// The size of the unit that PROJ applies to orvo's string.
double ToMeter(const std::string &proj4, const ORVODefn &defn)
{
    const std::size_t at = proj4.find("+to_meter=");
    if (at != std::string::npos)
        return std::atof(proj4.c_str() + at + 10);
    return defn.LinearUnitToMeters;
}

enum class Outcome { Agrees, Disagrees, NoProjection, NotCompared };

struct CodeResult {
    int code = 0;
    Outcome outcome = Outcome::NotCompared;
    double max_diff = 0.0;
    bool east_north = true;
    bool axes_only = false;         // agrees once PROJ's axes are turned east and north
    bool scale_digits_only = false; // agrees once +k is written in full
    int method = 0;
    std::string method_name;
    std::string why; // for NotCompared
};

// Disagreements that follow from the fixed method map, slot table and
// PROJ.4 forms themselves.  Each entry names the group and the reason.
enum class Group { Axes, ScaleDigits, Method };

struct Explained {
    Group group;
    int method; // for Group::Method
    const char *reason;
};

constexpr Explained kExplained[] = {
    {Group::Axes, 0,
     "axes pointing west or south (westing/southing grids) of methods that are not south "
     "orientated themselves: the classic forms have no axis option; each of these agrees "
     "once PROJ's coordinates are turned east and north"},
    {Group::ScaleDigits, 0,
     "scale factor with more than six decimals in the tmerc, merc and oblique stere forms, "
     "which write +k with \"%f\": each of these agrees once +k is written in full"},
    {Group::Method, 9804,
     "Mercator (variant A): the merc form writes +lat_ts, and PROJ then derives the scale from "
     "it and ignores +k; only rows with a scale of 1 agree"},
    {Group::Method, 9812,
     "Hotine Oblique Mercator (variant A): the omerc form has neither +no_uoff (its false "
     "origin is at the natural origin) nor +gamma"},
    {Group::Method, 9815,
     "Hotine Oblique Mercator (variant B): the omerc form carries no rectified grid angle "
     "(+gamma), so PROJ takes it equal to the azimuth"},
    {Group::Method, 9809,
     "Oblique Stereographic: the form writes +proj=stere, PROJ's stereographic on the "
     "ellipsoid, whereas EPSG's method is the double stereographic"},
    {Group::Method, 1051,
     "Lambert Conic Conformal (2SP Michigan): CT 8 has no ellipsoid scaling factor, so the "
     "lcc form lacks +k_0"},
    {Group::Method, 9831,
     "Guam Projection: CT 12 is the plain azimuthal equidistant, the aeqd form lacks +guam"},
    {Group::Method, 9833,
     "Hyperbolic Cassini-Soldner: CT 18 is the plain Cassini, the cass form lacks +hyperbolic"},
};

const Explained *ExplanationFor(const CodeResult &r)
{
    for (const Explained &e : kExplained) {
        bool applies = e.method == r.method;
        if (e.group == Group::Axes)
            applies = r.axes_only;
        else if (e.group == Group::ScaleDigits)
            applies = r.scale_digits_only;
        if (applies)
            return &e;
    }
    return nullptr;
}

// Largest distance between the two projections of the points that PROJ's
// own definition projects; compared counts those points.
// With turn_axes, PROJ's coordinates are turned to point east and north,
// and with swap_axes also exchanged, before they are compared.
double LargestDifference(const ProjSystem &sys, PJ *orvo, double to_meter, int *compared,
                         bool turn_axes = false, bool swap_axes = false)
{
    double largest = 0.0;
    *compared = 0;
    for (const LonLat &p : sys.points) {
        double px, py, ox, oy;
        if (!ProjectWithProj(sys, p, turn_axes, &px, &py))
            continue;
        if (swap_axes)
            std::swap(px, py);
        ++*compared;
        if (!ProjectWithOrvo(orvo, to_meter, p, &ox, &oy))
            return INFINITY;
        largest = std::fmax(largest, std::hypot(px - ox, py - oy));
    }
    return largest;
}

// Whether the string agrees once its six-decimal "+k=" is replaced by the
// scale factor in full.
bool AgreesWithFullScale(PJ_CONTEXT *ctx, const ProjSystem &sys, const std::string &proj4,
                         const ORVODefn &defn)
{
    const std::size_t at = proj4.find(" +k=");
    if (at == std::string::npos)
        return false;
    const std::size_t end = proj4.find(' ', at + 1);
    char full[40];
    std::snprintf(full, sizeof full, " +k=%.17g", defn.ParmValues[4]);
    const std::string fixed = proj4.substr(0, at) + full + proj4.substr(end);
    PjPtr op(proj_create(ctx, fixed.c_str()));
    int compared = 0;
    return op && LargestDifference(sys, op.get(), ToMeter(fixed, defn), &compared) <= kTolerance;
}

// Keys of an EPSG-coded file: a projected or a geographic system.
struct CodedFile {
    ORVO *gt;
    CodedFile(int model, int key, int code) : gt(ORVONewX(nullptr, 0))
    {
        ORVOKeySet(gt, GTModelTypeGeoKey, TYPE_SHORT, 1, model);
        ORVOKeySet(gt, key, TYPE_SHORT, 1, code);
    }
    ~CodedFile() { ORVOFree(gt); }
    CodedFile(const CodedFile &) = delete;
    CodedFile &operator=(const CodedFile &) = delete;

    std::string Exact() const
    {
        char *text = ORVOGetExactProj4Defn(gt);
        const std::string s = text ? text : "";
        std::free(text);
        return s;
    }
};

CodeResult Check(PJ_CONTEXT *ctx, int code, ProjSystem *sys, bool *have_proj)
{
    CodeResult r;
    r.code = code;

    ORVODefn defn;
    {
        const CodedFile file(ModelTypeProjected, ProjectedCSTypeGeoKey, code);
        ORVOGetDefn(file.gt, &defn);
    }
    char *text = ORVOGetProj4Defn(&defn);
    const std::string proj4 = text ? text : "";
    std::free(text);
    r.method = defn.ProjMethodCode;

    *have_proj = LoadProjSystem(ctx, code, defn, sys);
    if (*have_proj) {
        r.east_north = sys->east_north;
        r.method_name = sys->method_name;
        if (r.method == KvUserDefined)
            r.method = sys->method;
    }

    if (proj4.rfind("+proj=", 0) != 0) {
        r.outcome = Outcome::NoProjection;
        return r;
    }
    if (!*have_proj) {
        r.why = "PROJ gives no conversion or area of use";
        return r;
    }
    PjPtr orvo(proj_create(ctx, proj4.c_str()));
    if (!orvo) {
        r.outcome = Outcome::Disagrees;
        r.max_diff = INFINITY;
        r.why = "PROJ refuses the string: " + proj4;
        return r;
    }
    int compared = 0;
    r.max_diff = LargestDifference(*sys, orvo.get(), ToMeter(proj4, defn), &compared);
    if (compared == 0) {
        r.why = "PROJ cannot project with its own definition";
        return r;
    }
    r.outcome = r.max_diff <= kTolerance ? Outcome::Agrees : Outcome::Disagrees;
    if (r.outcome == Outcome::Disagrees) {
        // PROJ reorders only some axis pairs for visualization: try both
        // orders.
        int turned = 0;
        for (bool swap : {false, true})
            r.axes_only = r.axes_only || (!sys->east_north &&
                                          LargestDifference(*sys, orvo.get(), ToMeter(proj4, defn),
                                                            &turned, true, swap) <= kTolerance);
        r.scale_digits_only = AgreesWithFullScale(ctx, *sys, proj4, defn);
    }
    return r;
}

// The exact string against PROJ's definition of the code.
struct ExactResult {
    Outcome outcome = Outcome::NotCompared; // NotCompared: PROJ cannot compute the code
    double max_diff = 0.0;
    std::string text;
    std::string why;
};

ExactResult CheckExact(PJ_CONTEXT *ctx, int code, const ProjSystem &sys, bool have_proj)
{
    ExactResult r;
    {
        const CodedFile file(ModelTypeProjected, ProjectedCSTypeGeoKey, code);
        r.text = file.Exact();
    }
    if (!have_proj) {
        r.why = "PROJ has no conversion for its definition";
        return r;
    }
    std::vector<PJ_COORD> start;
    std::vector<LonLat> greenwich;
    for (const LonLat &p : sys.points) {
        PJ_COORD c =
            proj_coord(p.lon * kDegToRad / sys.in_unit, p.lat * kDegToRad / sys.in_unit, 0, 0);
        proj_errno_reset(sys.conversion.get());
        c = proj_trans(sys.conversion.get(), PJ_FWD, c);
        if (!std::isfinite(c.xy.x) || !std::isfinite(c.xy.y) || c.xy.x == HUGE_VAL)
            continue;
        start.push_back(c);
        greenwich.push_back({p.lon + sys.pm_deg, p.lat});
    }
    if (start.empty()) {
        r.why = "PROJ cannot project with its own definition";
        return r;
    }
    if (r.text.rfind("+proj=", 0) != 0) {
        r.outcome = Outcome::NoProjection;
        return r;
    }
    // Read as a CRS, the string must stand; as an operation it takes
    // Greenwich longitudes and gives coordinates in its own units and axes,
    // which are compared with the start in the system's units: a wrong
    // unit, prime meridian, axis or ellipsoid shows as a difference.
    r.outcome = Outcome::Disagrees;
    r.max_diff = INFINITY;
    PjPtr as_crs(proj_create(ctx, (r.text + " +type=crs").c_str()));
    PjPtr op(proj_create(ctx, r.text.c_str()));
    if (!as_crs || !op) {
        r.why = "PROJ refuses the string";
        return r;
    }
    r.max_diff = 0.0;
    for (std::size_t i = 0; i < start.size(); ++i) {
        PJ_COORD c = proj_coord(greenwich[i].lon * kDegToRad, greenwich[i].lat * kDegToRad, 0, 0);
        proj_errno_reset(op.get());
        c = proj_trans(op.get(), PJ_FWD, c);
        if (!std::isfinite(c.xy.x) || !std::isfinite(c.xy.y) || c.xy.x == HUGE_VAL) {
            r.max_diff = INFINITY;
            r.why = "PROJ cannot project a point with the string";
            return r;
        }
        r.max_diff = std::fmax(r.max_diff, std::hypot((c.xy.x - start[i].xy.x) * sys.out_unit[0],
                                                      (c.xy.y - start[i].xy.y) * sys.out_unit[1]));
    }
    if (r.max_diff <= kTolerance)
        r.outcome = Outcome::Agrees;
    return r;
}

// The ellipsoid (metres) and prime meridian (degrees) of a CRS.
struct Geodesy {
    double a = 0, b = 0, pm = 0;
};

bool GeodesyOf(PJ_CONTEXT *ctx, PJ *crs, Geodesy *g)
{
    PjPtr ellipsoid(proj_get_ellipsoid(ctx, crs));
    PjPtr pm(proj_get_prime_meridian(ctx, crs));
    if (!ellipsoid || !pm)
        return false;
    double longitude = 0.0, factor = 1.0;
    if (!proj_ellipsoid_get_parameters(ctx, ellipsoid.get(), &g->a, &g->b, nullptr, nullptr) ||
        !proj_prime_meridian_get_parameters(ctx, pm.get(), &longitude, &factor, nullptr))
        return false;
    g->pm = longitude * factor / kDegToRad;
    return true;
}

struct GeographicResult {
    int code = 0;
    bool classic_agrees = false, exact_agrees = false;
    std::string why;
};

constexpr double kAxisTolerance = 0.0001; // metres
constexpr double kPmTolerance = 1e-9;     // degrees

// The ellipsoid of both strings (and the prime meridian of the exact one)
// against PROJ's definition of a geographic 2D system; false when PROJ has
// no such system.
bool CheckGeographic(PJ_CONTEXT *ctx, int code, GeographicResult *r)
{
    r->code = code;
    PjPtr crs(proj_create_from_database(ctx, "EPSG", std::to_string(code).c_str(), PJ_CATEGORY_CRS,
                                        0, nullptr));
    Geodesy want;
    if (!crs || proj_get_type(crs.get()) != PJ_TYPE_GEOGRAPHIC_2D_CRS ||
        !GeodesyOf(ctx, crs.get(), &want))
        return false;

    const CodedFile file(ModelTypeGeographic, GeographicTypeGeoKey, code);
    ORVODefn defn;
    ORVOGetDefn(file.gt, &defn);
    char *text = ORVOGetProj4Defn(&defn);
    const std::string classic = text ? text : "";
    std::free(text);
    const std::string exact = file.Exact();

    auto matches = [&](const std::string &proj4, bool with_pm) {
        PjPtr got_crs(proj_create(ctx, (proj4 + " +type=crs").c_str()));
        Geodesy got;
        return got_crs && GeodesyOf(ctx, got_crs.get(), &got) &&
               std::fabs(got.a - want.a) <= kAxisTolerance &&
               std::fabs(got.b - want.b) <= kAxisTolerance &&
               (!with_pm || std::fabs(got.pm - want.pm) <= kPmTolerance);
    };
    r->classic_agrees = matches(classic, false);
    r->exact_agrees = matches(exact, true);
    if (!r->exact_agrees)
        r->why = exact;
    return true;
}

struct MethodRow {
    std::string name;
    int agrees = 0, disagrees = 0, no_projection = 0, not_compared = 0;
    int exact_agrees = 0, exact_disagrees = 0, exact_no_projection = 0, exact_not_computable = 0;
    std::vector<const CodeResult *> disagreeing;
};

void Count(Outcome outcome, int *agrees, int *disagrees, int *no_projection, int *other)
{
    switch (outcome) {
    case Outcome::Agrees: ++*agrees; break;
    case Outcome::Disagrees: ++*disagrees; break;
    case Outcome::NoProjection: ++*no_projection; break;
    case Outcome::NotCompared: ++*other; break;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <epsg_csv directory>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    setenv("ORVO_CSV", dir.c_str(), 1);

    const std::vector<int> codes = orvo_test::TableCodes(dir + "/pcs.csv");
    if (codes.empty()) {
        std::fprintf(stderr, "no projected systems in %s/pcs.csv\n", dir.c_str());
        return 2;
    }

    PJ_CONTEXT *ctx = proj_context_create();
    proj_log_level(ctx, PJ_LOG_NONE);
    std::vector<CodeResult> results;
    std::vector<ExactResult> exact;
    results.reserve(codes.size());
    exact.reserve(codes.size());
    for (int code : codes) {
        ProjSystem sys;
        bool have_proj = false;
        results.push_back(Check(ctx, code, &sys, &have_proj));
        exact.push_back(CheckExact(ctx, code, sys, have_proj));
    }

    std::map<int, MethodRow> rows;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const CodeResult &r = results[i];
        MethodRow &row = rows[r.method];
        if (row.name.empty())
            row.name = r.method_name;
        Count(r.outcome, &row.agrees, &row.disagrees, &row.no_projection, &row.not_compared);
        if (r.outcome == Outcome::Disagrees)
            row.disagreeing.push_back(&r);
        Count(exact[i].outcome, &row.exact_agrees, &row.exact_disagrees, &row.exact_no_projection,
              &row.exact_not_computable);
    }

    std::printf("Classic string (keys -> ORVOGetDefn -> ORVOGetProj4Defn):\n");
    std::printf("%-7s %-4s %7s %7s %7s %7s  %-44s %s\n", "method", "CT", "agree", "differ",
                "no-proj", "skipped", "name", "first disagreeing codes (largest difference, m)");
    int unexplained = 0;
    for (const auto &[method, row] : rows) {
        const int ct = orvo::normalize::EPSGMethodToCT(method);
        std::string ct_text = ct == KvUserDefined ? "-" : std::to_string(ct);
        std::string examples;
        int shown = 0;
        for (const CodeResult *r : row.disagreeing) {
            const bool explained = ExplanationFor(*r) != nullptr;
            if (!explained)
                ++unexplained;
            if (shown < 4) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "%s%d (%.4g)%s", shown ? ", " : "", r->code,
                              r->max_diff, explained ? "" : " UNEXPLAINED");
                examples += buf;
                ++shown;
            }
        }
        std::printf("%-7d %-4s %7d %7d %7d %7d  %-44.44s %s\n", method, ct_text.c_str(), row.agrees,
                    row.disagrees, row.no_projection, row.not_compared, row.name.c_str(),
                    examples.c_str());
    }

    std::printf("\nExplained groups:\n");
    for (const Explained &e : kExplained) {
        int count = 0;
        for (const CodeResult &r : results)
            if (r.outcome == Outcome::Disagrees && ExplanationFor(r) == &e)
                ++count;
        std::printf("  %4d systems: %s\n", count, e.reason);
    }
    for (const CodeResult &r : results)
        if (r.outcome == Outcome::NotCompared)
            std::printf("not compared: %d (method %d): %s\n", r.code, r.method, r.why.c_str());
    for (const CodeResult &r : results)
        if (r.outcome == Outcome::Disagrees && !ExplanationFor(r))
            std::printf("UNEXPLAINED %d (method %d): largest difference %.6g m %s\n", r.code,
                        r.method, r.max_diff, r.why.c_str());

    std::printf("\nExact string (ORVOGetExactProj4Defn) against PROJ's EPSG definition:\n");
    std::printf("%-7s %7s %7s %7s %9s  %s\n", "method", "agree", "differ", "no-proj", "not-PROJ",
                "name");
    int exact_agree = 0, exact_wrong = 0;
    for (const auto &[method, row] : rows) {
        std::printf("%-7d %7d %7d %7d %9d  %.44s\n", method, row.exact_agrees, row.exact_disagrees,
                    row.exact_no_projection, row.exact_not_computable, row.name.c_str());
        exact_agree += row.exact_agrees;
        exact_wrong += row.exact_disagrees + row.exact_no_projection;
    }
    for (std::size_t i = 0; i < exact.size(); ++i) {
        const ExactResult &e = exact[i];
        if (e.outcome == Outcome::NotCompared)
            std::printf("not computed by PROJ: %d (method %d): %s\n", results[i].code,
                        results[i].method, e.why.c_str());
        else if (e.outcome != Outcome::Agrees)
            std::printf("EXACT DIFFERS %d (method %d): largest difference %.6g m %s %s\n",
                        results[i].code, results[i].method, e.max_diff, e.why.c_str(),
                        e.text.c_str());
    }

    int geographic = 0, classic_axes = 0, exact_geodesy = 0;
    for (int code : orvo_test::TableCodes(dir + "/gcs.csv")) {
        GeographicResult g;
        if (!CheckGeographic(ctx, code, &g))
            continue;
        ++geographic;
        classic_axes += g.classic_agrees;
        exact_geodesy += g.exact_agrees;
        if (!g.exact_agrees) {
            std::printf("EXACT GEOGRAPHIC DIFFERS %d: %s\n", g.code, g.why.c_str());
            ++exact_wrong;
        }
    }
    std::printf("\nGeographic 2D systems: %d; ellipsoid within %g m: classic %d, exact %d "
                "(exact also prime meridian)\n",
                geographic, kAxisTolerance, classic_axes, exact_geodesy);

    std::printf("\n%zu systems: classic %d unexplained disagreements; exact %d agree, %d wrong\n",
                results.size(), unexplained, exact_agree, exact_wrong);
    proj_context_destroy(ctx);
    return unexplained == 0 && exact_wrong == 0 ? 0 : 1;
}
