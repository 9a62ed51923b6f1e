// The PROJ bridge's C interface: systems from text and from keys, keys from
// systems with the read-back check, corners, errors, and systems of
// several threads at once.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "orvo_proj.h"

namespace {

// Owns a key set that starts empty and is freed at the end of the scope. Don't copy it: both
// copies would free the same gt.
struct Keys {
    ORVO *gt = ORVONewX(nullptr, 0);
    ~Keys() { ORVOFree(gt); }
};

// crs is null when the text is refused, so tests check it before relying on the system.
struct Crs {
    ORVOProjCRS *crs;
    explicit Crs(const char *text) : crs(ORVOProjCRSFromText(text)) {}
    ~Crs() { ORVOProjCRSFree(crs); }
};

// Copies the text and then releases the original with ORVOProjFree, so callers need no cleanup.
// Null becomes an empty string, which makes a later find fail the test instead of crashing it.
std::string Take(char *text)
{
    std::string s = text != nullptr ? text : "";
    ORVOProjFree(text);
    return s;
}

TEST(ProjBridge, TextsThatAreNoSystemAreRefusedWithTheReason)
{
    for (const char *text : {"", "no such thing", "+proj=tmerc +ellps=nonsense", "EPSG:9807"}) {
        const Crs c(text);
        EXPECT_EQ(c.crs, nullptr) << text;
        EXPECT_STRNE(ORVOProjLastError(), "") << text;
    }
    // Null arguments must give the ordinary failure result, null or 0.
    EXPECT_EQ(ORVOProjCRSFromText(nullptr), nullptr);
    EXPECT_EQ(ORVOProjSetKeysFromCRS(nullptr, nullptr, 0), 0);
    EXPECT_EQ(ORVOProjCheckKeys(nullptr, nullptr), 0);
    EXPECT_EQ(ORVOProjCRSAsWKT(nullptr), nullptr);
}

TEST(ProjBridge, KeysReadBackAsTheSystemAndDifferencesAreNamed)
{
    const Crs utm("EPSG:32633");
    ASSERT_NE(utm.crs, nullptr) << ORVOProjLastError();
    EXPECT_STREQ(ORVOProjCRSName(utm.crs), "WGS 84 / UTM zone 33N");
    // With flags 0 the keys hold the code 32633 itself; with ORVO_PROJ_USER_DEFINED that key reads
    // KvUserDefined. Both forms must pass the same read-back check.
    for (int flags : {0, ORVO_PROJ_USER_DEFINED}) {
        Keys keys;
        ASSERT_EQ(ORVOProjSetKeysFromCRS(keys.gt, utm.crs, flags), 1) << ORVOProjLastError();
        unsigned short code = 0;
        ORVOKeyGet(keys.gt, ProjectedCSTypeGeoKey, &code, 0, 1);
        EXPECT_EQ(code, flags != 0 ? KvUserDefined : 32633);
        EXPECT_EQ(ORVOProjCheckKeys(keys.gt, utm.crs), 1) << ORVOProjLastError();

        // The system of the keys is the same one, as text too.
        ORVOProjCRS *back = ORVOProjCRSFromKeys(keys.gt);
        ASSERT_NE(back, nullptr);
        EXPECT_NE(Take(ORVOProjCRSAsProjString(back)).find("+proj=utm +zone=33"),
                  std::string::npos);
        ORVOProjCRSFree(back);

        // A false easting off by 1 m is found and named.
        if (flags != 0) {
            // UTM has a false easting of 500000 m, so 500001 shifts the system by 1 m.
            ORVOKeySet(keys.gt, ProjFalseEastingGeoKey, TYPE_DOUBLE, 1, 500001.0);
            EXPECT_EQ(ORVOProjCheckKeys(keys.gt, utm.crs), 0);
            EXPECT_NE(std::strstr(ORVOProjLastError(), "the projection differs by up to 0.9999"),
                      nullptr)
                << ORVOProjLastError();
        }
    }
}

TEST(ProjBridge, ARefusedSystemLeavesTheKeysAsTheyWere)
{
    Keys keys;
    ORVOKeySet(keys.gt, GTModelTypeGeoKey, TYPE_SHORT, 1, ModelTypeGeographic);
    ORVOKeySet(keys.gt, GeographicTypeGeoKey, TYPE_SHORT, 1, 4326);
    const Crs mollweide("ESRI:54009");
    ASSERT_NE(mollweide.crs, nullptr);
    EXPECT_EQ(ORVOProjSetKeysFromCRS(keys.gt, mollweide.crs, 0), 0);
    EXPECT_NE(std::strstr(ORVOProjLastError(), "Mollweide"), nullptr);
    // Still the two keys set above: the refusal neither added nor removed one.
    EXPECT_EQ(keys.gt->NumKeys, 2);
}

TEST(ProjBridge, CornersWithoutModelTagsSayWhy)
{
    Keys keys;
    ORVOProjCorner corners[5];
    EXPECT_EQ(ORVOProjImageCorners(keys.gt, nullptr, nullptr, corners), 0);
    EXPECT_NE(std::strstr(ORVOProjLastError(), "tie point"), nullptr);
}

// Each thread makes and uses systems of its own at the same time.
TEST(ProjBridge, ThreadsUseSystemsOfTheirOwn)
{
    const char *specs[] = {"EPSG:2154", "EPSG:3857", "EPSG:27700", "EPSG:4326"};
    std::vector<std::thread> threads;
    // One slot per thread, so the counts need no lock. The elements are int because vector<bool>
    // packs neighbours into shared bytes.
    std::vector<int> agreed(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                const Crs c(specs[t]);
                Keys keys;
                // Adds 1 only when creating, writing and checking all succeed; && stops at the
                // first failure. Five good rounds give 5.
                agreed[t] += c.crs != nullptr &&
                             ORVOProjSetKeysFromCRS(keys.gt, c.crs, ORVO_PROJ_USER_DEFINED) != 0 &&
                             ORVOProjCheckKeys(keys.gt, c.crs) != 0;
            }
        });
    // Joining first makes every count final before it is read.
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(agreed, (std::vector<int>{5, 0, 5, 5})); // pseudo-Mercator: no keys for it
}

} // namespace
