// Handles made from tag values in memory (ORVONewFromTagValues) against
// handles read from files that carry the same tags.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/key_values.h"
#include "support/listing_text.h"
#include "support/tiff_fixture.h"

using orvo_test::GeoTags;
using orvo_test::HandlePtr;
using orvo_test::KeyEntry;
using orvo_test::MakeKeyDirectory;

namespace {

// Loads the same GeoTIFF tag values twice, once from a TIFF on disk and once from arrays in
// memory, and expects both handles to agree on keys, definition and pixel transform. Cases
// supplies the tag sets, FromFile makes the file handle, and ValuesOf makes the in-memory view
// that ORVONewFromTagValues reads. That view only borrows pointers, so the GeoTags behind it must
// stay alive and unchanged until the handle is made. The TagValuesAlone tests need no file: they
// check copying, text length, refusals, writing keys back and importing a listing.
ORVOTagValues ValuesOf(const GeoTags &tags)
{
    ORVOTagValues v{};
    // An empty vector leaves the null pointer and zero count from the value-initialisation above,
    // so the tag counts as absent rather than as present with no values.
    auto doubles = [](const std::vector<double> &from, const double *&to, int &count) {
        if (!from.empty()) {
            to = from.data();
            count = static_cast<int>(from.size());
        }
    };
    if (!tags.key_directory.empty()) {
        v.GeoKeyDirectory = tags.key_directory.data();
        v.GeoKeyDirectoryCount = static_cast<int>(tags.key_directory.size());
    }
    doubles(tags.double_params, v.GeoDoubleParams, v.GeoDoubleParamsCount);
    // The count is the string's size without its terminating NUL, so "custom lcc|" is passed as 11
    // characters.
    if (tags.ascii_params) {
        v.GeoAsciiParams = tags.ascii_params->data();
        v.GeoAsciiParamsCount = static_cast<int>(tags.ascii_params->size());
    }
    doubles(tags.pixel_scale, v.ModelPixelScale, v.ModelPixelScaleCount);
    doubles(tags.tie_points, v.ModelTiepoint, v.ModelTiepointCount);
    doubles(tags.transformation, v.ModelTransformation, v.ModelTransformationCount);
    return v;
}

// The caller owns the returned C string and releases it with free. A null result becomes the text
// "<null>", because a std::string can't be built from a null pointer and two handles that both
// give null should compare equal.
std::string ExactString(ORVO *gt)
{
    char *text = ORVOGetExactProj4Defn(gt);
    std::string out = text != nullptr ? text : "<null>";
    std::free(text);
    return out;
}

// Key ids, types, counts and value bytes, in the handle's order.
std::vector<std::vector<unsigned char>> KeyDump(ORVO *gt)
{
    std::vector<std::vector<unsigned char>> dump;
    // Keys is used from index 1, so the last key sits at NumKeys itself.
    for (int i = 1; i <= gt->NumKeys; ++i) {
        const int key = gt->Keys[i].KeyId;
        int type = 0;
        const int count = ORVOKeyInfo(gt, key, nullptr, &type);
        std::vector<unsigned char> row = orvo_test::KeyBytes(gt, key);
        // Each number goes in at the front, so the finished row reads count, type, key id and then
        // the value bytes.
        for (int n : {key, type, count})
            row.insert(row.begin(), reinterpret_cast<unsigned char *>(&n),
                       reinterpret_cast<unsigned char *>(&n) + sizeof n);
        dump.push_back(std::move(row));
    }
    return dump;
}

struct Case {
    const char *name;
    GeoTags tags;
};

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    GeoTags utm;
    utm.key_directory = MakeKeyDirectory({{1024, 0, 1, 1}, {1025, 0, 1, 1}, {3072, 0, 1, 32633}});
    // The tie point puts pixel (0, 0) at (500000, 6000000). With 30 units a pixel and rows running
    // downwards, pixel (3.5, 7) lands on (500105, 5999790).
    utm.tie_points = {0, 0, 0, 500000, 6000000, 0};
    utm.pixel_scale = {30, 30, 0};
    cases.push_back({"projected code", utm});

