// SHORT keys of several values, set with ORVOKeySetShorts.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/tiff_fixture.h"

using orvo_test::HandlePtr;
using orvo_test::MakeKeyDirectory;
using orvo_test::TagStore;

namespace {

using Shorts = std::vector<unsigned short>;

Shorts Values(ORVO *gt, int key)
{
    int type = 0;
    const int count = ORVOKeyInfo(gt, key, nullptr, &type);
    if (count == 0 || type != TYPE_SHORT)
        return {};
    Shorts v(static_cast<size_t>(count));
    if (ORVOKeyGet(gt, key, v.data(), 0, 0) != count)
        return {};
    return v;
}

Shorts Sequence(int count, int start)
{
    Shorts v;
    for (int i = 0; i < count; ++i)
        v.push_back(static_cast<unsigned short>(start + i));
    return v;
}

TEST(KeySetShorts, ArraysReadBackAndSurviveAWrite)
{
    TagStore store;
    HandlePtr gt(ORVONewX(store.tif(), 0));
    store.Install(gt.get());
    const Shorts five = {1, 2, 65535, 0, 40000};
    ASSERT_EQ(ORVOKeySetShorts(gt.get(), 5000, 5, five.data()), 1);
    ASSERT_EQ(ORVOKeySet(gt.get(), GTModelTypeGeoKey, TYPE_SHORT, 1, 1), 1);
    EXPECT_EQ(Values(gt.get(), 5000), five);
    EXPECT_TRUE(gt->Flags & FlagModified);
    int size = 0;
    EXPECT_EQ(ORVOKeyInfo(gt.get(), 5000, &size, nullptr), 5);
    EXPECT_EQ(size, 2);
    unsigned short part[2] = {};
    EXPECT_EQ(ORVOKeyGet(gt.get(), 5000, part, 3, 0), 2);
    EXPECT_EQ(Shorts(part, part + 2), Shorts({0, 40000}));

    // One value is held inline, as ORVOKeySet holds it.
    const unsigned short one = 7;
    ASSERT_EQ(ORVOKeySetShorts(gt.get(), 5001, 1, &one), 1);
    EXPECT_EQ(Values(gt.get(), 5001), Shorts({7}));

    ASSERT_EQ(ORVOWriteKeys(gt.get()), 1);
    // Entries in key order, the array right behind them.
    EXPECT_EQ(
        *store.Shorts(GeoKeyDirectoryTag),
        MakeKeyDirectory(
            {{GTModelTypeGeoKey, 0, 1, 1}, {5000, GeoKeyDirectoryTag, 5, 16}, {5001, 0, 1, 7}},
            five));
    HandlePtr again(store.NewHandle());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Values(again.get(), 5000), five);
    EXPECT_EQ(Values(again.get(), 5001), Shorts({7}));
}

TEST(KeySetShorts, ReplacingKeepsEveryOtherArrayIntact)
{
    // Loaded arrays that share values: setting one must not change the other.
    TagStore store;
    store.SetShorts(GeoKeyDirectoryTag, MakeKeyDirectory({{2048, GeoKeyDirectoryTag, 3, 12},
                                                          {2050, GeoKeyDirectoryTag, 2, 13}},
                                                         {11, 22, 33}));
    store.SetAscii(GeoAsciiParamsTag, "text|");
    HandlePtr gt(store.NewHandle());
    ASSERT_NE(gt, nullptr);
    ASSERT_EQ(ORVOKeySet(gt.get(), 1026, TYPE_ASCII, 0, "citation"), 1);

    struct Step {
        int key;
        Shorts values;
    } steps[] = {
        {2048, {7, 8}},          // fewer values than it held
        {2050, {1, 2, 3, 4, 5}}, // more values
        {1026, {9, 9, 9}},       // a text key becomes an array
        {2048, {6}},             // an array becomes one inline value
    };
    std::map<int, Shorts> expected = {{2048, {11, 22, 33}}, {2050, {22, 33}}};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.key);
        ASSERT_EQ(ORVOKeySetShorts(gt.get(), step.key, static_cast<int>(step.values.size()),
                                   step.values.data()),
                  1);
        expected[step.key] = step.values;
        for (const auto &[key, values] : expected)
            EXPECT_EQ(Values(gt.get(), key), values) << key;
    }
    EXPECT_EQ(gt->NumKeys, 3);
    ASSERT_EQ(ORVOWriteKeys(gt.get()), 1);
    HandlePtr again(store.NewHandle());
    ASSERT_NE(again, nullptr);
    for (const auto &[key, values] : expected)
        EXPECT_EQ(Values(again.get(), key), values) << key;

    // ORVOKeySet of one value turns an array into an inline value too.
    ASSERT_EQ(ORVOKeySet(again.get(), 2050, TYPE_SHORT, 1, 4), 1);
    EXPECT_EQ(Values(again.get(), 2050), Shorts({4}));
}

