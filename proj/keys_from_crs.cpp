// Keys from a coordinate system, and the check that they read back as it.
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include <proj_experimental.h>

#include "proj/bridge_context.h"
#include "proj/bridge_internal.h"
#include "proj/crs_to_defn.h"

namespace orvo::proj {
namespace {

// This bounds both the ellipsoid's axes and the distance between projected points, so axes of
// 6378137.0 and 6378137.0005 count as equal.
constexpr double kTolerance = 0.001; // metres
// PROJ hands back angles as a value and a factor to radians, so value * factor * this constant
// gives degrees whatever unit the system states.
constexpr double kDegreesPerRadian = 180.0 / M_PI;

// GeogTOWGS84GeoKey and the vertical keys.
constexpr int kGeogTOWGS84GeoKey = 2062;
constexpr int kVerticalCSTypeGeoKey = 4096;
constexpr int kVerticalDatumGeoKey = 4098;
constexpr int kVerticalUnitsGeoKey = 4099;

struct CrsFreer {
    void operator()(ORVOProjCRS *crs) const { delete crs; }
};
using CrsPtr = std::unique_ptr<ORVOProjCRS, CrsFreer>;

// For messages only: comparisons use the doubles themselves. Ten significant digits turn
// 6356752.314245 into "6356752.314".
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// A system's name as a citation; PROJ names a system without a name of
// its own (a PROJ string's) "unknown", which names nothing.
bool SetCitation(ORVO *gt, int key, const std::string &text)
{
    // A name that is left out counts as success, so the && chain in SetKeys goes on to the next
    // citation.
    return text.empty() || strcasecmp(text.c_str(), "unknown") == 0 ||
           ORVOKeySet(gt, key, TYPE_ASCII, 0, text.c_str());
}

// MapCrs fills a local KeysOfCrs before gt is touched, so a system it cannot map leaves the handle
// as it was. The definition is written next, then the keys set one by one here: vertical, datum
// shift and citations.
bool SetKeys(ORVO *gt, const ORVOProjCRS &crs, int flags)
{
    KeysOfCrs keys;
    std::string why;
    if (!MapCrs(crs, (flags & ORVO_PROJ_USER_DEFINED) != 0, &keys, &why)) {
        SetError(crs.name.empty() ? why : crs.name + ": " + why);
        return false;
    }
    // The message read below must belong to this ORVOSetFromDefn call, not to an earlier failure.
    orvoCPLErrorReset();
    if (!ORVOSetFromDefn(gt, &keys.defn)) {
        const char *message = orvoCPLGetLastErrorMsg();
        SetError("keys cannot carry it: " +
                 std::string(message != nullptr && *message ? message : "refused"));
        return false;
    }
    bool ok = true;
    // A vertical_cs of 0 means there is no vertical system. Otherwise its three keys go together,
    // and the first that fails stops the rest.
    if (keys.vertical_cs != 0) {
        ok = ORVOKeySet(gt, kVerticalCSTypeGeoKey, TYPE_SHORT, 1, keys.vertical_cs) &&
             ORVOKeySet(gt, kVerticalDatumGeoKey, TYPE_SHORT, 1, keys.vertical_datum) &&
             ORVOKeySet(gt, kVerticalUnitsGeoKey, TYPE_SHORT, 1, keys.vertical_units);
    }
    // The count is passed on as the key's number of values, so it must match what MapCrs put in
    // towgs84.
    if (ok && keys.towgs84_count != 0)
        ok = ORVOKeySet(gt, kGeogTOWGS84GeoKey, TYPE_DOUBLE, keys.towgs84_count, keys.towgs84);
    // The citations name the system; they never hold its only
    // description.
    const bool projected = keys.defn.ModelType == ModelTypeProjected;
    ok = ok && SetCitation(gt, GTCitationGeoKey, keys.name) &&
         (!projected || SetCitation(gt, PCSCitationGeoKey, keys.projected_name)) &&
         SetCitation(gt, GeogCitationGeoKey, keys.geographic_name);
    // From here ok sums up the vertical keys, the shift and the citations; a failure of any one
    // gives the same message.
    if (!ok) {
        SetError("the key directory has no room for the keys");
        return false;
    }
    return true;
}

// --------------------------------------------------------- the check

struct Geodesy {
    double a = 0.0, b = 0.0, pm = 0.0; // metres, degrees
};

// Sets *g and returns true only when both the ellipsoid and the prime meridian can be read; on
// false *g may be partly filled. A meridian of 2.5969213 grads comes with the factor pi/200 and
// becomes 2.33722917 degrees.
bool GeodesyOf(PJ_CONTEXT *ctx, const PJ *crs, Geodesy *g)
{
    PjPtr ellipsoid(proj_get_ellipsoid(ctx, crs));
    PjPtr pm(proj_get_prime_meridian(ctx, crs));
    double longitude = 0.0, factor = 1.0;
    if (!ellipsoid || !pm ||
        !proj_ellipsoid_get_parameters(ctx, ellipsoid.get(), &g->a, &g->b, nullptr, nullptr) ||
        !proj_prime_meridian_get_parameters(ctx, pm.get(), &longitude, &factor, nullptr))
        return false;
    g->pm = longitude * factor * kDegreesPerRadian;
    return true;
}

// The unit of a system's first axis (metres or radians) and whether its
// axes point east and north in some order.
double AxisUnit(PJ_CONTEXT *ctx, const PJ *crs, bool *east_north)
{
    // Without a coordinate system the defaults stand: a factor of 1 and no directions, which makes
    // *east_north false.
    PjPtr cs(proj_crs_get_coordinate_system(ctx, crs));
    double factor = 1.0;
    const char *d[2] = {nullptr, nullptr};
    if (cs) {
        proj_cs_get_axis_info(ctx, cs.get(), 0, nullptr, nullptr, &d[0], &factor, nullptr, nullptr,
                              nullptr);
        proj_cs_get_axis_info(ctx, cs.get(), 1, nullptr, nullptr, &d[1], nullptr, nullptr, nullptr,
                              nullptr);
    }
    auto is = [](const char *dir, const char *want) {
        return dir != nullptr && strcasecmp(dir, want) == 0;
    };
    // Either order gives true, so this tells an east and north pair from one with a west or south
    // axis, not which comes first. Callers that need just the unit pass null.
    if (east_north != nullptr)
        *east_north =
            (is(d[0], "east") && is(d[1], "north")) || (is(d[0], "north") && is(d[1], "east"));
    return factor;
}

// Projects longitude/latitude (degrees from the system's prime meridian)
// with a projected system's own conversion, easting first, in metres.
class Projector {
public:
    // Leaves op_ null, and so Ready() false, when the base system, either normalized system or the
    // operation cannot be made.
    Projector(PJ_CONTEXT *ctx, const PJ *crs)
    {
        PjPtr base(proj_crs_get_geodetic_crs(ctx, crs));
        if (!base)
            return;
        // With the base in degrees, two systems whose base units differ (say grads and degrees)
        // can be given the same points.
        PjPtr degrees(proj_crs_alter_cs_angular_unit(ctx, base.get(), "degree", M_PI / 180.0,
                                                     "EPSG", "9122"));
        // Normalizing both ends fixes the order as longitude, latitude and easting, northing, so
        // systems that differ in axis order can be compared number by number.
        PjPtr from(proj_normalize_for_visualization(ctx, degrees ? degrees.get() : base.get()));
        PjPtr to(proj_normalize_for_visualization(ctx, crs));
        if (from && to)
            op_ = OperationWithinDatum(ctx, from.get(), to.get());
        // Normalizing reorders axes but keeps their unit, so the factor of the system's own first
        // axis turns the results into metres.
        unit_ = AxisUnit(ctx, crs, nullptr);
    }
    // Must be true before Project is called; CompareHorizontal checks it for both projectors.
    bool Ready() const { return op_ != nullptr; }
    bool Project(double lon, double lat, double *x, double *y) const
    {
        // An error left by an earlier point must not carry over to this one.
        proj_errno_reset(op_.get());
        const PJ_COORD c = proj_trans(op_.get(), PJ_FWD, proj_coord(lon, lat, 0.0, 0.0));
        // PROJ marks a point it cannot transform with HUGE_VAL; *x and *y are then left unset.
        if (!std::isfinite(c.xy.x) || !std::isfinite(c.xy.y) || std::fabs(c.xy.x) == HUGE_VAL)
            return false;
        *x = c.xy.x * unit_;
        *y = c.xy.y * unit_;
        return true;
    }

private:
    PjPtr op_;
    double unit_ = 1.0;
};

struct LonLat {
    double lon, lat;
};

// Points spread over the system's area of use (Greenwich longitudes),
// else around the origin of its projection.
std::vector<LonLat> PointsOf(PJ_CONTEXT *ctx, const PJ *whole, const PJ *crs, double pm)
{
    // PROJ gives -1000 for a bound it does not know, hence the test of west below. The whole
    // system is asked first, and its horizontal part when that call fails.
    double west = -1000, south = -1000, east = -1000, north = -1000;
    std::vector<LonLat> points;
    if ((proj_get_area_of_use(ctx, whole, &west, &south, &east, &north, nullptr) ||
         proj_get_area_of_use(ctx, crs, &west, &south, &east, &north, nullptr)) &&
        west > -1000) {
        // An area across the 180th meridian has east below west: 170 to -170 becomes 170 to 190,
        // with its middle at 180. The point at three quarters, 185, is brought back to -175 by
        // std::remainder below.
        if (east < west)
            east += 360.0;
        // The centre, four points a quarter of the way in and two near the west and east edges.
        // The area counts from Greenwich but Projector from the system's own meridian, so pm is
        // subtracted.
        for (const auto &f : {std::pair{0.5, 0.5},
                              {0.25, 0.25},
                              {0.75, 0.25},
                              {0.25, 0.75},
                              {0.75, 0.75},
                              {0.1, 0.5},
                              {0.9, 0.5}})
            points.push_back({std::remainder(west + f.first * (east - west) - pm, 360.0),
                              south + f.second * (north - south)});
        return points;
    }
    // Without a known area the points surround the projection's origin, or 0, 0 when no parameter
    // gives one. These longitudes already count from the system's own meridian, so pm is not
    // subtracted.
    double lat0 = 0.0, lon0 = 0.0;
    PjPtr op(proj_crs_get_coordoperation(ctx, crs));
    const int count = op ? proj_coordoperation_get_param_count(ctx, op.get()) : 0;
    for (int i = 0; i < count; ++i) {
        const char *code = nullptr, *category = nullptr;
        double value = 0.0, factor = 1.0;
        if (!proj_coordoperation_get_param(ctx, op.get(), i, nullptr, nullptr, &code, &value,
                                           nullptr, &factor, nullptr, nullptr, nullptr,
                                           &category) ||
            code == nullptr)
            continue;
        const std::string c = code;
        // Methods hold the origin's latitude under different parameter codes; the second list does
        // the same for its longitude.
        if (c == "8801" || c == "8811" || c == "8821" || c == "8832")
            lat0 = value * factor * kDegreesPerRadian;
        if (c == "8802" || c == "8812" || c == "8822" || c == "8833")
            lon0 = value * factor * kDegreesPerRadian;
    }
    // The clamp keeps the points off the poles. For an origin at 90 degrees the latitudes 89, 90
    // and 91 all become 89, so the same three points are repeated.
    for (double dlat : {-1.0, 0.0, 1.0})
        for (double dlon : {-1.0, 0.5, 1.0})
            points.push_back({lon0 + dlon, std::fmax(-89.0, std::fmin(89.0, lat0 + dlat))});
    return points;
}

// The article is part of the text so that the message reads "the keys give a geographic system,
// not a projected one".
const char *KindOf(PJ_TYPE type)
{
    switch (type) {
    case PJ_TYPE_PROJECTED_CRS: return "a projected";
    case PJ_TYPE_GEOGRAPHIC_2D_CRS: return "a geographic";
    case PJ_TYPE_GEOCENTRIC_CRS: return "a geocentric";
    default: return "another kind of";
    }
}

// "" when the keys' horizontal system is the wanted one; else what
// differs.
std::string CompareHorizontal(PJ_CONTEXT *ctx, const PJ *whole, const PJ *want, const PJ *got)
{
    // PROJ's own verdict settles the plain cases. A "no" is not final, since two systems may be
    // described differently and still give the same coordinates, so the figures and then projected
    // points are compared.
    if (proj_is_equivalent_to(got, want, PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS))
        return "";
    const PJ_TYPE type = proj_get_type(want);
    if (proj_get_type(got) != type)
        return std::string("the keys give ") + KindOf(proj_get_type(got)) + " system, not " +
               KindOf(type) + " one";
    Geodesy w, g;
    if (!GeodesyOf(ctx, want, &w) || !GeodesyOf(ctx, got, &g))
        return "PROJ gives no ellipsoid for the keys' system";
    if (std::fabs(w.a - g.a) > kTolerance || std::fabs(w.b - g.b) > kTolerance)
        return "the ellipsoid differs (axes " + Number(g.a) + " and " + Number(g.b) + " m, not " +
               Number(w.a) + " and " + Number(w.b) + ")";
    // 1e-9 degrees is about 0.1 mm at the equator. This must be settled before any points are
    // projected: both projectors take longitudes from their own meridian, so systems differing in
    // the meridian alone would give equal coordinates for different places.
    if (std::fabs(w.pm - g.pm) > 1e-9)
        return "the prime meridian differs (" + Number(g.pm) + " degrees, not " + Number(w.pm) +
               ")";
    bool want_en = true, got_en = true;
    const double want_unit = AxisUnit(ctx, want, &want_en);
    const double got_unit = AxisUnit(ctx, got, &got_en);
    // Geographic and geocentric systems have no projection to try, so the comparison ends here.
    // The unit's tolerance is relative because a factor to radians is small: for degrees, 0.01745,
    // it allows about 1.7e-14.
    if (type != PJ_TYPE_PROJECTED_CRS) {
        if (std::fabs(want_unit - got_unit) > 1e-12 * std::fabs(want_unit))
            return "the unit differs";
        if (want_en != got_en && type == PJ_TYPE_GEOGRAPHIC_2D_CRS)
            return "the axis directions differ";
        return "";
    }
    const Projector wanted(ctx, want), keys(ctx, got);
    if (!wanted.Ready() || !keys.Ready())
        return "PROJ has no conversion for " +
               std::string(!keys.Ready() ? "the keys' system" : "the system given");
    double largest = 0.0;
    int compared = 0;
    LonLat worst{0, 0};
    // The points come from the wanted system and go unchanged to both projectors.
    for (const LonLat &p : PointsOf(ctx, whole, want, w.pm)) {
        double wx, wy, kx, ky;
        // A point the wanted system cannot project proves nothing and is skipped, whereas one that
        // only the keys' system fails on is a difference.
        if (!wanted.Project(p.lon, p.lat, &wx, &wy))
            continue;
        ++compared;
        if (!keys.Project(p.lon, p.lat, &kx, &ky))
            return "the keys' system cannot project longitude " + Number(p.lon) + ", latitude " +
                   Number(p.lat);
        const double d = std::hypot(wx - kx, wy - ky);
        if (d > largest) {
            largest = d;
            worst = p;
        }
    }
    // With nothing compared, largest is still 0 and would pass for a perfect match.
    if (compared == 0)
        return "PROJ cannot project any point of the system given";
    if (largest > kTolerance)
        return "the projection differs by up to " + Number(largest) + " m (longitude " +
               Number(worst.lon) + ", latitude " + Number(worst.lat) + ")";
    return "";
}

// The datum shift of a bound system's horizontal part (count 0: none).
int ShiftOf(PJ_CONTEXT *ctx, const PJ *crs, double values[7])
{
    // Owns the sub-system that crs is redirected to, so it has to live until the function returns.
    PjPtr part;
    if (proj_get_type(crs) == PJ_TYPE_COMPOUND_CRS) {
        part.reset(proj_crs_get_sub_crs(ctx, crs, 0));
        crs = part.get();
    }
    // A null crs here means the compound system gave no first part; it counts as having no shift.
    if (crs == nullptr || proj_get_type(crs) != PJ_TYPE_BOUND_CRS)
        return 0;
    PjPtr op(proj_crs_get_coordoperation(ctx, crs));
    // 7 means values is filled; -1 marks a bound system whose operation cannot be put as seven
    // parameters, which keeps it apart from 0, no shift.
    return op && proj_coordoperation_get_towgs84_values(ctx, op.get(), values, 7, 0) ? 7 : -1;
}

// Rebuilds a system from the keys and compares it with want: horizontal part, datum shift, then
// vertical part. Returns "" or the first difference found.
std::string Compare(ORVO *gt, const ORVOProjCRS &want)
{
    ORVODefn defn;
    ORVOGetDefn(gt, &defn);
    const CrsPtr got(CrsOfDefinition(defn, ExactProj4(gt)));
    if (!got)
        return "PROJ cannot read the keys written: " + LastError();
    PJ_CONTEXT *ctx = want.ProjContext();
    const PjPtr want_h = HorizontalPart(ctx, want.crs.get());
    const PjPtr got_h = HorizontalPart(ctx, got->crs.get());
    if (!want_h || !got_h)
        return "PROJ gives no horizontal system";
    // The whole system goes along with its horizontal part because PointsOf asks it first for the
    // area of use.
    if (std::string what = CompareHorizontal(ctx, want.crs.get(), want_h.get(), got_h.get());
        !what.empty())
        return what;
    double want_shift[7] = {}, got_shift[7] = {};
    const int want_count = ShiftOf(ctx, want.crs.get(), want_shift);
    const int got_count = ShiftOf(ctx, got->crs.get(), got_shift);
    if (want_count != got_count)
        return want_count == 0 ? "the keys carry a datum shift the system given has not"
                               : "the keys lack the datum shift to WGS 84";
    // The tolerance is relative above 1 and absolute below: a shift of 565.2 may differ by about
    // 5.7e-7, one of 0.3 by 1e-9.
    for (int i = 0; i < want_count; ++i)
        if (std::fabs(want_shift[i] - got_shift[i]) >
            1e-9 * std::fmax(1.0, std::fabs(want_shift[i])))
            return "the datum shift to WGS 84 differs";
    if (PjPtr vertical = VerticalPart(ctx, want.crs.get())) {
        unsigned short code = 0;
        if (ORVOKeyGet(gt, kVerticalCSTypeGeoKey, &code, 0, 1) != 1)
            return "the keys have no vertical system";
        std::string why;
        const std::string label = "EPSG:" + std::to_string(code);
        PjPtr keys_vertical(proj_create(ctx, label.c_str()));
        // A code PROJ does not know gives a null object and is reported like a code for another
        // system.
        if (!keys_vertical ||
            !proj_is_equivalent_to(keys_vertical.get(), vertical.get(), PJ_COMP_EQUIVALENT))
            return "the vertical system " + label + " of the keys is not the one given";
    }
    return "";
}

} // namespace
} // namespace orvo::proj

