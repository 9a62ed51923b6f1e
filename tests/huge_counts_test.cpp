// Directories whose header and entries claim far more values than their
// tags hold: loading allocates no more than what GetTag handed over plus
// the fixed spare room, and no key reaches outside the buffers.
#include <gtest/gtest.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "orvo.h"
#include "support/tiff_fixture.h"

namespace {

using orvo_test::HandlePtr;
using orvo_test::MakeKeyDirectory;
using orvo_test::TagStore;

constexpr size_t kSpareValues = 1000;
constexpr size_t kSpareRecords = 100;

// Bytes a block really occupies (the allocator may round up a little).
size_t BlockSize(const void *p) { return malloc_usable_size(const_cast<void *>(p)); }

// The most records a directory of `values` shorts can need: every entry
// inside the values and the spare values, record 0, and the spare records.
size_t MaxRecordBytes(size_t values)
{
    return ((values + kSpareValues) / 4 + 1 + kSpareRecords) * sizeof(GeoKeyRecord) + 64;
}

// Reads every value of every key into a destination of exactly the size
// the key reports, so that a count reaching past the handle's buffers
// shows as an out-of-bounds read under the sanitizers and valgrind.
void ReadAllKeys(ORVO *gt)
{
    const size_t shorts_bytes = BlockSize(gt->Shorts);
    const size_t doubles_bytes = BlockSize(gt->Doubles);
    for (int i = 1; i <= gt->NumKeys; ++i) {
        const GeoKeyRecord &rec = gt->Keys[i];
        int size = 0, type = 0;
        const int count = ORVOKeyInfo(gt, rec.KeyId, &size, &type);
        ASSERT_GE(count, 0);
        if (count == 0)
            continue;
        // A key that points into Shorts or Doubles ends inside them.
        const auto *data = static_cast<const unsigned char *>(rec.Data);
        const auto *shorts = reinterpret_cast<const unsigned char *>(gt->Shorts);
        const auto *doubles = reinterpret_cast<const unsigned char *>(gt->Doubles);
        const size_t bytes = static_cast<size_t>(count) * size;
        if (data >= shorts && data < shorts + shorts_bytes) {
            EXPECT_LE(static_cast<size_t>(data - shorts) + bytes, shorts_bytes) << rec.KeyId;
        }
        if (data >= doubles && data < doubles + doubles_bytes) {
            EXPECT_LE(static_cast<size_t>(data - doubles) + bytes, doubles_bytes) << rec.KeyId;
        }
        std::vector<unsigned char> dest(bytes);
        EXPECT_EQ(ORVOKeyGet(gt, rec.KeyId, dest.data(), 0, 0), count) << rec.KeyId;
    }
}

TEST(HugeCounts, NumberOfKeysFarBeyondTheEntries)
{
    TagStore store;
    // The header claims 65535 keys; two entries follow.
    store.SetShorts(GeoKeyDirectoryTag, {1, 1, 0, 65535, 1024, 0, 1, 1, 3072, 0, 1, 32633});
    HandlePtr gt(store.NewHandle());
    if (!gt)
        return; // refusing the directory is as good as cutting it
    EXPECT_LE(BlockSize(gt->Keys), MaxRecordBytes(12));
    EXPECT_LE(BlockSize(gt->Shorts), (12 + kSpareValues) * sizeof(unsigned short) + 64);
    EXPECT_LE(gt->NumKeys, 2 + 250);
    unsigned short v = 0;
    EXPECT_EQ(ORVOKeyGet(gt.get(), 3072, &v, 0, 1), 1);
    EXPECT_EQ(v, 32633);
    ReadAllKeys(gt.get());
}

TEST(HugeCounts, EntriesClaimingHugeValueCounts)
{
    TagStore store;
    // Value counts and offsets of 65535 against 3 doubles, an 8-value
    // directory and a 5-character text.
    store.SetShorts(GeoKeyDirectoryTag, MakeKeyDirectory({
                                            {2057, 34736, 65535, 0},
                                            {2058, 34736, 1, 65535},
                                            {3080, 34735, 65535, 4},
                                            {3081, 34735, 2, 65534},
                                            {1026, 34737, 65535, 0},
                                            {2049, 34737, 65535, 3},
                                        }));
    store.SetDoubles(GeoDoubleParamsTag, {1.0, 2.0, 3.0});
    store.SetAscii(GeoAsciiParamsTag, "abcd|");
    HandlePtr gt(store.NewHandle());
    if (!gt)
        return;
    EXPECT_LE(BlockSize(gt->Keys), MaxRecordBytes(28));
    EXPECT_LE(BlockSize(gt->Shorts), (28 + kSpareValues) * sizeof(unsigned short) + 64);
    EXPECT_LE(BlockSize(gt->Doubles), (3 + kSpareValues) * sizeof(double) + 64);
    ReadAllKeys(gt.get());
    // What the library holds it must also be able to write back.
    const int written = ORVOWriteKeys(gt.get());
    EXPECT_TRUE(written == 0 || written == 1);
}

TEST(HugeCounts, RealFileWithAnOverclaimingHeader)
{
    orvo_test::TempDir dir;
    const std::string path = dir.file("claims.tif");
    orvo_test::GeoTags tags;
    tags.key_directory = {1, 1, 0, 40000, 1024, 0, 1, 2, 2048, 34736, 1, 0};
    tags.double_params = {6378137.0};
    ASSERT_TRUE(orvo_test::WriteTiff(path, tags));
    orvo_test::TiffPtr tif = orvo_test::OpenTiff(path);
    ASSERT_TRUE(tif);
    HandlePtr gt(ORVONew(tif.get()));
    if (!gt)
        return;
    EXPECT_LE(BlockSize(gt->Keys), MaxRecordBytes(12));
    double d = 0;
    EXPECT_EQ(ORVOKeyGet(gt.get(), 2048, &d, 0, 1), 1);
    EXPECT_EQ(d, 6378137.0);
    ReadAllKeys(gt.get());
}

} // namespace
