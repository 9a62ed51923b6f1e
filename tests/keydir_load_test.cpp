// Loading a GeoKey directory from a file (and from malformed directories
// served through a handle's own TIFF methods), and reading keys back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "keydir/keydir_internal.h"
#include "support/tiff_fixture.h"

using orvo_test::GeoTags;
using orvo_test::HandlePtr;
using orvo_test::KeyEntry;
using orvo_test::MakeKeyDirectory;
using orvo_test::TagStore;

namespace {

// A file holding an inline SHORT, a 3-value DOUBLE and a text key.
GeoTags SampleTags()
{
    GeoTags tags;
    // Each entry is key id, location, Count and a last field. Location 0 makes the last field the
    // value itself, so the model type is 1. A tag number makes it an index into that tag's values.
    tags.key_directory = MakeKeyDirectory({
        {GTModelTypeGeoKey, 0, 1, 1},
        {GTCitationGeoKey, GeoAsciiParamsTag, 7, 0},
        {GeogSemiMajorAxisGeoKey, GeoDoubleParamsTag, 3, 0},
    });
    // Three values, matching the axis key's Count 3 from index 0; a read from index 1 should
    // therefore begin with 6356752.3.
    tags.double_params = {6378137.0, 6356752.3, 298.25};
    // Seven characters with the "|", which is what the citation entry's Count 7 from index 0
    // covers.
    tags.ascii_params = "ABCDEF|";
    return tags;
}

// Owns the temporary directory and the open TIFF that a loaded handle works on. Tests keep the
// handle in a local variable, so it is released before the fixture's tif_ goes away.
class FileLoad : public ::testing::Test {
protected:
    // Writes the tags, reopens the file and loads it.
    HandlePtr Load(const GeoTags &tags, int load = 1)
    {
        // The name is the same on each call, so a second Load in one test replaces the file of the
        // first.
        const std::string path = dir_.file("load.tif");
        // The checks here are EXPECT, not ASSERT, because a gtest ASSERT needs a function
        // returning void and this one returns the handle.
        EXPECT_TRUE(orvo_test::WriteTiff(path, tags));
        tif_ = orvo_test::OpenTiff(path);
        EXPECT_NE(tif_, nullptr);
        // The handle is passed on without a check, since several tests expect null here for a
        // directory that must be refused.
        return HandlePtr(ORVONewX(tif_.get(), load));
    }
    orvo_test::TempDir dir_;
    // Declared after dir_ and so destroyed before it: the file is closed before the directory
    // object goes.
    orvo_test::TiffPtr tif_;
};

TEST_F(FileLoad, FileWithoutGeoTagsGivesEmptyUnmodifiedDirectory)
{
    HandlePtr gt = Load(GeoTags{});
    ASSERT_NE(gt, nullptr);
    // No valid result is -1, so a slot the call failed to fill would show up below.
    int versions[3] = {-1, -1, -1};
    int count = -1;
    ORVODirectoryInfo(gt.get(), versions, &count);
    EXPECT_EQ(versions[0], 1);
    EXPECT_EQ(versions[1], 1);
    EXPECT_EQ(versions[2], 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(gt->Flags & FlagModified, 0);
    // An empty directory still counts its header of four shorts, with no entries behind it.
    EXPECT_EQ(gt->NumShorts, 4);
    ORVODirectoryInfo(gt.get(), nullptr, nullptr); // both out-arguments may be null
}

TEST_F(FileLoad, ReadsEveryKindOfKey)
{
    HandlePtr gt = Load(SampleTags());
    ASSERT_NE(gt, nullptr);
    int count = 0;
    ORVODirectoryInfo(gt.get(), nullptr, &count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(gt->Flags & FlagModified, 0);
    // KeyMin and KeyMax are the lowest and highest ids loaded; the citation key lies between these
    // two.
    EXPECT_EQ(gt->KeyMin, GTModelTypeGeoKey);
    EXPECT_EQ(gt->KeyMax, GeogSemiMajorAxisGeoKey);

    // Inline SHORT into a 16-bit destination.
    unsigned short model = 0;
    // The last two arguments are the start index and the number of values wanted. The result is
    // the number of values delivered, and a wanted number of 0 means everything from the index on.
    EXPECT_EQ(ORVOKeyGet(gt.get(), GTModelTypeGeoKey, &model, 0, 1), 1);
    EXPECT_EQ(model, 1);

    // Text: six characters and "|" hold Count 7; a full read gives the text
    // and a NUL, a read of 3 gives two characters and a NUL.
    int size = 0, type = 0;
    EXPECT_EQ(ORVOKeyInfo(gt.get(), GTCitationGeoKey, &size, &type), 7);
    EXPECT_EQ(type, TYPE_ASCII);
    char text[16];
    // Filling the buffer with 'x' first means a missing NUL or a write too far can't hide behind
    // leftover zeros.
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(ORVOKeyGet(gt.get(), GTCitationGeoKey, text, 0, 0), 7);
    EXPECT_STREQ(text, "ABCDEF");
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(ORVOKeyGet(gt.get(), GTCitationGeoKey, text, 0, 3), 3);
    EXPECT_STREQ(text, "AB");
    // A read of 3 may touch three bytes and no more, so the fourth still holds the filler.
    EXPECT_EQ(text[3], 'x');

    // DOUBLE: size 8, type 7; partial reads from an index.
    EXPECT_EQ(ORVOKeyInfo(gt.get(), GeogSemiMajorAxisGeoKey, &size, &type), 3);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(type, TYPE_DOUBLE);
    double d[3] = {0, 0, 0};
    // Starting at 1 with no limit leaves 3 - 1 = 2 values, and they land at the front of d, not at
    // d[1].
    EXPECT_EQ(ORVOKeyGet(gt.get(), GeogSemiMajorAxisGeoKey, d, 1, 0), 2);
    EXPECT_EQ(d[0], 6356752.3);
    EXPECT_EQ(d[1], 298.25);
    // A start index equal to Count has nothing left to read, and a negative one is refused. Both
    // report 0 values.
    EXPECT_EQ(ORVOKeyGet(gt.get(), GeogSemiMajorAxisGeoKey, d, 3, 0), 0);
    EXPECT_EQ(ORVOKeyGet(gt.get(), GeogSemiMajorAxisGeoKey, d, -1, 1), 0);
    // Asking for 10 yields the 3 that exist. Callers have to use the returned number, since the
    // rest of their buffer is not filled.
    EXPECT_EQ(ORVOKeyGet(gt.get(), GeogSemiMajorAxisGeoKey, d, 0, 10), 3);
}

TEST_F(FileLoad, AbsentKeysAndIdsOutsideTheIdRange)
{
    HandlePtr gt = Load(SampleTags());
    ASSERT_NE(gt, nullptr);
    // The marker -7 shows, after the loop, that a failed lookup leaves both out-arguments as they
    // were.
    int size = -7, type = -7;
    double d = 0;
    // The first three ids fit 16 bits but are not in the sample. The others lie outside the id
    // range and must give 0 without being used to look up a record.
    for (int key : {0, 2048, 65535, -1, 65536, 1 << 30}) {
        EXPECT_EQ(ORVOKeyInfo(gt.get(), key, &size, &type), 0) << key;
        EXPECT_EQ(ORVOKeyGet(gt.get(), key, &d, 0, 0), 0) << key;
    }
    EXPECT_EQ(size, -7);
    EXPECT_EQ(type, -7);
}

TEST_F(FileLoad, LoadZeroIgnoresTheFileAndMarksModified)
{
    // The file does hold three keys, so the count of 0 below proves that it was not read, rather
    // than that it was empty.
    HandlePtr gt = Load(SampleTags(), 0);
    ASSERT_NE(gt, nullptr);
    int count = -1;
    ORVODirectoryInfo(gt.get(), nullptr, &count);
    EXPECT_EQ(count, 0);
    EXPECT_NE(gt->Flags & FlagModified, 0);
    // The double tag is left alone as well, not just the directory.
    EXPECT_EQ(gt->NumDoubles, 0);
}

TEST_F(FileLoad, EntryWithoutValuesIsDropped)
{
    GeoTags tags = SampleTags();
    // The entry with Count 0 sits in the middle on purpose: dropping it must not disturb the key
    // before it or the one after it.
    tags.key_directory = MakeKeyDirectory({
        {GTModelTypeGeoKey, 0, 1, 2},
        {GTRasterTypeGeoKey, 0, 0, 1},
        {GeogSemiMajorAxisGeoKey, GeoDoubleParamsTag, 3, 0},
    });
    HandlePtr gt = Load(tags);
    ASSERT_NE(gt, nullptr);
    EXPECT_EQ(gt->NumKeys, 2);
    EXPECT_EQ(ORVOKeyInfo(gt.get(), GTRasterTypeGeoKey, nullptr, nullptr), 0);
    unsigned short v = 0;
    EXPECT_EQ(ORVOKeyGet(gt.get(), GTModelTypeGeoKey, &v, 0, 1), 1);
    EXPECT_EQ(v, 2);
    double d[3];
    EXPECT_EQ(ORVOKeyGet(gt.get(), GeogSemiMajorAxisGeoKey, d, 0, 0), 3);
    EXPECT_EQ(d[2], 298.25);
}

TEST_F(FileLoad, DoublesBeyondTheTagReadZerosFromTheSpareRoom)
{
    GeoTags tags = SampleTags();
    // Two values from index 5 end at 7, while the tag holds 3. The range still lies within the
    // zero-filled room added behind the tag's values.
    tags.key_directory = MakeKeyDirectory({{GeogSemiMajorAxisGeoKey, GeoDoubleParamsTag, 2, 5}});
    HandlePtr gt = Load(tags);
    ASSERT_NE(gt, nullptr);
    // NumDoubles rises from 3 to 7 so that it covers the last value a loaded key refers to.
    EXPECT_EQ(gt->NumDoubles, 7);
    // Starting from 1 makes sure the zeros checked below were really copied.
    double d[2] = {1, 1};
    EXPECT_EQ(ORVOKeyGet(gt.get(), GeogSemiMajorAxisGeoKey, d, 0, 0), 2);
    EXPECT_EQ(d[0], 0.0);
    EXPECT_EQ(d[1], 0.0);
}

TEST_F(FileLoad, RefusedDirectories)
{
    struct Case {
        const char *what;
        std::vector<unsigned short> dir;
    };
    std::vector<unsigned short> version2 = MakeKeyDirectory({{GTModelTypeGeoKey, 0, 1, 1}});
    // The first short of the header is the directory version; the loader takes 1 and refuses 2.
    version2[0] = 2;
    // The sample text has 7 characters, so index 7 is its end and 9 lies beyond it. In the second
    // case the first entry is good, yet one entry with an unknown location refuses the whole
    // directory.
    const Case cases[] = {
        {"KeyDirectoryVersion 2", version2},
        {"unknown location", MakeKeyDirectory({{GTModelTypeGeoKey, 0, 1, 1}, {2048, 33550, 1, 0}})},
        {"text starting at the end",
         MakeKeyDirectory({{GTCitationGeoKey, GeoAsciiParamsTag, 2, 7}})},
        {"text starting past the end",
         MakeKeyDirectory({{GTCitationGeoKey, GeoAsciiParamsTag, 1, 9}})},
    };
    for (const Case &c : cases) {
        GeoTags tags = SampleTags();
        tags.key_directory = c.dir;
        EXPECT_EQ(Load(tags), nullptr) << c.what;
        // Closes this round's file before the next Load writes another to the same path.
        tif_.reset();
    }
}

TEST_F(FileLoad, TextKeysAtTheEdgesOfTheTextTag)
{
    GeoTags tags = SampleTags();
    tags.ascii_params = "ABCDEF|GH"; // L = 9
    tags.key_directory = MakeKeyDirectory({
        {1026, GeoAsciiParamsTag, 1, 9}, // one character at the very end: empty text
        {2049, GeoAsciiParamsTag, 5, 7}, // runs past the end: cut to "GH"
        {3073, GeoAsciiParamsTag, 3, 0}, // no "|": keeps its characters and Count
        {4097, GeoAsciiParamsTag, 3, 7}, // runs up to the terminator: "GH"
    });
    HandlePtr gt = Load(tags);
    ASSERT_NE(gt, nullptr);
    char buf[16];
    // The single value is the NUL, so even an empty text reports 1, not 0.
    EXPECT_EQ(ORVOKeyGet(gt.get(), 1026, buf, 0, 0), 1);
    EXPECT_STREQ(buf, "");
    // Index 7 with Count 5 would end at 12, past the 9 characters. Two characters remain, and with
    // the NUL the key's count becomes 3.
    EXPECT_EQ(ORVOKeyInfo(gt.get(), 2049, nullptr, nullptr), 3);
    EXPECT_EQ(ORVOKeyGet(gt.get(), 2049, buf, 0, 0), 3);
    EXPECT_STREQ(buf, "GH");
    // The entry covers "ABC" with no closing "|" to give up for the NUL, so Count stays 3 and a
    // read loses the last letter instead.
    EXPECT_EQ(ORVOKeyInfo(gt.get(), 3073, nullptr, nullptr), 3);
    EXPECT_EQ(ORVOKeyGet(gt.get(), 3073, buf, 0, 0), 3);
    EXPECT_STREQ(buf, "AB"); // the full read puts its NUL over the last character
    // Index 7 plus Count 3 ends at 10, which is the 9 characters and their terminator, so nothing
    // needs cutting.
    EXPECT_EQ(ORVOKeyGet(gt.get(), 4097, buf, 0, 0), 3);
    EXPECT_STREQ(buf, "GH");
}

// Text tags whose length with its terminator no longer fits 16 bits load
// whole: a key at either end reads its text.
TEST_F(FileLoad, TextTagsOfSixteenBitLengthsLoad)
{
    // With the terminator these become 65536 and 65537, both beyond the largest 16-bit value,
    // 65535.
    for (size_t length : {65535u, 65536u}) {
        GeoTags tags;
        std::string text = "first|";
        // The filler leaves exactly 5 characters for "last|", so that key starts at length - 5.
        // For the longer text this is 65531, which still fits the entry's 16-bit index.
        text += std::string(length - text.size() - 5, 'x');
        text += "last|";
        ASSERT_EQ(text.size(), length);
        tags.ascii_params = text;
        tags.key_directory = MakeKeyDirectory({
            {GTCitationGeoKey, GeoAsciiParamsTag, 6, 0},
            {GeogCitationGeoKey, GeoAsciiParamsTag, 5, static_cast<unsigned short>(length - 5)},
        });
        HandlePtr gt = Load(tags);
        ASSERT_NE(gt, nullptr) << length;
        char buf[16];
        EXPECT_EQ(ORVOKeyGet(gt.get(), GTCitationGeoKey, buf, 0, 0), 6) << length;
        EXPECT_STREQ(buf, "first") << length;
        // Four letters, with the NUL taking the place of the "|", make 5.
        EXPECT_EQ(ORVOKeyGet(gt.get(), GeogCitationGeoKey, buf, 0, 0), 5) << length;
        EXPECT_STREQ(buf, "last") << length;

        ORVOTIFFMethods m;
        _ORVOSetDefaultTIFF(&m);
        int count = 0;
        void *values = nullptr;
        ASSERT_NE(m.GetTag(tif_.get(), GeoAsciiParamsTag, &count, &values), 0);
        // Reads the tag directly because the keys alone would not show a wrong count. Kept in 16
        // bits, these two counts would wrap to 0 and 1.
        EXPECT_EQ(count, static_cast<int>(length) + 1);
        // The block returned by GetTag belongs to the caller, who has to release it with
        // _ORVOFree.
        _ORVOFree(values);
    }
}

TEST_F(FileLoad, TextKeyWithoutATextTagFails)
{
    GeoTags tags = SampleTags();
    // The citation entry now points into a tag that is not there. For text this fails the load,
    // whereas a missing double tag leaves its key reading zeros.
    tags.ascii_params.reset();
    EXPECT_EQ(Load(tags), nullptr);
}

// ---- Directories libtiff would not write, served by a tag store.

// A GetTag that finds g_unreadable_tag but, as when memory runs out,
// cannot copy it: it stores the count and returns 0.  With g_store_count
// false it answers as for an absent tag instead.
int g_unreadable_tag = 0;
bool g_store_count = true;
int GetTagUnreadable(TIFF *tif, int tag, int *count, void **value)
{
    // The store answers first, so the count reported with the failure is the real one.
    const int result = TagStore::From(tif)->methods().GetTag(tif, tag, count, value);
    if (tag != g_unreadable_tag || result == 0)
        return result;
    // A caller that gets 0 has no block to release, so the copy the store made must be freed here.
    _ORVOFree(*value);
    *value = nullptr;
    // The count is what separates the two cases: 0 returned with a positive count means present
    // but unreadable, and with a count of 0 means absent.
    if (!g_store_count)
        *count = 0;
    return 0;
}

TEST(UnreadableTags, TagThatIsThereButCannotBeCopiedFailsTheLoad)
{
    const GeoTags tags = SampleTags();
    TagStore store;
    store.SetShorts(GeoKeyDirectoryTag, tags.key_directory);
    store.SetDoubles(GeoDoubleParamsTag, tags.double_params);
    store.SetAscii(GeoAsciiParamsTag, *tags.ascii_params);
    // A copy is changed, not the store's own table. GetTagUnreadable forwards to the store's
    // GetTag, so putting it in that table would make it call itself.
    ORVOTIFFMethods methods = store.methods();
    methods.GetTag = GetTagUnreadable;
    // One tag fails per round while the other two stay readable, so each tag's own check has to
    // stop the load.
    for (int tag : {GeoKeyDirectoryTag, GeoDoubleParamsTag, GeoAsciiParamsTag}) {
        g_unreadable_tag = tag;
        g_store_count = true;
        HandlePtr gt(orvo::keydir::NewHandle(store.tif(), 1, methods));
        EXPECT_EQ(gt, nullptr) << tag;
    }
    // Taken for absent, the double tag leaves its key reading zeros.
    g_unreadable_tag = GeoDoubleParamsTag;
    g_store_count = false;
    HandlePtr gt(orvo::keydir::NewHandle(store.tif(), 1, methods));
    ASSERT_NE(gt, nullptr);
    EXPECT_EQ(gt->NumKeys, 3);
    // Turns the failure off again, as the variable outlives this test.
    g_unreadable_tag = 0;
}

TEST(MalformedDirectory, NumberOfKeysBeyondTheEntriesIsCutShort)
{
    TagStore store;
    std::vector<unsigned short> dir =
        MakeKeyDirectory({{GTModelTypeGeoKey, 0, 1, 1}, {GTRasterTypeGeoKey, 0, 1, 2}});
    // The fourth short of the header is the number of keys; it now claims 500 where two entries
    // follow.
    dir[3] = 500;
    dir.push_back(3072); // half an entry: not loaded
    dir.push_back(0);
    store.SetShorts(GeoKeyDirectoryTag, dir);
    HandlePtr gt(store.NewHandle());
    ASSERT_NE(gt, nullptr);
    // The tag has 4 + 2*4 + 2 = 14 shorts, so (14 - 4) / 4 gives two whole entries whatever the
    // header claims.
    EXPECT_EQ(gt->NumKeys, 2);
    unsigned short v = 0;
    EXPECT_EQ(ORVOKeyGet(gt.get(), GTRasterTypeGeoKey, &v, 0, 0), 1);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(ORVOKeyInfo(gt.get(), 3072, nullptr, nullptr), 0);
}

TEST(MalformedDirectory, EntriesReachingPastTheBuffersAreNotLoaded)
{
    TagStore store;
    // Shorts hold 4 + 5*4 = 24 values plus 1000 spare; Doubles 2 plus 1000.
    store.SetShorts(GeoKeyDirectoryTag,
                    MakeKeyDirectory({
                        {GTModelTypeGeoKey, 0, 1, 1},
                        {2048, GeoKeyDirectoryTag, 10, 1020}, // 1030 > 1024: not loaded
                        {2049, GeoKeyDirectoryTag, 4, 1020},  // exactly fits the spare room
                        {3072, GeoDoubleParamsTag, 3, 65535}, // far outside: not loaded
                        {3073, GeoDoubleParamsTag, 2, 1000},  // ends at 1002: fits
                    }));
    store.SetDoubles(GeoDoubleParamsTag, {1.5, 2.5});
    HandlePtr gt(store.NewHandle());
    ASSERT_NE(gt, nullptr);
    EXPECT_EQ(gt->NumKeys, 3);
    // A range outside the buffers costs just that key, and the load goes on. An unknown location,
    // by contrast, refuses the directory.
    EXPECT_EQ(ORVOKeyInfo(gt.get(), 2048, nullptr, nullptr), 0);
    EXPECT_EQ(ORVOKeyInfo(gt.get(), 3072, nullptr, nullptr), 0);
    unsigned short s[4] = {9, 9, 9, 9};
    EXPECT_EQ(ORVOKeyGet(gt.get(), 2049, s, 0, 0), 4);
    // Index 1020 plus 4 ends at 1024, the very end of the buffer, and this last value comes from
    // the zeros of the spare room.
    EXPECT_EQ(s[3], 0);
    double d[2] = {9, 9};
    EXPECT_EQ(ORVOKeyGet(gt.get(), 3073, d, 0, 0), 2);
    EXPECT_EQ(d[1], 0.0);
    EXPECT_EQ(gt->NumDoubles, 1002);
}

TEST(MalformedDirectory, ShortTagIsReadAsAHeader)
{
    TagStore store;
    // Two of the four header shorts are missing. The zeros behind the tag stand in for them, so
    // the number of keys reads as 0.
    store.SetShorts(GeoKeyDirectoryTag, {1, 1});
    HandlePtr gt(store.NewHandle());
    ASSERT_NE(gt, nullptr);
    EXPECT_EQ(gt->NumKeys, 0);
    EXPECT_EQ(gt->NumShorts, 4);
}

TEST(MalformedDirectory, KeyNamedTwiceKeepsTheLaterEntry)
{
    TagStore store;
    store.SetShorts(GeoKeyDirectoryTag, MakeKeyDirectory({
                                            {GTCitationGeoKey, GeoAsciiParamsTag, 4, 0},
                                            {GTModelTypeGeoKey, 0, 1, 1},
                                            {GTCitationGeoKey, GeoAsciiParamsTag, 4, 4},
                                        }));
    store.SetAscii(GeoAsciiParamsTag, "one|two|");
    HandlePtr gt(store.NewHandle());
    ASSERT_NE(gt, nullptr);
    ASSERT_EQ(gt->NumKeys, 2);
    // Every record is the one KeyIndex reaches; the duplicate took the
    // earlier one's place.
    for (int i = 1; i <= gt->NumKeys; ++i)
        EXPECT_EQ(gt->KeyIndex[gt->Keys[i].KeyId], i);
    // Records follow the order of entries in the directory, not of ids: the citation was named
    // first and stays record 1, although the model type has a lower id.
    EXPECT_EQ(gt->Keys[1].KeyId, GTCitationGeoKey);
    char buf[8];
    // The later entry covers "two|" at index 4, giving three letters and a NUL.
    EXPECT_EQ(ORVOKeyGet(gt.get(), GTCitationGeoKey, buf, 0, 0), 4);
    EXPECT_STREQ(buf, "two");
}

TEST(MalformedDirectory, ShortKeysOutsideTheInlineRuleReadTheirOwnValues)
{
    TagStore store;
    // Indexes into the directory tag count from its first short. The header and four entries take
    // 4 + 4*4 = 20 shorts, so 100, 200 and 300 stand at 20, 21 and 22.
    store.SetShorts(GeoKeyDirectoryTag,
                    MakeKeyDirectory(
                        {
                            {2048, GeoKeyDirectoryTag, 3, 20}, // three values
                            {2049, GeoKeyDirectoryTag, 1, 22}, // one value at 34735
                            {2050, 0, 3, 77},                  // inline, Count 3
                            {2051, 0, 1, 5},
                        },
                        {100, 200, 300}));
    HandlePtr gt(store.NewHandle());
    ASSERT_NE(gt, nullptr);
    unsigned short v[3] = {};
    EXPECT_EQ(ORVOKeyGet(gt.get(), 2048, v, 0, 0), 3);
    EXPECT_EQ(v[0], 100);
    EXPECT_EQ(v[2], 300);
    // One value of a several-valued key comes from its own values.
    EXPECT_EQ(ORVOKeyGet(gt.get(), 2048, v, 1, 1), 1);
    EXPECT_EQ(v[0], 200);
    EXPECT_EQ(ORVOKeyGet(gt.get(), 2049, v, 0, 0), 1);
    EXPECT_EQ(v[0], 300);
    // An entry at location 0 holds one value, whatever its Count says.
    EXPECT_EQ(ORVOKeyInfo(gt.get(), 2050, nullptr, nullptr), 1);
    EXPECT_EQ(ORVOKeyGet(gt.get(), 2050, v, 0, 0), 1);
    EXPECT_EQ(v[0], 77);
}

TEST(MalformedDirectory, HostTypeAnswersDoNotChangeHowValuesAreHeld)
{
    TagStore store;
    store.SetShorts(GeoKeyDirectoryTag, MakeKeyDirectory({{GTModelTypeGeoKey, 0, 1, 2},
                                                          {2057, GeoDoubleParamsTag, 1, 0}}));
    store.SetDoubles(GeoDoubleParamsTag, {4.0});
    ORVOTIFFMethods m = store.methods();
    // A host method that gives the same odd answer for each tag. The type and size of a key must
    // follow from the location in its entry, as the checks below show.
    m.GetTagType = [](TIFF *, int) { return 99; };
    HandlePtr gt(orvo::keydir::NewHandle(store.tif(), 1, m));
    ASSERT_NE(gt, nullptr);
    int size = 0, type = 0;
    EXPECT_EQ(ORVOKeyInfo(gt.get(), 2057, &size, &type), 1);
    EXPECT_EQ(type, TYPE_DOUBLE);
    EXPECT_EQ(size, 8);
    unsigned short v = 0;
    EXPECT_EQ(ORVOKeyGet(gt.get(), GTModelTypeGeoKey, &v, 0, 1), 1);
    EXPECT_EQ(v, 2);
}

// ---- The libtiff callbacks and memory primitives.

TEST(DefaultMethods, GetTagAddsZeroFilledSpareRoom)
{
    orvo_test::TempDir dir;
    const std::string path = dir.file("spare.tif");
    GeoTags tags;
    tags.key_directory = MakeKeyDirectory({{1024, 0, 1, 1},
                                           {1025, 0, 1, 1},
                                           {1026, 0, 1, 1},
                                           {2048, 0, 1, 1},
                                           {2049, 0, 1, 1},
                                           {2050, 0, 1, 1}});
    // The header's 4 shorts and six entries of 4 make 28, the count the checks below are built on.
    ASSERT_EQ(tags.key_directory.size(), 28u);
    tags.ascii_params = "ABCDEF|";
    ASSERT_TRUE(orvo_test::WriteTiff(path, tags));
    orvo_test::TiffPtr tif = orvo_test::OpenTiff(path);
    ASSERT_NE(tif, nullptr);
    ORVOTIFFMethods m;
    _ORVOSetDefaultTIFF(&m);

    int count = 0;
    void *values = nullptr;
    ASSERT_NE(m.GetTag(tif.get(), GeoKeyDirectoryTag, &count, &values), 0);
    // The count covers the tag's own values and leaves out the spare room, so a caller can't
    // mistake the zeros for data.
    EXPECT_EQ(count, 28);
    auto *shorts = static_cast<unsigned short *>(values);
    EXPECT_EQ(shorts[27], 1);
    // 1000 spare values follow the 28 real ones, at indexes 28 to 1027. Loading relies on them
    // being zero when a key reaches past its tag.
    for (int i = 28; i < 1028; ++i)
        ASSERT_EQ(shorts[i], 0) << i;
    _ORVOFree(values);

    values = nullptr;
    ASSERT_NE(m.GetTag(tif.get(), GeoAsciiParamsTag, &count, &values), 0);
    // Seven characters and their terminator: unlike the length of the text, the count includes the
    // NUL.
    EXPECT_EQ(count, 8);
    auto *text = static_cast<char *>(values);
    EXPECT_STREQ(text, "ABCDEF|");
    for (int i = 8; i < 1008; ++i)
        ASSERT_EQ(text[i], 0) << i;
    _ORVOFree(values);

    // Cleared because the pointer still holds the freed block, and the check below needs to see
    // that an absent tag stores nothing.
    values = nullptr;
    EXPECT_EQ(m.GetTag(tif.get(), GeoDoubleParamsTag, &count, &values), 0);
    EXPECT_EQ(values, nullptr);

    // Tags libtiff takes in another argument form are not served: reading
    // ImageWidth as a counted array would write past the 16-bit count.
    count = -5;
    EXPECT_EQ(m.GetTag(tif.get(), TIFFTAG_IMAGEWIDTH, &count, &values), 0);
    EXPECT_EQ(m.GetTag(tif.get(), 60000, &count, &values), 0);
    EXPECT_EQ(count, -5);
    EXPECT_EQ(values, nullptr);
    unsigned short width[1] = {9};
    EXPECT_EQ(m.SetTag(tif.get(), TIFFTAG_IMAGEWIDTH, 1, width), 0);
    uint32_t w = 0;
    ASSERT_EQ(TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w), 1);
    // The refused SetTag must not have replaced the width with 9.
    EXPECT_EQ(w, 4u);
}

TEST(DefaultMethods, TagTypesAndSizes)
{
    ORVOTIFFMethods m;
    _ORVOSetDefaultTIFF(&m);
    // A null table is accepted and ignored; m, filled just before, stays usable.
    _ORVOSetDefaultTIFF(nullptr);
    const struct {
        int tag, type;
    } cases[] = {
        {ModelPixelScaleTag, TYPE_DOUBLE},     {ModelTiepointTag, TYPE_DOUBLE},
        {ModelTransformationTag, TYPE_DOUBLE}, {GeoKeyDirectoryTag, TYPE_SHORT},
        {GeoDoubleParamsTag, TYPE_DOUBLE},     {GeoAsciiParamsTag, TYPE_ASCII},
        {IntergraphMatrixTag, TYPE_UNKNOWN},   {256, TYPE_UNKNOWN},
    };
    // The type is found from the tag number alone, so no open file is needed.
    for (const auto &c : cases)
        EXPECT_EQ(m.GetTagType(nullptr, c.tag), c.type) << c.tag;
    // The index is the type code: DOUBLE, code 7, has size 8, and code 0 has no size.
    const int sizes[12] = {0, 1, 2, 4, 8, 1, 4, 8, 1, 2, 4, 1};
    for (int t = 0; t < 12; ++t)
        EXPECT_EQ(TagTypeSize[t], sizes[t]) << t;
}

TEST(MemoryPrimitives, AllocateCopyRelease)
{
    _ORVOFree(nullptr);
    auto *block = static_cast<unsigned char *>(_ORVOcalloc(64));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(block[i], 0);
    const char src[] = "georeference";
    // sizeof src counts the closing NUL, so 13 bytes are copied and the string comparison after
    // the reallocation has its terminator.
    _ORVOmemcpy(block, src, sizeof src);
    // Growing may move the block, so the old pointer is replaced by the result; the contents must
    // come along.
    block = static_cast<unsigned char *>(_ORVOrealloc(block, 4096));
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(reinterpret_cast<char *>(block), "georeference");
    _ORVOFree(block);
    ORVOFree(nullptr);
}

} // namespace
