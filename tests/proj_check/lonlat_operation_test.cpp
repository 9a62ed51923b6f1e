// Longitude/latitude through the PROJ bridge's operations of exact PROJ.4
// strings against the operation PROJ finds from its own reading of each
// EPSG projected system of the bundled tables: the same to 1e-9 degrees
// at points around each system's false origin, the same geographic
// system's name, and the cache of operations bounded.  The bridge's own
// inverse of Transverse Mercator and Lambert Conformal Conic takes every
// such system of the tables and agrees with PROJ out to a few hundred
// kilometres; beyond its domain, and for strings it does not understand,
// PROJ's operation converts.  Its ellipsoid and unit names are PROJ's.
#include <gtest/gtest.h>
#include <proj.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "orvo.h"
#include "orvo_proj.h"
#include "proj/inverse_projection.h"

namespace {

int NoTag(TIFF *, int, int *, void **) { return 0; }
int NoTagSet(TIFF *, int, int, void *) { return 0; }
int NoTagType(TIFF *, int) { return TYPE_UNKNOWN; }

struct HandleFree {
    void operator()(ORVO *gt) const { ORVOFree(gt); }
};
struct CrsFree {
    void operator()(ORVOProjCRS *crs) const { ORVOProjCRSFree(crs); }
};

// The non-deprecated projected systems of the bundled tables.
std::vector<int> ProjectedCodes()
{
    std::ifstream in(std::string(ORVO_TABLES_DIR) + "/pcs.csv");
    std::string line;
    std::getline(in, line);
    std::vector<std::string> header;
    std::stringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');)
        header.push_back(field);
    std::size_t deprecated = 0;
    while (deprecated < header.size() && header[deprecated] != "DEPRECATED")
        ++deprecated;
    std::vector<int> codes;
    while (std::getline(in, line)) {
        // The columns up to DEPRECATED hold no quoted commas but the name.
        std::vector<std::string> row;
        std::string field;
        bool quoted = false;
        for (char c : line) {
            if (c == '"')
                quoted = !quoted;
            else if (c == ',' && !quoted) {
                row.push_back(field);
                field.clear();
            } else
                field += c;
        }
        row.push_back(field);
        if (row.size() > deprecated && row[deprecated] == "0")
            codes.push_back(std::atoi(row[0].c_str()));
    }
    return codes;
}

struct Definition {
    ORVODefn defn{};
    std::string proj4;
};

Definition DefinitionOf(int pcs)
{
    std::unique_ptr<ORVO, HandleFree> gt(ORVONewX(nullptr, 0));
    gt->Methods = {NoTag, NoTagSet, NoTagType};
    ORVOKeySet(gt.get(), GTModelTypeGeoKey, TYPE_SHORT, 1, ModelTypeProjected);
    ORVOKeySet(gt.get(), ProjectedCSTypeGeoKey, TYPE_SHORT, 1, pcs);
    Definition def;
    char *text = ORVOGetDefnAndExactProj4(gt.get(), &def.defn);
    def.proj4 = text != nullptr ? text : "";
    std::free(text);
    while (!def.proj4.empty() && def.proj4.back() == ' ')
        def.proj4.pop_back();
    return def;
}

class LonLatOperation : public ::testing::Test {
protected:
    void SetUp() override { setenv("ORVO_CSV", ORVO_TABLES_DIR, 1); }
};

// The string's projection as the bridge inverts it: without the tokens
// the inverse never applies.
std::string ProjectionOnly(const std::string &proj4)
{
    std::stringstream tokens(proj4);
    std::string kept;
    for (std::string token; tokens >> token;) {
        if (token.rfind("+pm=", 0) != 0 && token.rfind("+towgs84=", 0) != 0)
            kept += (kept.empty() ? "" : " ") + token;
    }
    return kept;
}

struct PjFree {
    void operator()(PJ *pj) const { proj_destroy(pj); }
};

// PROJ's operation of the string's projection, made as the bridge makes
// it, with PROJ linked into this program.
std::unique_ptr<PJ, PjFree> StringOperation(const std::string &proj4)
{
    static PJ_CONTEXT *const ctx = [] {
        PJ_CONTEXT *made = proj_context_create();
        proj_log_level(made, PJ_LOG_NONE);
        return made;
    }();
    return std::unique_ptr<PJ, PjFree>(proj_create(ctx, ProjectionOnly(proj4).c_str()));
}

// Its inverse at (x, y) in degrees; false when it gives none.
bool StringInverse(PJ *op, double x, double y, double *lon, double *lat)
{
    const PJ_COORD out = proj_trans(op, PJ_INV, proj_coord(x, y, 0, 0));
    if (!std::isfinite(out.lp.lam) || std::fabs(out.lp.lam) == HUGE_VAL)
        return false;
    *lon = out.lp.lam * (180.0 / M_PI);
    *lat = out.lp.phi * (180.0 / M_PI);
    return true;
}

// The value of a token "+name=" of the string ("" when it has none).
std::string TokenValue(const std::string &proj4, const std::string &name)
{
    const std::size_t at = proj4.find(" +" + name + "=");
    if (at == std::string::npos)
        return "";
    const std::size_t start = at + name.size() + 3;
    return proj4.substr(start, proj4.find(' ', start) - start);
}

bool OwnInverseMethod(const std::string &proj4)
{
    const bool sphere =
        proj4.find(" +R=") != std::string::npos ||
        (!TokenValue(proj4, "a").empty() && TokenValue(proj4, "a") == TokenValue(proj4, "b"));
    const bool polar = TokenValue(proj4, "lat_0") == "90" || TokenValue(proj4, "lat_0") == "-90";
    return proj4.rfind("+proj=tmerc ", 0) == 0 || proj4.rfind("+proj=lcc ", 0) == 0 ||
           (proj4.rfind("+proj=merc ", 0) == 0 && !sphere) ||
           (proj4.rfind("+proj=stere ", 0) == 0 && polar && !sphere) ||
           ((proj4.rfind("+proj=aea ", 0) == 0 || proj4.rfind("+proj=laea ", 0) == 0 ||
             proj4.rfind("+proj=sterea ", 0) == 0 || proj4.rfind("+proj=omerc ", 0) == 0) &&
            !sphere);
}

TEST_F(LonLatOperation, SameAsPROJsOwnOperationForEveryProjectedSystem)
{
    const std::vector<int> codes = ProjectedCodes();
    ASSERT_GT(codes.size(), 4000u);
    int compared = 0, points = 0, left_to_proj = 0, only_string = 0, own = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const int code = codes[i];
        SCOPED_TRACE("EPSG:" + std::to_string(code));
        const Definition def = DefinitionOf(code);
        std::unique_ptr<ORVOProjCRS, CrsFree> crs(
            ORVOProjCRSFromDefn(&def.defn, def.proj4.c_str()));
        if (!crs)
            continue; // PROJ reads neither: no longitude/latitude either way
        const double unit = def.defn.LinearUnitToMeters > 0 ? def.defn.LinearUnitToMeters : 1.0;
        const double x0 = def.defn.ParmValues[5] / unit, y0 = def.defn.ParmValues[6] / unit;
        // Metres from the origin: around it, then (for the bridge's own
        // inverse) the corners of a grid around it, points a few hundred
        // kilometres out and, last, one beyond its domain that PROJ takes.
        std::vector<std::pair<double, double>> offsets = {
            {0, 0}, {5000, 5000}, {-20000, 30000}, {1000, -2000}};
        const std::optional<orvo::proj::InverseProjection> inverse =
            orvo::proj::InverseProjection::Of(ProjectionOnly(def.proj4));
        if (OwnInverseMethod(def.proj4)) {
            ASSERT_TRUE(inverse.has_value()) << def.proj4;
            ++own;
            for (const double dx : {-50000.0, 50000.0})
                for (const double dy : {-50000.0, 50000.0})
                    offsets.emplace_back(dx, dy);
            offsets.insert(offsets.end(),
                           {{300000, 200000}, {-400000, -300000}, {150000, -500000}});
            // Every point is also PROJ's operation's of the string (which
            // converts where PROJ's reading of a few systems cannot).  Two
            // points beyond the inverse's domain: one PROJ converts, and
            // (Transverse Mercator) one PROJ refuses, as the bridge does
            // without it.  Past a pole (south of an origin at the South
            // Pole, or a cone's apex) points may be PROJ's too.
            using Outcome = orvo::proj::InverseProjection::Outcome;
            const auto op = StringOperation(def.proj4);
            ASSERT_TRUE(op) << def.proj4;
            const bool albers = def.proj4.rfind("+proj=aea ", 0) == 0;
            const bool conic = def.proj4.rfind("+proj=lcc ", 0) == 0 || albers;
            const bool mercator = def.proj4.rfind("+proj=merc ", 0) == 0;
            const bool stereographic = def.proj4.rfind("+proj=stere ", 0) == 0;
            const bool equal_area = def.proj4.rfind("+proj=laea ", 0) == 0;
            const bool oblique =
                def.proj4.rfind("+proj=sterea ", 0) == 0 || def.proj4.rfind("+proj=omerc ", 0) == 0;
            const bool transverse =
                !conic && !mercator && !stereographic && !equal_area && !oblique;
            const double proj_point = conic           ? 33000000.0
                                      : mercator      ? 25000000.0
                                      : stereographic ? 70000000.0
                                      : equal_area    ? 12600000.0
                                      : oblique       ? 60000000.0
                                                      : 16500000.0;
            const double refused = 19000000.0;
            const bool polar_origin = !stereographic && !equal_area && !oblique &&
                                      (def.proj4.find(" +lat_0=90 ") != std::string::npos ||
                                       def.proj4.find(" +lat_0=-90 ") != std::string::npos);
            const std::size_t near = offsets.size();
            offsets.emplace_back(proj_point, 0.0);
            if (transverse)
                offsets.emplace_back(refused, 0.0);
            for (const auto &offset : offsets) {
                SCOPED_TRACE(def.proj4 + " at " + std::to_string(offset.first) + ", " +
                             std::to_string(offset.second));
                double x = x0 + offset.first / unit, y = y0 + offset.second / unit;
                double lon = 0.0, lat = 0.0, lam = 0.0, phi = 0.0;
                const bool converts = StringInverse(op.get(), x, y, &lon, &lat);
                const Outcome outcome = inverse->ToLonLat(x, y, &lam, &phi);
                if (offset.first == refused) {
                    EXPECT_EQ(outcome, Outcome::Outside);
                } else if (offset.first == proj_point) {
                    EXPECT_EQ(outcome, Outcome::Unsure);
                } else if (!polar_origin) {
                    EXPECT_EQ(outcome, Outcome::Converted);
                }
                ASSERT_EQ(ORVOProjDefnToLonLat(&def.defn, def.proj4.c_str(), &x, &y),
                          converts ? 1 : 0);
                // (Albers' point that far out PROJ may refuse.)
                if (!albers || offset.first != proj_point) {
                    EXPECT_EQ(converts, offset.first != refused);
                }
                if (converts) {
                    EXPECT_NEAR(x, lon, 1e-9);
                    EXPECT_NEAR(y, lat, 1e-9);
                }
            }
            // PROJ's reading of the system may differ from the string by
            // more than 1e-9 degrees that far out.
            offsets.resize(near);
        } else {
            EXPECT_FALSE(inverse.has_value()) << def.proj4;
        }
        bool counted = false;
        for (const auto &offset : offsets) {
            double old_x = x0 + offset.first / unit, old_y = y0 + offset.second / unit;
            double new_x = old_x, new_y = old_y;
            const int old_ok = ORVOProjCRSToLonLat(crs.get(), &old_x, &old_y);
            const std::string old_problem = ORVOProjLastError();
            const int new_ok = ORVOProjDefnToLonLat(&def.defn, def.proj4.c_str(), &new_x, &new_y);
            if (new_ok < 0) {
                ++left_to_proj;
                break; // no operation: the tools ask PROJ's own system
            }
            // Where PROJ cannot use its own definition of a code (a few
            // west-orientated and zoned methods), the operation of the
            // tables' string still converts: more points, never fewer.
            if (new_ok && !old_ok) {
                ++only_string;
                continue;
            }
            ASSERT_EQ(new_ok, old_ok)
                << def.proj4 << " at " << x0 + offset.first / unit << ", "
                << y0 + offset.second / unit << ": " << ORVOProjLastError() << " / " << old_problem
                << " / " << old_x << ", " << old_y << " / " << new_x << ", " << new_y;
            if (!old_ok)
                continue;
            double dlon = std::fabs(new_x - old_x);
            dlon = std::fmin(dlon, std::fabs(360.0 - dlon));
            EXPECT_LE(dlon, 1e-9) << def.proj4 << " at " << offset.first << ", " << offset.second;
            EXPECT_LE(std::fabs(new_y - old_y), 1e-9)
                << def.proj4 << " at " << offset.first << ", " << offset.second;
            ++points;
            counted = true;
        }
        if (counted) {
            ++compared;
            char *name = nullptr;
            ORVOGetGCSInfo(def.defn.GCSCode, &name, nullptr, nullptr, nullptr);
            EXPECT_EQ(std::string(name != nullptr ? name : ""), ORVOProjCRSLonLatSystem(crs.get()));
            ORVOFreeMemory(name);
        }
    }
    std::printf("compared %d systems at %d points; %d left to PROJ's own system, %d points "
                "converted from the string only; %d systems inverted by the bridge itself\n",
                compared, points, left_to_proj, only_string, own);
    EXPECT_GT(compared, 4000);
    EXPECT_LT(left_to_proj, compared / 20);
    EXPECT_GT(own, compared / 2);
}