    // A user-defined Lambert conformal conic in US feet with a citation.
    GeoTags lcc;
    lcc.key_directory = MakeKeyDirectory({{1024, 0, 1, 1},
                                          {1026, 34737, 12, 0},
                                          {2048, 0, 1, 4269},
                                          {3072, 0, 1, 32767},
                                          {3074, 0, 1, 32767},
                                          {3075, 0, 1, 8},
                                          {3076, 0, 1, 9003},
                                          {3078, 34736, 1, 0},
                                          {3079, 34736, 1, 1},
                                          {3084, 34736, 1, 2},
                                          {3085, 34736, 1, 3},
                                          {3086, 34736, 1, 4},
                                          {3087, 34736, 1, 5}});
    // The entries that name tag 34736 pick from this list by their last field: key 3078 takes
    // index 0, which is 33.0, and key 3086 takes index 4, which is 1968500.0.
    lcc.double_params = {33.0, 45.0, -96.0, 23.0, 1968500.0, 0.0};
    lcc.ascii_params = std::string("custom lcc|");
    // A 4x4 matrix stored row by row, used here in place of tie point and scale: x = 10 * column +
    // 1000 and y = -10 * row + 2000, so pixel (3.5, 7) gives (1035, 1930).
    lcc.transformation = {10, 0, 0, 1000, 0, -10, 0, 2000, 0, 0, 0, 0, 0, 0, 0, 1};
    cases.push_back({"user-defined projection", lcc});

    GeoTags geographic;
    geographic.key_directory = MakeKeyDirectory({{1024, 0, 1, 2}, {2048, 0, 1, 4326}});
    geographic.tie_points = {0, 0, 0, -180, 90, 0};
    geographic.pixel_scale = {0.5, 0.5, 0};
    cases.push_back({"geographic code", geographic});

    // More entries than the header says, and a text key past the text's
    // end: the loads cut and refuse alike.
    GeoTags cut;
    cut.key_directory = MakeKeyDirectory({{1024, 0, 1, 1}, {3073, 34737, 40, 2}});
    // Element 3 of the header is the number of keys. It now claims five entries while only two
    // follow.
    cut.key_directory[3] = 5;
    cut.ascii_params = std::string("ab|");
    cases.push_back({"cut directory", cut});
    return cases;
}

// The handle ORVONew reads from a file written with the tags (null when
// either fails); the file stays open in `tif` for the handle's use.
HandlePtr FromFile(const orvo_test::TempDir &dir, const GeoTags &tags, orvo_test::TiffPtr &tif)
{
    // Each case writes to the same path, so the TIFF of one case has to be closed before the next
    // case is written.
    const std::string path = dir.file("tags.tif");
    tif = orvo_test::WriteTiff(path, tags) ? orvo_test::OpenTiff(path) : nullptr;
    return HandlePtr(tif != nullptr ? ORVONew(tif.get()) : nullptr);
}

TEST(TagValues, ReadsAsTheFileWithTheSameTags)
{
    const orvo_test::TempDir dir;
    for (const Case &c : Cases()) {
        SCOPED_TRACE(c.name);
        // Declared before the handle so that it is destroyed after it: the handle uses this TIFF
        // for as long as it lives.
        orvo_test::TiffPtr tif;
        HandlePtr file = FromFile(dir, c.tags, tif);
        const ORVOTagValues values = ValuesOf(c.tags);
        HandlePtr memory(ORVONewFromTagValues(&values));
        // Both loads must succeed or both must fail. When both refuse the tags, that agreement is
        // the whole result and the case ends here.
        ASSERT_EQ(file == nullptr, memory == nullptr);
        if (file == nullptr)
            continue;
        EXPECT_EQ(KeyDump(file.get()), KeyDump(memory.get()));
        EXPECT_EQ(ExactString(file.get()), ExactString(memory.get()));
        // Zeroed first, so that a field ORVOGetDefn might leave alone still compares equal instead
        // of holding stray memory.
        ORVODefn a{}, b{};
        ORVOGetDefn(file.get(), &a);
        ORVOGetDefn(memory.get(), &b);
        EXPECT_EQ(a.PCSCode, b.PCSCode);
        EXPECT_EQ(a.GCSCode, b.GCSCode);
        EXPECT_EQ(a.CTMethod, b.CTMethod);
        EXPECT_EQ(a.LinearUnitToMeters, b.LinearUnitToMeters);
        for (double pixel : {0.0, 3.5, 100.0}) {
            // The transform overwrites its arguments, so each handle gets its own pair. The y
            // value is twice x, which makes swapped axes show up for the nonzero pixels.
            double fx = pixel, fy = 2 * pixel, mx = pixel, my = 2 * pixel;
            const int fok = ORVOImageToPCS(file.get(), &fx, &fy);
            EXPECT_EQ(fok, ORVOImageToPCS(memory.get(), &mx, &my));
            EXPECT_EQ(fx, mx);
            EXPECT_EQ(fy, my);
            // Going back to the pixel is only meaningful after a successful forward transform. It
            // gets a small tolerance because the inverse may round, while the two forward results
            // above must match exactly.
            if (fok != 0) {
                EXPECT_EQ(ORVOPCSToImage(memory.get(), &mx, &my), 1);
                EXPECT_NEAR(mx, pixel, 1e-9);
            }
        }
    }
}

