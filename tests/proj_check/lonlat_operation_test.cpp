// Longitude/latitude through the PROJ bridge's operations of exact PROJ.4
// strings against the operation PROJ finds from its own reading of each
// EPSG projected system of the bundled tables: the same to 1e-9 degrees
// at points around each system's false origin, the same geographic
// system's name, and the cache of operations bounded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "orvo.h"
#include "orvo_proj.h"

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

TEST_F(LonLatOperation, SameAsPROJsOwnOperationForEveryProjectedSystem)
{
    const std::vector<int> codes = ProjectedCodes();
    ASSERT_GT(codes.size(), 4000u);
    int compared = 0, points = 0, left_to_proj = 0, only_string = 0;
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
        const double offsets[][2] = {{0, 0}, {5000, 5000}, {-20000, 30000}, {1000, -2000}};
        bool counted = false;
        for (const auto &offset : offsets) {
            double old_x = x0 + offset[0] / unit, old_y = y0 + offset[1] / unit;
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
                << def.proj4 << " at " << x0 + offset[0] / unit << ", " << y0 + offset[1] / unit
                << ": " << ORVOProjLastError() << " / " << old_problem << " / " << old_x << ", "
                << old_y << " / " << new_x << ", " << new_y;
            if (!old_ok)
                continue;
            double dlon = std::fabs(new_x - old_x);
            dlon = std::fmin(dlon, std::fabs(360.0 - dlon));
            EXPECT_LE(dlon, 1e-9) << def.proj4;
            EXPECT_LE(std::fabs(new_y - old_y), 1e-9) << def.proj4;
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
                "converted from the string only\n",
                compared, points, left_to_proj, only_string);
    EXPECT_GT(compared, 4000);
    EXPECT_LT(left_to_proj, compared / 20);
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