// The ellipsoid and unit names the bridge knows without PROJ have PROJ's
// values, read from the same texts PROJ's lists give.
TEST_F(LonLatOperation, TheBridgesNamesHavePROJsValues)
{
    const auto value_of = [](const char *text, const char *prefix) {
        const std::string s = text != nullptr ? text : "";
        EXPECT_EQ(s.rfind(prefix, 0), 0u) << s;
        return std::strtod(s.c_str() + std::strlen(prefix), nullptr);
    };
    std::size_t count = 0;
    const orvo::proj::NamedEllipsoid *ellipsoids = orvo::proj::NamedEllipsoids(&count);
    for (std::size_t i = 0; i < count; ++i) {
        const orvo::proj::NamedEllipsoid &e = ellipsoids[i];
        const PJ_ELLPS *proj = proj_list_ellps();
        while (proj->id != nullptr && std::string(proj->id) != e.name)
            ++proj;
        ASSERT_NE(proj->id, nullptr) << e.name;
        EXPECT_EQ(value_of(proj->major, "a="), e.a) << e.name;
        EXPECT_EQ(value_of(proj->ell, e.by_minor_axis ? "b=" : "rf="), e.shape) << e.name;
    }
    const orvo::proj::NamedUnit *units = orvo::proj::NamedUnits(&count);
    for (std::size_t i = 0; i < count; ++i) {
        // The names of +units= are this list's, deprecated for other uses.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        const PJ_UNITS *proj = proj_list_units();
#pragma GCC diagnostic pop
        while (proj->id != nullptr && std::string(proj->id) != units[i].name)
            ++proj;
        ASSERT_NE(proj->id, nullptr) << units[i].name;
        EXPECT_EQ(proj->factor, units[i].to_meter) << units[i].name;
    }
}