using namespace orvo::proj;

// Returns 1 or 0, with the reason for a 0 left through SetError. Running out of memory is caught
// here because an exception must not reach a C caller.
extern "C" ORVO_PROJ_API int ORVOProjSetKeysFromCRS(ORVO *gt, const ORVOProjCRS *crs, int flags)
{
    if (gt == nullptr || crs == nullptr) {
        SetError("no key handle or no coordinate system");
        return 0;
    }
    const TableBatch batch;
    try {
        // Clears the message of an earlier call, so that after a success none remains.
        SetError("");
        return SetKeys(gt, *crs, flags) ? 1 : 0;
    } catch (const std::bad_alloc &) {
        SetError("out of memory");
        return 0;
    }
}

// Returns 1 when the keys of gt read back as crs, and 0 with what differs as the error text.
extern "C" ORVO_PROJ_API int ORVOProjCheckKeys(ORVO *gt, const ORVOProjCRS *crs)
{
    if (gt == nullptr || crs == nullptr) {
        SetError("no key handle or no coordinate system");
        return 0;
    }
    const TableBatch batch;
    try {
        // The text may include LastError(), so it is held in a string of its own before SetError
        // replaces that message.
        const std::string what = Compare(gt, *crs);
        if (what.empty()) {
            SetError("");
            return 1;
        }
        SetError("the keys do not read back as " +
                 (crs->name.empty() ? std::string("the system given") : crs->name) + ": " + what);
        return 0;
    } catch (const std::bad_alloc &) {
        SetError("out of memory");
        return 0;
    }
}
