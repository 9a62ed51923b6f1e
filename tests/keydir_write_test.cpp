// Writing the key directory back into the GeoTIFF tags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/key_values.h"
#include "support/tiff_fixture.h"

using orvo_test::GeoTags;
using orvo_test::HandlePtr;
using orvo_test::KeyEntry;
using orvo_test::KeyText;
using orvo_test::MakeKeyDirectory;
using orvo_test::TagStore;

namespace {

using Shorts = std::vector<unsigned short>;

// Sets, changes and deletes keys on a handle, calls ORVOWriteKeys, and compares the directory,
// double and text tags that come out with the expected values. The first two tests go through real
// TIFF files, the rest through TagStore, which keeps tags in memory and counts the set calls. A
// successful write lays the entries out in key order and clears FlagModified; a failed one must
// leave the flag set so that the same handle can try again. Several tests then load a second
// handle from the result to show that the written offsets lead to the right values.
TEST(WriteKeys, FileRoundTripInKeyOrder)
{
    orvo_test::TempDir dir;
    const std::string path = dir.file("written.tif");
    const double params[3] = {6378137.0, 0.0, 298.257223563};
    // Starts at -1 because a failed ASSERT inside the lambda leaves only the lambda. The check
    // after it then sees that the write was never reached, which differs from a write that
    // returned 0.
    int written = -1;
    ASSERT_TRUE(orvo_test::WriteTiff(path, {}, [&](TIFF *tif) {
        HandlePtr gt(ORVONewX(tif, 0));
        ASSERT_NE(gt, nullptr);
        // The keys are set out of order on purpose, and "World!" before "Hello", so that the
        // sorted result can't come from insertion order.
        ORVOKeySet(gt.get(), ProjectedCSTypeGeoKey, TYPE_SHORT, 1, 32631);
        ORVOKeySet(gt.get(), GTModelTypeGeoKey, TYPE_SHORT, 1, ModelTypeProjected);
        ORVOKeySet(gt.get(), GeographicTypeGeoKey, TYPE_SHORT, 1, 4326);
        ORVOKeySet(gt.get(), PCSCitationGeoKey, TYPE_ASCII, 0, "World!");
        ORVOKeySet(gt.get(), GTCitationGeoKey, TYPE_ASCII, 0, "Hello");
        ORVOKeySet(gt.get(), GeogSemiMajorAxisGeoKey, TYPE_DOUBLE, 3, params);
        written = ORVOWriteKeys(gt.get());
        EXPECT_EQ(gt->Flags & FlagModified, 0);
    }));
    EXPECT_EQ(written, 1);

    const auto tags = orvo_test::ReadGeoTags(path);
    ASSERT_TRUE(tags);
    // Texts are packed in key order, each with a closing bar: "Hello|" takes 6 characters at
    // offset 0, so "World!|" takes 7 from offset 6.
    const Shorts expected = MakeKeyDirectory({
        {GTModelTypeGeoKey, 0, 1, ModelTypeProjected},
        {GTCitationGeoKey, GeoAsciiParamsTag, 6, 0},
        {GeographicTypeGeoKey, 0, 1, 4326},
        {GeogSemiMajorAxisGeoKey, GeoDoubleParamsTag, 3, 0},
        {ProjectedCSTypeGeoKey, 0, 1, 32631},
        {PCSCitationGeoKey, GeoAsciiParamsTag, 7, 6},
    });
    EXPECT_EQ(tags->key_directory, expected);
    EXPECT_EQ(tags->ascii_params, std::optional<std::string>("Hello|World!|"));
    EXPECT_EQ(tags->double_params, std::vector<double>(params, params + 3));

    // Opened again, the file yields the same keys.
    orvo_test::TiffPtr tif = orvo_test::OpenTiff(path);
    HandlePtr gt(ORVONew(tif.get()));
    ASSERT_NE(gt, nullptr);
    EXPECT_EQ(gt->NumKeys, 6);
    EXPECT_EQ(KeyText(gt.get(), GTCitationGeoKey), "Hello");
    EXPECT_EQ(KeyText(gt.get(), PCSCitationGeoKey), "World!");
    unsigned short pcs = 0;
    EXPECT_EQ(ORVOKeyGet(gt.get(), ProjectedCSTypeGeoKey, &pcs, 0, 1), 1);
    EXPECT_EQ(pcs, 32631);
    double d[3] = {};
    // A count of 0 asks for all the values, and the return value tells how many there were.
    EXPECT_EQ(ORVOKeyGet(gt.get(), GeogSemiMajorAxisGeoKey, d, 0, 0), 3);
    EXPECT_EQ(d[2], 298.257223563);
}

TEST(WriteKeys, UpdatingAFileKeepsItsOtherKeys)
{
    orvo_test::TempDir dir;
    const std::string path = dir.file("update.tif");
    GeoTags tags;
    tags.key_directory = MakeKeyDirectory({{GTModelTypeGeoKey, 0, 1, 2},
                                           {GTCitationGeoKey, GeoAsciiParamsTag, 4, 0},
                                           {GeographicTypeGeoKey, 0, 1, 4267}});
    tags.ascii_params = "old|";
    tags.key_directory[2] = 2; // MinorRevision 2 is written back as it is
    ASSERT_TRUE(orvo_test::WriteTiff(path, tags));
    {
        orvo_test::TiffPtr tif = orvo_test::OpenTiff(path, "r+");
        ASSERT_NE(tif, nullptr);
        HandlePtr gt(ORVONew(tif.get()));
        ASSERT_NE(gt, nullptr);
        ASSERT_EQ(ORVOKeySet(gt.get(), GeographicTypeGeoKey, TYPE_SHORT, 1, 4326), 1);
        ASSERT_EQ(ORVOKeySet(gt.get(), GTCitationGeoKey, TYPE_ASCII, 0, "a new citation"), 1);
        ASSERT_EQ(ORVOWriteKeys(gt.get()), 1);
        // ORVOWriteKeys only sets the tags on the open TIFF; this call puts the changed directory
        // into the file. The block then closes the file before it is read again.
        ASSERT_EQ(TIFFRewriteDirectory(tif.get()), 1);
    }
    const auto back = orvo_test::ReadGeoTags(path);
    ASSERT_TRUE(back);
    // "a new citation" has 14 characters and its bar makes 15. It replaces the old text instead of
    // being added behind it, so the offset is still 0.
    std::vector<unsigned short> expected =
        MakeKeyDirectory({{GTModelTypeGeoKey, 0, 1, 2},
                          {GTCitationGeoKey, GeoAsciiParamsTag, 15, 0},
                          {GeographicTypeGeoKey, 0, 1, 4326}});
    // MakeKeyDirectory puts 0 in this place, so the kept revision is set by hand.
    expected[2] = 2;
    EXPECT_EQ(back->key_directory, expected);
    EXPECT_EQ(back->ascii_params, std::optional<std::string>("a new citation|"));
}

TEST(WriteKeys, OnlyTagsWithContentAreSet)
{
    TagStore store;
    store.SetAscii(GeoAsciiParamsTag, "kept|");
    store.SetDoubles(GeoDoubleParamsTag, {1.0});
    // The argument 0 starts a handle without keys, although the store already has tags. The write
    // below must leave the text and double tags alone, as it has nothing to put in them.
    HandlePtr gt(store.NewHandle(0));
    ASSERT_NE(gt, nullptr);
    // An empty new directory is written as the header alone.
    ASSERT_EQ(ORVOWriteKeys(gt.get()), 1);
    EXPECT_EQ(store.Shorts(GeoKeyDirectoryTag), Shorts({1, 1, 0, 0}));
    EXPECT_EQ(store.SetCalls(GeoAsciiParamsTag), 0);
    EXPECT_EQ(store.SetCalls(GeoDoubleParamsTag), 0);
    EXPECT_EQ(store.Ascii(GeoAsciiParamsTag), std::optional<std::string>("kept|"));

    // Nothing changed since: nothing is set again.
    ASSERT_EQ(ORVOWriteKeys(gt.get()), 1);
    // Counts the calls for all tags: the single one is the header set by the first write, and the
    // second write added none.
    EXPECT_EQ(store.SetCalls(), 1);

    // No TIFF file: nothing can be written once there is something to write.
    ORVOKeySet(gt.get(), GTModelTypeGeoKey, TYPE_SHORT, 1, 1);
    // Setting the key marked the handle as modified, so this write can't return early as the one
    // before it did.
    gt->Tif = nullptr;
    EXPECT_EQ(ORVOWriteKeys(gt.get()), 0);
    EXPECT_NE(gt->Flags & FlagModified, 0);
}

// SetTag of the store, refusing the one tag that g_refused_tag names.
int g_refused_tag = 0;
int SetTagRefusingOne(TIFF *tif, int tag, int count, void *value)
{
    if (tag == g_refused_tag)
        return 0;
    // Goes through the store's own method table, not the handle's, whose SetTag now points at this
    // function and would recurse without end.
    return TagStore::From(tif)->methods().SetTag(tif, tag, count, value);
}

TEST(WriteKeys, RefusedTagFailsTheWriteAndKeepsTheHandleModified)
{
    for (int refused : {GeoKeyDirectoryTag, GeoDoubleParamsTag, GeoAsciiParamsTag}) {
        TagStore store;
        HandlePtr gt(store.NewHandle(0));
        ASSERT_NE(gt, nullptr);
        ASSERT_EQ(ORVOKeySet(gt.get(), GTModelTypeGeoKey, TYPE_SHORT, 1, 1), 1);
        ASSERT_EQ(ORVOKeySet(gt.get(), GTCitationGeoKey, TYPE_ASCII, 0, "cite"), 1);
        ASSERT_EQ(ORVOKeySet(gt.get(), 2057, TYPE_DOUBLE, 1, 6378137.0), 1);
        g_refused_tag = refused;
        gt->Methods.SetTag = SetTagRefusingOne;
        EXPECT_EQ(ORVOWriteKeys(gt.get()), 0) << refused;
        EXPECT_NE(gt->Flags & FlagModified, 0) << refused;
        // Checks only the refused tag and makes no claim about the other two, which may or may not
        // have been set before the failure.
        EXPECT_FALSE(store.Has(refused)) << refused;

        // Once the tag is taken, the same handle writes everything.
        g_refused_tag = 0;
        // This works only because the failed write left FlagModified set; with the flag cleared
        // the handle would have nothing to write.
        EXPECT_EQ(ORVOWriteKeys(gt.get()), 1) << refused;
        EXPECT_EQ(gt->Flags & FlagModified, 0) << refused;
        EXPECT_EQ(store.Shorts(GeoKeyDirectoryTag),
                  MakeKeyDirectory({{GTModelTypeGeoKey, 0, 1, 1},
                                    {GTCitationGeoKey, GeoAsciiParamsTag, 5, 0},
                                    {2057, GeoDoubleParamsTag, 1, 0}}))
            << refused;
        // A single "cite|" shows that the failed attempt left nothing behind in the text, such as
        // a second copy.
        EXPECT_EQ(store.Ascii(GeoAsciiParamsTag), std::optional<std::string>("cite|")) << refused;
        EXPECT_EQ(store.Doubles(GeoDoubleParamsTag), std::vector<double>({6378137.0})) << refused;
    }
}

TEST(WriteKeys, DirectoryFollowsAddsAndDeletes)
{
    TagStore store;
    store.SetShorts(GeoKeyDirectoryTag, MakeKeyDirectory({{GTModelTypeGeoKey, 0, 1, 1},
                                                          {2057, GeoDoubleParamsTag, 1, 0},
                                                          {3082, GeoDoubleParamsTag, 1, 1}}));
    store.SetDoubles(GeoDoubleParamsTag, {10.0, 20.0});
    HandlePtr gt(store.NewHandle());
    ASSERT_NE(gt, nullptr);

    // Deleting a DOUBLE key: its double stays, the others keep their offsets.
    ASSERT_EQ(ORVOKeySet(gt.get(), 2057, TYPE_DOUBLE, -1), 1);
    ASSERT_EQ(ORVOWriteKeys(gt.get()), 1);
    // Key 3082 still points at index 1, where 20.0 is. Closing the gap in the doubles would mean
    // changing the offset of each later key.
    EXPECT_EQ(store.Shorts(GeoKeyDirectoryTag),
              MakeKeyDirectory({{GTModelTypeGeoKey, 0, 1, 1}, {3082, GeoDoubleParamsTag, 1, 1}}));
    EXPECT_EQ(store.Doubles(GeoDoubleParamsTag), std::vector<double>({10.0, 20.0}));

    ASSERT_EQ(ORVOKeySet(gt.get(), 1025, TYPE_SHORT, 1, 2), 1);
    ASSERT_EQ(ORVOWriteKeys(gt.get()), 1);
    // The header's 4 SHORTs and three entries of 4 each, for keys 1024, 1025 and 3082.
    EXPECT_EQ(store.Shorts(GeoKeyDirectoryTag)->size(), 16u);
    EXPECT_EQ(gt->NumShorts, 16);
}

TEST(WriteKeys, SeveralValuedShortKeysStayIntact)
{
    // Three SHORT arrays: one right behind the entries, one sharing values
    // with it, one far out in the spare room (which reads as zeros).
    const Shorts dir = MakeKeyDirectory({{GTModelTypeGeoKey, 0, 1, 1},
                                         {2048, GeoKeyDirectoryTag, 3, 20},
                                         {2049, GeoKeyDirectoryTag, 2, 500},
                                         {2050, GeoKeyDirectoryTag, 2, 21}},
                                        {11, 22, 33});
    TagStore store;
    store.SetShorts(GeoKeyDirectoryTag, dir);
    HandlePtr gt(store.NewHandle());
    ASSERT_NE(gt, nullptr);
    unsigned short v[3] = {};
    ASSERT_EQ(ORVOKeyGet(gt.get(), 2048, v, 0, 0), 3);
    EXPECT_EQ(v[1], 22);

    // New entries grow over where the arrays were loaded.
    for (int key : {3072, 3073, 3074, 3075})
        ASSERT_EQ(ORVOKeySet(gt.get(), key, TYPE_SHORT, 1, key - 3000), 1);
    ASSERT_EQ(ORVOWriteKeys(gt.get()), 1);
    const Shorts out = *store.Shorts(GeoKeyDirectoryTag);
    const int entriesEnd = 4 + 4 * 8;
    // The arrays follow the 36 SHORTs of header and entries. Each key gets its own copy, so the
    // shared values are written twice: 36 + 3 + 2 + 2 = 43.
    ASSERT_EQ(out.size(), static_cast<size_t>(entriesEnd + 3 + 2 + 2));
    // The handle still reads the same values from where they went ...
    ASSERT_EQ(ORVOKeyGet(gt.get(), 2048, v, 0, 0), 3);
    EXPECT_EQ(Shorts(v, v + 3), Shorts({11, 22, 33}));
    ASSERT_EQ(ORVOKeyGet(gt.get(), 2050, v, 0, 0), 2);
    EXPECT_EQ(Shorts(v, v + 2), Shorts({22, 33}));

    // ... and so does a handle loaded from what was written.
    HandlePtr again(store.NewHandle());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->NumKeys, 8);
    ASSERT_EQ(ORVOKeyGet(again.get(), 2048, v, 0, 0), 3);
    EXPECT_EQ(Shorts(v, v + 3), Shorts({11, 22, 33}));
    ASSERT_EQ(ORVOKeyGet(again.get(), 2049, v, 0, 0), 2);
    EXPECT_EQ(Shorts(v, v + 2), Shorts({0, 0}));
    ASSERT_EQ(ORVOKeyGet(again.get(), 2050, v, 0, 0), 2);
    EXPECT_EQ(Shorts(v, v + 2), Shorts({22, 33}));
    ASSERT_EQ(ORVOKeyGet(again.get(), 3075, v, 0, 0), 1);
    EXPECT_EQ(v[0], 75);