// The forms the bridge inverts beyond the tables' strings, and strings it
// leaves to PROJ: either way the result is PROJ's operation's, and so is
// an error.
TEST_F(LonLatOperation, WhatTheBridgeDoesNotUnderstandIsPROJs)
{
    const std::string tm = "+proj=tmerc +lat_0=0 +lon_0=9 +k=0.9996 +x_0=500000 +y_0=0 ";
    const struct {
        std::string proj4;
        bool own;
    } cases[] = {
        {"+proj=utm +zone=32 +ellps=WGS84 +units=m", true},
        {"+proj=utm +zone=32 +south +ellps=intl", true},
        {tm + "+axis=neu +a=6378137 +rf=298.257223563 +units=us-ft", true},
        {"+proj=lcc +lat_1=46.8 +lon_0=2.337229166667 +k_0=0.99987742 +x_0=600000 +y_0=2200000 "
         "+ellps=clrk80ign +to_meter=0.3048",
         true},
        {tm + "+approx +ellps=WGS84 +units=m", false}, // another algorithm
        {tm + "+algo=evenden_snyder +ellps=WGS84", false},
        {tm + "+R=6371000 +units=m", false}, // spheres
        {tm + "+a=6371000 +b=6371000 +units=m", false},
        {tm + "+a=6378137 +b=635568 +units=m", false}, // far flatter than the earth
        {tm + "+ellps=evrst30 +units=m", false},       // not in the bridge's table
        {tm + "+ellps=WGS84 +units=dm", false},
        {tm + "+ellps=WGS84 +units=m +to_meter=2", false},
        {tm + "+ellps=WGS84 +a=6378000", false},
        {"+proj=tmerc +lat_0=49d30 +lon_0=9 +ellps=WGS84", false}, // degrees and minutes
        {"+proj=tmerc +lat_0=1e1 +lon_0=9 +ellps=WGS84", false},
        {"+proj=tmerc +lon_0=9 +lon_0=10 +ellps=WGS84", false}, // twice
        {tm + "+ellps=WGS84 +lon_wrap=180", false},
        {tm + "+ellps=WGS84 +axis=enw", false},
        {"+proj=tmerc proj=tmerc +ellps=WGS84", false},
        {"+proj=utm +ellps=WGS84 +lon_0=9", false}, // zone from the meridian
        {"+proj=utm +zone=61 +ellps=WGS84", false}, // PROJ's error
        {"+proj=lcc +lat_0=45 +lon_0=3 +x_0=700000 +y_0=6600000 +ellps=GRS80", false},
        {"+proj=lcc +lat_1=30 +lat_2=-30 +ellps=GRS80", false},
        {tm + "+lat_0=91 +ellps=WGS84", false},
        {"+proj=merc +lat_ts=-41 +lon_0=100 +x_0=0 +y_0=0 +ellps=WGS84 +units=m", true},
        {"+proj=merc +lon_0=110 +k=0.997 +x_0=3900000 +y_0=900000 +ellps=bessel", true},
        {"+proj=merc +lat_ts=30 +k=0.9 +ellps=WGS84", false}, // which scale wins
        {"+proj=merc +lat_0=10 +lon_0=3 +ellps=WGS84", false},
        {"+proj=merc +lat_ts=90 +ellps=WGS84", false}, // PROJ's error
        {"+proj=merc +lon_0=3 +R=6371000", false},
        {"+proj=stere +lat_0=-90 +lat_ts=-71 +lon_0=0 +x_0=0 +y_0=0 +ellps=WGS84 +units=m", true},
        {"+proj=stere +lat_0=90 +lon_0=0 +k=0.994 +x_0=2000000 +y_0=2000000 +ellps=WGS84", true},
        {"+proj=stere +lat_0=90 +lat_ts=-70 +ellps=WGS84", false}, // the other side
        {"+proj=stere +lat_0=90 +lat_ts=70 +k=0.99 +ellps=WGS84", false},
        {"+proj=stere +lat_0=45 +lon_0=3 +ellps=WGS84", false}, // oblique
        {"+proj=aea +lat_0=23 +lon_0=-96 +lat_1=29.5 +lat_2=45.5 +x_0=0 +y_0=0 +ellps=GRS80", true},
        {"+proj=aea +lat_1=29.5 +lat_2=45.5 +k=0.9 +ellps=GRS80", false},
        {"+proj=aea +lat_1=30 +lat_2=-30 +ellps=GRS80", false},
        {"+proj=laea +lat_0=52 +lon_0=10 +x_0=4321000 +y_0=3210000 +ellps=GRS80 +units=m", true},
        {"+proj=laea +lat_0=-90 +lon_0=0 +ellps=WGS84", true},
        {"+proj=laea +lat_0=52 +lon_0=10 +k_0=0.9 +ellps=GRS80", false},
        {"+proj=sterea +lat_0=52.15616055555555 +lon_0=5.3876388888888895 +k=0.9999079 "
         "+x_0=155000 +y_0=463000 +ellps=bessel +units=m",
         true},
        {"+proj=sterea +lat_0=90 +lon_0=5 +ellps=bessel", false}, // at a pole
        {"+proj=omerc +lat_0=4 +lonc=115 +alpha=53.315809949999995 +gamma=53.13010236111111 "
         "+k=0.99984 +x_0=0 +y_0=0 +ellps=GRS80 +units=m",
         true},
        {"+proj=omerc +lat_0=4 +lon_0=115 +alpha=53.3 +ellps=GRS80", false},
        {"+proj=omerc +lat_0=4 +lat_1=1 +lon_1=110 +lat_2=7 +lon_2=120 +ellps=GRS80", false},
    };
    ORVODefn defn{};
    defn.ModelType = ModelTypeProjected;
    // PROJ makes the operations of strings without its database, and what
    // it says about that stays unprinted.
    testing::internal::CaptureStderr();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.proj4);
        EXPECT_EQ(orvo::proj::InverseProjection::Of(c.proj4).has_value(), c.own);
        const auto op = StringOperation(c.proj4);
        // 800 km from the central meridian, where PROJ's other algorithm
        // differs by about 1e-6 degrees.
        double x = 1300000.0, y = 5400000.0;
        const int ok = ORVOProjDefnToLonLat(&defn, c.proj4.c_str(), &x, &y);
        if (!op) {
            EXPECT_EQ(ok, -1);
            EXPECT_NE(std::string(ORVOProjLastError()).find("PROJ cannot invert"),
                      std::string::npos);
            continue;
        }
        double lon = 0.0, lat = 0.0;
        const bool converts = StringInverse(op.get(), 1300000.0, 5400000.0, &lon, &lat);
        ASSERT_EQ(ok, converts ? 1 : 0) << ORVOProjLastError();
        EXPECT_NEAR(x, lon, 1e-9);
        EXPECT_NEAR(y, lat, 1e-9);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Random strings of the exact strings' forms of each method, at random