TEST(KeySetShorts, ShortsGrowPastTheSpareRoom)
{
    // Far more values than the 1000 spare ones: the block grows and the
    // arrays already set move with it.
    TagStore store;
    HandlePtr gt(ORVONewX(store.tif(), 0));
    store.Install(gt.get());
    for (int i = 0; i < 12; ++i) {
        const Shorts values = Sequence(300, i * 1000);
        ASSERT_EQ(ORVOKeySetShorts(gt.get(), 6000 + i, 300, values.data()), 1) << i;
    }
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(Values(gt.get(), 6000 + i), Sequence(300, i * 1000)) << i;
    ASSERT_EQ(ORVOWriteKeys(gt.get()), 1);
    HandlePtr again(store.NewHandle());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Values(again.get(), 6011), Sequence(300, 11000));
}

// A key set from values the handle itself holds (a host copying one key
// into another through the public records): the old storage is given back
// only after the copy, and overlapping doubles are moved, not copied.
TEST(KeySetShorts, ValuesFromTheHandlesOwnKeysAreCopiedBeforeTheyAreFreed)
{
    TagStore store;
    HandlePtr gt(ORVONewX(store.tif(), 0));
    store.Install(gt.get());
    auto record = [&](int key) { return gt->Keys[gt->KeyIndex[key]]; };

    // 900 values more than fill the spare room: Shorts grows under them.
    const Shorts many = Sequence(900, 100);
    ASSERT_EQ(ORVOKeySetShorts(gt.get(), 6000, 900, many.data()), 1);
    ASSERT_EQ(ORVOKeySetShorts(gt.get(), 6001, 900,
                               static_cast<const unsigned short *>(record(6000).Data)),
              1);
    EXPECT_EQ(Values(gt.get(), 6001), many);
    EXPECT_EQ(Values(gt.get(), 6000), many);

    // A text key set again from its own value, shorter and then longer.
    ASSERT_EQ(ORVOKeySet(gt.get(), GTCitationGeoKey, TYPE_ASCII, 0, "a citation"), 1);
    ASSERT_EQ(ORVOKeySet(gt.get(), GTCitationGeoKey, TYPE_ASCII, 0,
                         static_cast<const char *>(record(GTCitationGeoKey).Data) + 2),
              1);
    char text[32] = {};
    ASSERT_EQ(ORVOKeyGet(gt.get(), GTCitationGeoKey, text, 0, sizeof text), 9);
    EXPECT_STREQ(text, "citation");
    ASSERT_EQ(ORVOKeySet(gt.get(), PCSCitationGeoKey, TYPE_ASCII, 0, "x"), 1);
    ASSERT_EQ(ORVOKeySet(gt.get(), PCSCitationGeoKey, TYPE_ASCII, 0,
                         static_cast<const char *>(record(GTCitationGeoKey).Data)),
              1);
    ASSERT_EQ(ORVOKeyGet(gt.get(), PCSCitationGeoKey, text, 0, sizeof text), 9);
    EXPECT_STREQ(text, "citation");

    // Doubles (any key of three) written over in place from their own
    // later values.
    const double three[] = {1.5, 2.5, 3.5};
    ASSERT_EQ(ORVOKeySet(gt.get(), 6100, TYPE_DOUBLE, 3, three), 1);
    ASSERT_EQ(ORVOKeySet(gt.get(), 6100, TYPE_DOUBLE, 2,
                         static_cast<const double *>(record(6100).Data) + 1),
              1);
    double two[2] = {};
    ASSERT_EQ(ORVOKeyGet(gt.get(), 6100, two, 0, 2), 2);
    EXPECT_EQ(two[0], 2.5);
    EXPECT_EQ(two[1], 3.5);
}

TEST(KeySetShorts, RefusalsChangeNothing)
{
    HandlePtr gt(ORVONewX(nullptr, 0));
    ASSERT_EQ(ORVOKeySet(gt.get(), 1024, TYPE_SHORT, 1, 1), 1);
    gt->Flags = 0;
    const Shorts values = Sequence(4, 1);
    const Shorts big(65536, 1);
    struct Case {
        const char *what;
        ORVO *handle;
        int key, count;
        const unsigned short *values;
    } cases[] = {
        {"null handle", nullptr, 1025, 2, values.data()},
        {"null values", gt.get(), 1025, 2, nullptr},
        {"no values", gt.get(), 1025, 0, values.data()},
        {"negative count", gt.get(), 1025, -1, values.data()},
        {"count beyond 16 bits", gt.get(), 1025, 65536, big.data()},
        {"key id below 0", gt.get(), -1, 2, values.data()},
        {"key id beyond 65535", gt.get(), 65536, 2, values.data()},
        // 65535 values do not fit behind the directory entries.
        {"array beyond the tag", gt.get(), 1025, 65535, big.data()},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ORVOKeySetShorts(c.handle, c.key, c.count, c.values), 0) << c.what;
        EXPECT_EQ(gt->NumKeys, 1) << c.what;
        EXPECT_EQ(gt->Flags, 0) << c.what;
    }
    // A full handle takes no new key.
    for (int i = 1; i < 99; ++i)
        ASSERT_EQ(ORVOKeySet(gt.get(), 5000 + i, TYPE_SHORT, 1, i), 1) << i;
    EXPECT_EQ(ORVOKeySetShorts(gt.get(), 7000, 2, values.data()), 0);
    EXPECT_EQ(ORVOKeyInfo(gt.get(), 7000, nullptr, nullptr), 0);
}

} // namespace