TEST(TagValuesAlone, KeepsItsOwnCopyOfTheValues)
{
    std::vector<unsigned short> dir = MakeKeyDirectory({{1024, 0, 1, 1}, {3072, 0, 1, 32633}});
    std::vector<double> tie = {0, 0, 0, 500000, 6000000, 0};
    std::vector<double> scale = {30, 30, 0};
    ORVOTagValues v{};
    v.GeoKeyDirectory = dir.data();
    v.GeoKeyDirectoryCount = static_cast<int>(dir.size());
    v.ModelTiepoint = tie.data();
    v.ModelTiepointCount = 6;
    v.ModelPixelScale = scale.data();
    v.ModelPixelScaleCount = 3;
    HandlePtr gt(ORVONewFromTagValues(&v));
    ASSERT_NE(gt, nullptr);
    // Overwrites the caller's arrays once the handle exists. A handle that had kept pointers to
    // them would now compute with -1 instead of the values it was given.
    std::fill(tie.begin(), tie.end(), -1.0);
    std::fill(scale.begin(), scale.end(), -1.0);
    double x = 1, y = 1;
    ASSERT_EQ(ORVOImageToPCS(gt.get(), &x, &y), 1);
    // 500000 + 1 * 30 = 500030, and 6000000 - 1 * 30 = 5999970 for y, since rows run downwards.
    EXPECT_EQ(x, 500030.0);
    EXPECT_EQ(y, 5999970.0);
}

TEST(TagValuesAlone, TextIsReadToItsFirstNulOrItsCount)
{
    // The key takes four characters from offset 0, the closing bar included; the bar is dropped
    // when the citation is read back.
    const std::vector<unsigned short> dir = MakeKeyDirectory({{1026, 34737, 4, 0}});
    struct {
        const char *bytes;
        int count;
        // The text "<absent>" marks a row whose load must give a null handle.
        const char *citation;
    } const rows[] = {
        {"abc|", 4, "abc"},      // no terminator in the count
        {"abc|", 5, "abc"},      // with the terminator
        {"abc|\0zz|", 8, "abc"}, // bytes after a NUL are not read
        {"abc|", 0, "<absent>"}, // no text: a key past its end fails the load
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.bytes);
        ORVOTagValues v{};
        v.GeoKeyDirectory = dir.data();
        v.GeoKeyDirectoryCount = static_cast<int>(dir.size());
        v.GeoAsciiParams = row.bytes;
        // The count decides how much is read, even where the pointer leads to more bytes: the last
        // row has "abc|" in memory but passes 0.
        v.GeoAsciiParamsCount = row.count;
        HandlePtr gt(ORVONewFromTagValues(&v));
        if (std::strcmp(row.citation, "<absent>") == 0) {
            EXPECT_EQ(gt, nullptr);
            continue;
        }
        ASSERT_NE(gt, nullptr);
        EXPECT_EQ(orvo_test::KeyText(gt.get(), 1026), row.citation);
    }
}

TEST(TagValuesAlone, RefusesWhatCannotBeRead)
{
    // A null struct pointer is refused, unlike the struct of null fields at the end of this test,
    // which gives an empty handle.
    EXPECT_EQ(ORVONewFromTagValues(nullptr), nullptr);
    const std::vector<unsigned short> dir = MakeKeyDirectory({{1024, 0, 1, 1}});
    const double scale[3] = {1, 1, 0};
    ORVOTagValues negative{};
    negative.GeoKeyDirectory = dir.data();
    negative.GeoKeyDirectoryCount = static_cast<int>(dir.size());
    negative.ModelPixelScale = scale;
    negative.ModelPixelScaleCount = -3;
    EXPECT_EQ(ORVONewFromTagValues(&negative), nullptr);
    ORVOTagValues huge = negative;
    // The array still has three doubles, so this count must be refused before anything is copied.
    // In bytes it would be 2147483647 * 8, which also overflows a 32-bit int.
    huge.ModelPixelScaleCount = 0x7fffffff;
    EXPECT_EQ(ORVONewFromTagValues(&huge), nullptr);
    std::vector<unsigned short> version2 = dir;
    // The first SHORT of the header is the directory version; the directories that load elsewhere
    // in these tests have 1 there.
    version2[0] = 2;
    ORVOTagValues v{};
    v.GeoKeyDirectory = version2.data();
    v.GeoKeyDirectoryCount = static_cast<int>(version2.size());
    EXPECT_EQ(ORVONewFromTagValues(&v), nullptr);
    // No directory at all: an empty handle, as a file without the tag.
    const ORVOTagValues none{};
    HandlePtr empty(ORVONewFromTagValues(&none));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->NumKeys, 0);
}