// points across the bridge's domain and beyond it: every point the bridge
// converts is PROJ's operation's to 1e-9 degrees.
TEST_F(LonLatOperation, OwnInverseSweepAgreesWithPROJ)
{
    std::mt19937 random(20270103);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto number = [&](double low, double high) {
        return std::to_string(low + (high - low) * unit(random));
    };
    const char *ellipsoids[] = {"+ellps=WGS84", "+ellps=intl", "+ellps=bessel",
                                "+a=6378245 +b=6356863.018773047", "+ellps=clrk66"};
    // Each method's string of sweep s, and how far out its points go.
    const struct {
        std::string (*form)(int s, const std::function<std::string(double, double)> &number);
        double reach;
    } methods[] = {
        {[](int s, const std::function<std::string(double, double)> &n) {
             return std::string("+proj=merc ") + (s % 2 == 0 ? "+lat_ts=" + n(-89, 89) + " " : "") +
                    "+lon_0=" + n(-180, 180) + (s % 2 == 1 ? " +k=" + n(0.9, 1.1) : "") +
                    " +x_0=" + n(0, 5e6) + " +y_0=" + n(-5e6, 5e6);
         },
         9e7},
        {[](int s, const std::function<std::string(double, double)> &n) {
             const bool south = s % 4 < 2;
             return std::string("+proj=stere +lat_0=") + (south ? "-90" : "90") +
                    (s % 2 == 0 ? " +lat_ts=" + n(south ? -89.9 : 0.1, south ? -0.1 : 89.9)
                                : " +k=" + n(0.9, 1.1)) +
                    " +lon_0=" + n(-180, 180) + " +x_0=" + n(0, 5e6) + " +y_0=" + n(-5e6, 5e6);
         },
         8e7},
        {[](int s, const std::function<std::string(double, double)> &n) {
             const std::string lat1 = n(-80, 80);
             return "+proj=aea +lat_0=" + n(-80, 80) + " +lon_0=" + n(-180, 180) +
                    " +lat_1=" + lat1 + " +lat_2=" + (s % 5 == 0 ? lat1 : n(-80, 80)) +
                    " +x_0=" + n(0, 5e6) + " +y_0=" + n(-5e6, 5e6);
         },
         3e7},
        {[](int s, const std::function<std::string(double, double)> &n) {
             const char *origins[] = {"90", "-90", "0"};
             return "+proj=laea +lat_0=" + (s % 4 < 3 ? origins[s % 4] : n(-89, 89)) +
                    " +lon_0=" + n(-180, 180) + " +x_0=" + n(0, 5e6) + " +y_0=" + n(-5e6, 5e6);
         },
         1.3e7},
        {[](int, const std::function<std::string(double, double)> &n) {
             return "+proj=sterea +lat_0=" + n(-85, 85) + " +lon_0=" + n(-180, 180) +
                    " +k=" + n(0.9, 1.1) + " +x_0=" + n(0, 5e6) + " +y_0=" + n(-5e6, 5e6);
         },
         5e7},
        {[](int s, const std::function<std::string(double, double)> &n) {
             // Azimuths in every quadrant, short of the meridian and
             // the equator.
             const double turn = s % 3 == 0 ? 0.0 : s % 3 == 1 ? 90.0 : 270.0;
             const std::string azimuth = std::to_string(std::stod(n(5, 85)) + turn);
             return std::string("+proj=omerc ") + (s % 2 == 0 ? "+no_uoff " : "") +
                    "+lat_0=" + (s % 5 < 2 ? n(-70, -1) : n(1, 70)) + " +lonc=" + n(-180, 180) +
                    " +alpha=" + azimuth + (s % 4 < 2 ? " +gamma=" + n(0, 360) : "") +
                    " +k=" + n(0.9, 1.1) + " +x_0=" + n(0, 5e6) + " +y_0=" + n(-5e6, 5e6);
         },
         1.5e7},
    };
    for (const auto &method : methods) {
        int converted = 0;
        for (int s = 0; s < 200; ++s) {
            const std::string proj4 = method.form(s, number) + " " +
                                      ellipsoids[s % std::size(ellipsoids)] +
                                      (s % 3 == 0 ? " +units=us-ft" : "");
            SCOPED_TRACE(proj4);
            const auto inverse = orvo::proj::InverseProjection::Of(proj4);
            const auto op = StringOperation(proj4);
            ASSERT_TRUE(inverse.has_value());
            ASSERT_TRUE(op);
            for (int i = 0; i < 200; ++i) {
                // Near the origin for half the points, across the reach for
                // the rest.
                const double scale = i % 2 == 0 ? 2e6 : method.reach;
                const double x = (unit(random) * 2 - 1) * scale;
                const double y = (unit(random) * 2 - 1) * scale;
                double lam = 0.0, phi = 0.0, lon = 0.0, lat = 0.0;
                if (inverse->ToLonLat(x, y, &lam, &phi) !=
                    orvo::proj::InverseProjection::Outcome::Converted)
                    continue;
                ++converted;
                ASSERT_TRUE(StringInverse(op.get(), x, y, &lon, &lat)) << x << ", " << y;
                double dlon = std::fabs(lam * (180.0 / M_PI) - lon);
                dlon = std::fmin(dlon, std::fabs(360.0 - dlon));
                EXPECT_LE(dlon, 1e-9) << x << ", " << y;
                EXPECT_NEAR(phi * (180.0 / M_PI), lat, 1e-9) << x << ", " << y;
            }
        }
        EXPECT_GT(converted, 20000);
    }
}