    // Deleting keys shrinks the directory; the arrays stay inside it.
    for (int key : {1024, 3072, 3073, 3074, 3075})
        ASSERT_EQ(ORVOKeySet(again.get(), key, TYPE_SHORT, -1), 1);
    ASSERT_EQ(ORVOWriteKeys(again.get()), 1);
    HandlePtr third(store.NewHandle());
    ASSERT_NE(third, nullptr);
    // Three entries are left, so the size is 4 + 3 * 4 for header and entries plus 3 + 2 + 2 array
    // values, 23 in all. The offsets have to move down with the arrays.
    EXPECT_EQ(store.Shorts(GeoKeyDirectoryTag)->size(), static_cast<size_t>(4 + 12 + 7));
    ASSERT_EQ(ORVOKeyGet(third.get(), 2050, v, 0, 0), 2);
    EXPECT_EQ(Shorts(v, v + 2), Shorts({22, 33}));
}

TEST(WriteKeys, KeysWithoutValuesAreWrittenAsEmptyEntries)
{
    TagStore store;
    HandlePtr gt(store.NewHandle(0));
    // With a count of 0 the 9 is not stored: the entry comes out with count 0 and value 0.
    ASSERT_EQ(ORVOKeySet(gt.get(), GTRasterTypeGeoKey, TYPE_SHORT, 0, 9), 1);
    ASSERT_EQ(ORVOKeySet(gt.get(), GTModelTypeGeoKey, TYPE_SHORT, 1, 2), 1);
    ASSERT_EQ(ORVOKeySet(gt.get(), 3082, TYPE_DOUBLE, 0, 1.0), 1);
    ASSERT_EQ(ORVOWriteKeys(gt.get()), 1);
    EXPECT_EQ(store.Shorts(GeoKeyDirectoryTag),
              MakeKeyDirectory({{GTModelTypeGeoKey, 0, 1, 2},
                                {GTRasterTypeGeoKey, 0, 0, 0},
                                {3082, GeoDoubleParamsTag, 0, 0}}));
    // Read again, an entry without values is no key.
    HandlePtr again(store.NewHandle());
    // Of the three entries written, only the model type has a value.
    EXPECT_EQ(again->NumKeys, 1);
}