TEST(TagValuesAlone, WrittenKeysLoadIntoTheNextHandle)
{
    const ORVOTagValues none{};
    HandlePtr gt(ORVONewFromTagValues(&none));
    ASSERT_NE(gt, nullptr);
    ASSERT_EQ(ORVOKeySet(gt.get(), GTModelTypeGeoKey, TYPE_SHORT, 1, 1), 1);
    ASSERT_EQ(ORVOKeySet(gt.get(), GTCitationGeoKey, TYPE_ASCII, 0, "written"), 1);
    ASSERT_EQ(ORVOKeySet(gt.get(), ProjFalseEastingGeoKey, TYPE_DOUBLE, 1, 1500.0), 1);
    ASSERT_EQ(ORVOWriteKeys(gt.get()), 1);

    std::vector<std::vector<unsigned char>> tags;
    std::vector<int> counts;
    // This order fixes the indices used below: tags[0] is the directory, tags[1] the doubles and
    // tags[2] the text.
    for (int tag : {GeoKeyDirectoryTag, GeoDoubleParamsTag, GeoAsciiParamsTag}) {
        int count = 0;
        void *values = nullptr;
        ASSERT_EQ(gt->Methods.GetTag(gt->Tif, tag, &count, &values), 1) << tag;
        // GetTag counts values, not bytes, so the size of the tag's type is needed to copy the
        // block. The directory of three keys is 4 + 3 * 4 = 16 SHORTs, or 32 bytes.
        const int size = TagTypeSize[gt->Methods.GetTagType(gt->Tif, tag)];
        const auto *bytes = static_cast<unsigned char *>(values);
        tags.emplace_back(bytes, bytes + count * size);
        counts.push_back(count);
        // The caller owns the block from GetTag; the bytes were copied into tags above.
        _ORVOFree(values);
    }
    ORVOTagValues v{};
    // The casts rely on the vectors' heap storage being aligned for double, which the default
    // allocator provides.
    v.GeoKeyDirectory = reinterpret_cast<const unsigned short *>(tags[0].data());
    v.GeoKeyDirectoryCount = counts[0];
    v.GeoDoubleParams = reinterpret_cast<const double *>(tags[1].data());
    v.GeoDoubleParamsCount = counts[1];
    v.GeoAsciiParams = reinterpret_cast<const char *>(tags[2].data());
    v.GeoAsciiParamsCount = counts[2];
    HandlePtr again(ORVONewFromTagValues(&v));
    ASSERT_NE(again, nullptr);
    auto written = KeyDump(gt.get()), read = KeyDump(again.get());
    // Sorted because the two handles may hold the same keys in a different order.
    std::sort(written.begin(), written.end());
    std::sort(read.begin(), read.end());
    EXPECT_EQ(written, read);
    EXPECT_EQ(orvo_test::KeyText(again.get(), GTCitationGeoKey), "written");
}

TEST(TagValuesAlone, AnImportedListingSetsTheModelTags)
{
    const ORVOTagValues none{};
    HandlePtr gt(ORVONewFromTagValues(&none));
    ASSERT_NE(gt, nullptr);
    const std::string listing =
        orvo_test::ListingOf("      ModelTiepointTag (2,3):\n         0 0 0\n         1000 2000 0\n"
                             "      ModelPixelScaleTag (1,3):\n         5 5 0\n",
                             "      GTModelTypeGeoKey (Short,1): ModelTypeProjected\n");
    FILE *stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    std::fwrite(listing.data(), 1, listing.size(), stream);
    // After the write the position is at the end, so the import would find nothing to read; C also
    // demands a reposition between writing and reading a stream.
    std::rewind(stream);
    EXPECT_EQ(ORVOImport(gt.get(), nullptr, stream), 1);
    std::fclose(stream);
    double x = 2, y = 4;
    ASSERT_EQ(ORVOImageToPCS(gt.get(), &x, &y), 1);
    // Both tags from the listing take part: 1000 + 2 * 5 = 1010 and 2000 - 4 * 5 = 1980.
    EXPECT_EQ(x, 1010.0);
    EXPECT_EQ(y, 1980.0);
    EXPECT_EQ(orvo_test::KeyShort(gt.get(), GTModelTypeGeoKey), ModelTypeProjected);
}

} // namespace