// With a proj.ini that makes PROJ's Transverse Mercator another series:
// 0 when the bridge gives PROJ's point of that series.
int BridgeFollowsOtherTransverseMercator()
{
    char dir[] = "/tmp/orvo-proj-ini-XXXXXX";
    if (mkdtemp(dir) == nullptr)
        return 2;
    const std::string ini = std::string(dir) + "/proj.ini";
    const std::string db = std::string(dir) + "/proj.db";
    std::ofstream(ini) << "# another series\n tmerc_default_algo = evenden_snyder \n";
    const bool linked = symlink(ORVO_PROJ_DATA_DIR "/proj.db", db.c_str()) == 0;
    setenv("PROJ_DATA", dir, 1);
    const std::string proj4 =
        "+proj=tmerc +lat_0=0 +lon_0=9 +k=0.9996 +x_0=500000 +y_0=0 +ellps=WGS84 +units=m";
    const auto op = StringOperation(proj4);
    double lon = 0.0, lat = 0.0, x = 1300000.0, y = 5400000.0;
    ORVODefn defn{};
    defn.ModelType = ModelTypeProjected;
    const bool same = linked && op && StringInverse(op.get(), x, y, &lon, &lat) &&
                      ORVOProjDefnToLonLat(&defn, proj4.c_str(), &x, &y) == 1 &&
                      std::fabs(x - lon) <= 1e-9 && std::fabs(y - lat) <= 1e-9 &&
                      !orvo::proj::ProjTransverseMercatorIsExact();
    std::remove(db.c_str());
    std::remove(ini.c_str());
    rmdir(dir);
    // The ini took: PROJ's series differs from the exact one there.
    return same && std::fabs(lon - 19.783085537110) > 1e-7 ? 0 : 1;
}