TEST(WriteKeys, FieldsBeyondSixteenBitsAreRefused)
{
    struct Case {
        const char *what;
        int doubles; // loaded from the file
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(ORVO *gt);
    };
    const Case cases[] = {
        {"a text of 70000 characters", 0,
         [](ORVO *gt) {
             // With its bar the text is 70001 characters, more than the 65535 that a 16-bit count
             // can hold.
             const std::string big(70000, 'a');
             ORVOKeySet(gt, GTCitationGeoKey, TYPE_ASCII, 0, big.c_str());
         }},
        {"texts of more than 65535 characters together", 0,
         [](ORVO *gt) {
             // Each text fits on its own with 40001 characters, and so does the second one's
             // offset of 40001; only the total of 80002 is too large.
             const std::string big(40000, 'a');
             ORVOKeySet(gt, GTCitationGeoKey, TYPE_ASCII, 0, big.c_str());
             ORVOKeySet(gt, GeogCitationGeoKey, TYPE_ASCII, 0, big.c_str());
         }},
        {"a DOUBLE key behind 70000 doubles", 70000,
         [](ORVO *gt) { ORVOKeySet(gt, 3082, TYPE_DOUBLE, 1, 1.0); }},
    };
    for (const Case &c : cases) {
        TagStore store;
        store.SetShorts(GeoKeyDirectoryTag, MakeKeyDirectory({{GTModelTypeGeoKey, 0, 1, 1}}));
        if (c.doubles > 0)
            store.SetDoubles(GeoDoubleParamsTag, std::vector<double>(c.doubles, 0.5));
        HandlePtr gt(store.NewHandle());
        ASSERT_NE(gt, nullptr);
        c.change(gt.get());
        // Setting such a key succeeds in marking the handle; the limits are enforced by the write.
        ASSERT_NE(gt->Flags & FlagModified, 0) << c.what;
        const unsigned short *shorts = gt->Shorts;
        EXPECT_EQ(ORVOWriteKeys(gt.get()), 0) << c.what;
        // The refusal has to come before the first tag is set, or the store would be left with new
        // tags beside old ones.
        EXPECT_EQ(store.SetCalls(), 0) << c.what;
        EXPECT_NE(gt->Flags & FlagModified, 0) << c.what;
        // A failed write must also keep the handle's own SHORT block, since the loaded keys may
        // still read from it.
        EXPECT_EQ(gt->Shorts, shorts) << c.what;
    }
}

} // namespace