// Such strings are PROJ's (in a fresh process, which reads the ini anew).
TEST_F(LonLatOperation, AProjIniWithAnotherTransverseMercatorLeavesItToPROJ)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(BridgeFollowsOtherTransverseMercator()), ::testing::ExitedWithCode(0),
                "");
}

TEST_F(LonLatOperation, GeographicModelsAreTheirOwnDegrees)
{
    ORVODefn defn{};
    defn.ModelType = ModelTypeGeographic;
    defn.AngularUnitToDegrees = 0.9; // grads
    double x = 100.0, y = 50.0;
    ASSERT_EQ(ORVOProjDefnToLonLat(&defn, "+proj=longlat +ellps=clrk80ign +pm=paris", &x, &y), 1);
    EXPECT_DOUBLE_EQ(x, 90.0);
    EXPECT_DOUBLE_EQ(y, 45.0);
    // Geocentric models and strings without a projection are left to PROJ.
    defn.ModelType = ModelTypeGeocentric;
    EXPECT_EQ(ORVOProjDefnToLonLat(&defn, "+proj=geocent +ellps=WGS84", &x, &y), -1);
    defn.ModelType = ModelTypeProjected;
    EXPECT_EQ(ORVOProjDefnToLonLat(&defn, "+ellps=WGS84 +units=m", &x, &y), -1);
    // So is a string PROJ makes no inverse of, saying why.
    EXPECT_EQ(ORVOProjDefnToLonLat(&defn, "+proj=nosuch +ellps=WGS84", &x, &y), -1);
    EXPECT_NE(std::string(ORVOProjLastError()).find("+proj=nosuch"), std::string::npos);
}

TEST_F(LonLatOperation, TheCacheKeepsAFewHundredSystems)
{
    ORVODefn defn{};
    defn.ModelType = ModelTypeProjected;
    for (int zone = 0; zone < 600; ++zone) {
        const std::string proj4 = "+proj=tmerc +lat_0=0 +lon_0=" + std::to_string(zone % 360) +
                                  " +k=0.9996 +x_0=" + std::to_string(500000 + zone) +
                                  " +y_0=0 +ellps=WGS84 +units=m";
        double x = 500000.0 + zone, y = 0.0;
        ASSERT_EQ(ORVOProjDefnToLonLat(&defn, proj4.c_str(), &x, &y), 1) << proj4;
        EXPECT_NEAR(x, zone % 360 > 180 ? zone % 360 - 360 : zone % 360, 1e-9);
        EXPECT_NEAR(y, 0.0, 1e-9);
        EXPECT_LE(ORVOProjCachedLonLatOperations(), 256);
    }
    EXPECT_EQ(ORVOProjCachedLonLatOperations(), 256);
}

} // namespace
