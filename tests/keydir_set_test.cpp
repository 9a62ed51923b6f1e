// Adding, changing and deleting keys in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/key_values.h"
#include "support/tiff_fixture.h"

using orvo_test::HandlePtr;
using orvo_test::KeyText;
using orvo_test::MakeKeyDirectory;
using orvo_test::TagStore;

namespace {

// Runs ORVOKeySet against handles held in memory and checks its effect on the key records, the
// SHORT count and the doubles. A test builds its own handle, sets keys, then compares counters
// such as NumKeys and NumDoubles with what should be there and reads values back through
// ORVOKeyInfo, ORVOKeyGet and KeyText. Records count from 1, so KeyIndex 0 means that the handle
// does not hold the key. Where a call must be refused without effect, a Snapshot taken before it
// is compared with one taken after.
HandlePtr EmptyHandle() { return HandlePtr(ORVONewX(nullptr, 0)); }

// What a refused call must leave as it was.
struct Snapshot {
    int flags, numKeys, numShorts, numDoubles, keyMin, keyMax;
    std::vector<GeoKeyRecord> records;
    // Copies NumKeys + 1 records because the last key sits at Keys[NumKeys]; with 2 keys that is
    // records 0 to 2.
    explicit Snapshot(const ORVO *gt)
        : flags(gt->Flags), numKeys(gt->NumKeys), numShorts(gt->NumShorts),
          numDoubles(gt->NumDoubles), keyMin(gt->KeyMin), keyMax(gt->KeyMax),
          records(gt->Keys, gt->Keys + gt->NumKeys + 1)
    {}
    // The sizes are compared before memcmp, which reads the same number of bytes from both
    // vectors. Of the doubles, the number is compared but not the values.
    bool operator==(const Snapshot &o) const
    {
        return flags == o.flags && numKeys == o.numKeys && numShorts == o.numShorts &&
               numDoubles == o.numDoubles && keyMin == o.keyMin && keyMax == o.keyMax &&
               records.size() == o.records.size() &&
               std::memcmp(records.data(), o.records.data(),
                           records.size() * sizeof(GeoKeyRecord)) == 0;
    }
};

TEST(KeySet, ShortKeyAddedThenChangedInPlace)
{
    HandlePtr gt = EmptyHandle();
    ASSERT_NE(gt, nullptr);
    // Cleared so that FlagModified below can come only from the ORVOKeySet call.
    gt->Flags = 0;
    ASSERT_EQ(ORVOKeySet(gt.get(), GTModelTypeGeoKey, TYPE_SHORT, 1, 1), 1);
    EXPECT_EQ(gt->NumKeys, 1);
    // 4 SHORTs of header plus 4 for the one entry.
    EXPECT_EQ(gt->NumShorts, 8);
    EXPECT_NE(gt->Flags & FlagModified, 0);
    unsigned short v = 0;
    EXPECT_EQ(ORVOKeyGet(gt.get(), GTModelTypeGeoKey, &v, 0, 1), 1);
    EXPECT_EQ(v, 1);

    // The key exists already, so its record is reused and both counts stay as they were.
    ASSERT_EQ(ORVOKeySet(gt.get(), GTModelTypeGeoKey, TYPE_SHORT, 1, 0x12345), 1);
    EXPECT_EQ(gt->NumKeys, 1);
    EXPECT_EQ(gt->NumShorts, 8);
    EXPECT_EQ(ORVOKeyGet(gt.get(), GTModelTypeGeoKey, &v, 0, 1), 1);
    EXPECT_EQ(v, 0x2345); // the low 16 bits

    // Count 0 holds the key without a value.
    ASSERT_EQ(ORVOKeySet(gt.get(), GTRasterTypeGeoKey, TYPE_SHORT, 0, 7), 1);
    // ORVOKeyInfo returns 0 for an absent key as well, so the type and size are what show that
    // this key is held.
    int size = 0, type = 0;
    EXPECT_EQ(ORVOKeyInfo(gt.get(), GTRasterTypeGeoKey, &size, &type), 0);
    EXPECT_EQ(type, TYPE_SHORT);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(ORVOKeyGet(gt.get(), GTRasterTypeGeoKey, &v, 0, 0), 0);
    EXPECT_EQ(gt->NumKeys, 2);
}

TEST(KeySet, TextCountIsTheStringLengthWhateverWasPassed)
{
    HandlePtr gt = EmptyHandle();
    // The count passed with a text is ignored: "Hello" gives 6 each time, its 5 characters and the
    // terminating NUL. -1 is not tried here because it deletes the key.
    for (int count : {0, 1, 50}) {
        ASSERT_EQ(ORVOKeySet(gt.get(), GTCitationGeoKey, TYPE_ASCII, count, "Hello"), 1) << count;
        int type = 0;
        EXPECT_EQ(ORVOKeyInfo(gt.get(), GTCitationGeoKey, nullptr, &type), 6);
        EXPECT_EQ(type, TYPE_ASCII);
        EXPECT_EQ(KeyText(gt.get(), GTCitationGeoKey), "Hello");
    }
    // A shorter text reuses the key; a longer one gets its own buffer.
    ASSERT_EQ(ORVOKeySet(gt.get(), GTCitationGeoKey, TYPE_ASCII, 0, "Hi"), 1);
    EXPECT_EQ(KeyText(gt.get(), GTCitationGeoKey), "Hi");
    ASSERT_EQ(ORVOKeySet(gt.get(), GTCitationGeoKey, TYPE_ASCII, 0, "A longer citation"), 1);
    EXPECT_EQ(KeyText(gt.get(), GTCitationGeoKey), "A longer citation");
    EXPECT_EQ(ORVOKeySet(gt.get(), GTCitationGeoKey, TYPE_ASCII, 0, static_cast<char *>(nullptr)),
              0);
}

TEST(KeySet, DoublesAreOverwrittenInPlaceOrAppended)
{
    HandlePtr gt = EmptyHandle();
    const double three[3] = {1.0, 2.0, 3.0};
    ASSERT_EQ(ORVOKeySet(gt.get(), ProjStdParallel1GeoKey, TYPE_DOUBLE, 3, three), 1);
    EXPECT_EQ(gt->NumDoubles, 3);
    const double two[2] = {7.0, 8.0};
    // Two values fit where the three were and overwrite the first two. The key's count drops to 2,
    // but NumDoubles stays 3: the third slot is not given back.
    ASSERT_EQ(ORVOKeySet(gt.get(), ProjStdParallel1GeoKey, TYPE_DOUBLE, 2, two), 1);
    EXPECT_EQ(ORVOKeyInfo(gt.get(), ProjStdParallel1GeoKey, nullptr, nullptr), 2);
    EXPECT_EQ(gt->NumDoubles, 3);
    EXPECT_EQ(gt->Doubles[0], 7.0);
    EXPECT_EQ(gt->Doubles[1], 8.0);

    const double four[4] = {4.0, 5.0, 6.0, 9.5};
    // Four values do not fit in the old place and go to the end, 3 + 4 = 7. The old slots stay
    // counted.
    ASSERT_EQ(ORVOKeySet(gt.get(), ProjStdParallel1GeoKey, TYPE_DOUBLE, 4, four), 1);
    EXPECT_EQ(gt->NumDoubles, 7);
    double out[4] = {};
    EXPECT_EQ(ORVOKeyGet(gt.get(), ProjStdParallel1GeoKey, out, 0, 0), 4);
    EXPECT_EQ(out[3], 9.5);

    // Count 0 and 1 take the value itself, as a double.
    ASSERT_EQ(ORVOKeySet(gt.get(), ProjFalseEastingGeoKey, TYPE_DOUBLE, 1, 500000.0), 1);
    EXPECT_EQ(ORVOKeyGet(gt.get(), ProjFalseEastingGeoKey, out, 0, 0), 1);
    EXPECT_EQ(out[0], 500000.0);
    // Count 0 stores no double, so NumDoubles ends at 8: the 7 from before and the false easting.
    ASSERT_EQ(ORVOKeySet(gt.get(), ProjFalseNorthingGeoKey, TYPE_DOUBLE, 0, 1.0), 1);
    EXPECT_EQ(ORVOKeyInfo(gt.get(), ProjFalseNorthingGeoKey, nullptr, nullptr), 0);
    EXPECT_EQ(gt->NumDoubles, 8);
}

TEST(KeySet, ChangingTypeKeepsTheRecordPosition)
{
    HandlePtr gt = EmptyHandle();
    // Records follow the order of adding, not the key id: 1024 gets record 1, 3082 record 2 and
    // 1026 record 3.
    ASSERT_EQ(ORVOKeySet(gt.get(), 1024, TYPE_SHORT, 1, 1), 1);
    ASSERT_EQ(ORVOKeySet(gt.get(), 3082, TYPE_DOUBLE, 1, 10.0), 1);
    ASSERT_EQ(ORVOKeySet(gt.get(), 1026, TYPE_ASCII, 0, "cite"), 1);
    // Through both type changes the key must stay in record 2; deleting it and adding it again
    // would put it in record 3.
    ASSERT_EQ(ORVOKeySet(gt.get(), 3082, TYPE_ASCII, 0, "now text"), 1);
    EXPECT_EQ(gt->KeyIndex[3082], 2);
    EXPECT_EQ(KeyText(gt.get(), 3082), "now text");
    ASSERT_EQ(ORVOKeySet(gt.get(), 3082, TYPE_DOUBLE, 1, 20.0), 1);
    EXPECT_EQ(gt->KeyIndex[3082], 2);
    double d = 0;
    EXPECT_EQ(ORVOKeyGet(gt.get(), 3082, &d, 0, 0), 1);
    EXPECT_EQ(d, 20.0);
    EXPECT_EQ(gt->NumKeys, 3);
}

TEST(KeySet, DeletingMovesLaterRecordsDown)
{
    HandlePtr gt = EmptyHandle();
    // The text key comes first so that deleting it moves both other records.
    ASSERT_EQ(ORVOKeySet(gt.get(), 1026, TYPE_ASCII, 0, "only text"), 1);
    ASSERT_EQ(ORVOKeySet(gt.get(), 1024, TYPE_SHORT, 1, 2), 1);
    ASSERT_EQ(ORVOKeySet(gt.get(), 3073, TYPE_DOUBLE, 1, 3.5), 1);
    const int shorts = gt->NumShorts;

    // Count -1 deletes the key and takes no value. NumShorts falls by one entry, from 16 to 12,
    // and KeyIndex has to follow the moved records: 1024 goes from 2 to 1 and 3073 from 3 to 2.
    ASSERT_EQ(ORVOKeySet(gt.get(), 1026, TYPE_ASCII, -1), 1);
    EXPECT_EQ(gt->NumKeys, 2);
    EXPECT_EQ(gt->NumShorts, shorts - 4);
    EXPECT_EQ(gt->KeyIndex[1026], 0);
    EXPECT_EQ(gt->KeyIndex[1024], 1);
    EXPECT_EQ(gt->KeyIndex[3073], 2);
    EXPECT_EQ(gt->Keys[3].KeyId, 0); // the freed record is cleared
    double d = 0;
    EXPECT_EQ(ORVOKeyGet(gt.get(), 3073, &d, 0, 0), 1);
    EXPECT_EQ(d, 3.5);
    // A new text key after the only one was deleted (no buffer is freed twice).
    ASSERT_EQ(ORVOKeySet(gt.get(), 2049, TYPE_ASCII, 0, "new"), 1);
    EXPECT_EQ(KeyText(gt.get(), 2049), "new");

    // Deleting a key that is not held returns 0 and must not mark the handle modified.
    gt->Flags = 0;
    EXPECT_EQ(ORVOKeySet(gt.get(), 1026, TYPE_ASCII, -1), 0);
    EXPECT_EQ(gt->Flags, 0);
}

TEST(KeySet, RefusedCallsChangeNothing)
{
    HandlePtr gt = EmptyHandle();
    ASSERT_EQ(ORVOKeySet(gt.get(), 1024, TYPE_SHORT, 1, 1), 1);
    const double d2[2] = {1, 2};
    ASSERT_EQ(ORVOKeySet(gt.get(), 3078, TYPE_DOUBLE, 2, d2), 1);
    // Cleared before the snapshot, so that a refused call that sets FlagModified is noticed.
    gt->Flags = 0;
    const Snapshot before(gt.get());
    const unsigned short shorts[2] = {1, 2};
    EXPECT_EQ(ORVOKeySet(gt.get(), 1025, TYPE_LONG, 1, 5), 0);
    // A list of two SHORTs is refused both for a new key and for one already held.
    EXPECT_EQ(ORVOKeySet(gt.get(), 1025, TYPE_SHORT, 2, shorts), 0);
    EXPECT_EQ(ORVOKeySet(gt.get(), 1024, TYPE_SHORT, 2, shorts), 0);
    EXPECT_EQ(ORVOKeySet(gt.get(), 1025, TYPE_SHORT, -3, 1), 0);
    EXPECT_EQ(ORVOKeySet(gt.get(), 3079, TYPE_DOUBLE, -2, d2), 0);
    EXPECT_EQ(ORVOKeySet(gt.get(), 3079, TYPE_DOUBLE, 2, static_cast<double *>(nullptr)), 0);
    EXPECT_EQ(ORVOKeySet(gt.get(), 3079, static_cast<TagType>(0), 1, 1), 0);
    // Key ids must fit 16 bits; -1 and 65536 lie just outside.
    EXPECT_EQ(ORVOKeySet(gt.get(), -1, TYPE_SHORT, 1, 1), 0);
    EXPECT_EQ(ORVOKeySet(gt.get(), 65536, TYPE_SHORT, 1, 1), 0);
    EXPECT_EQ(ORVOKeySet(gt.get(), 70000, TYPE_SHORT, -1), 0);
    EXPECT_EQ(ORVOKeySet(nullptr, 1024, TYPE_SHORT, 1, 1), 0);
    // Doubles that do not fit the spare room of Doubles.
    std::vector<double> many(999, 1.0);
    // There is room for 1000 doubles and 2 are used, so 999 more are one too many. That holds for
    // key 3078 too: the longer list would be appended, and its 2 old slots do not count as free.
    EXPECT_EQ(ORVOKeySet(gt.get(), 3079, TYPE_DOUBLE, 999, many.data()), 0);
    EXPECT_EQ(ORVOKeySet(gt.get(), 3078, TYPE_DOUBLE, 999, many.data()), 0);
    EXPECT_TRUE(Snapshot(gt.get()) == before);
    EXPECT_EQ(ORVOKeyInfo(gt.get(), 1025, nullptr, nullptr), 0);

    // Exactly the room left is accepted.
    EXPECT_EQ(ORVOKeySet(gt.get(), 3079, TYPE_DOUBLE, 998, many.data()), 1);
    EXPECT_EQ(gt->NumDoubles, 1000);
    EXPECT_EQ(ORVOKeySet(gt.get(), 3080, TYPE_DOUBLE, 1, 1.0), 0);
}

TEST(KeySet, RoomForNewKeys)
{
    // Empty handle: 100 records with record 0 unused.
    HandlePtr gt = EmptyHandle();
    for (int i = 1; i <= 99; ++i)
        ASSERT_EQ(ORVOKeySet(gt.get(), 5000 + i, TYPE_SHORT, 1, i), 1) << i;
    const Snapshot full(gt.get());
    EXPECT_EQ(ORVOKeySet(gt.get(), 6000, TYPE_SHORT, 1, 1), 0);
    EXPECT_TRUE(Snapshot(gt.get()) == full);
    // Changing a key the handle holds needs no record.
    EXPECT_EQ(ORVOKeySet(gt.get(), 5001, TYPE_ASCII, 0, "still fine"), 1);

    // A loaded handle of 3 keys holds up to 100.
    TagStore store;
    store.SetShorts(GeoKeyDirectoryTag,
                    MakeKeyDirectory({{1024, 0, 1, 1}, {1025, 0, 1, 1}, {3072, 0, 1, 32631}}));
    HandlePtr loaded(store.NewHandle());
    ASSERT_NE(loaded, nullptr);
    // 3 loaded keys plus 97 make 100, one more than a handle that started empty can take.
    for (int i = 1; i <= 97; ++i)
        ASSERT_EQ(ORVOKeySet(loaded.get(), 5000 + i, TYPE_SHORT, 1, i), 1) << i;
    EXPECT_EQ(loaded->NumKeys, 100);
    EXPECT_EQ(ORVOKeySet(loaded.get(), 6000, TYPE_SHORT, 1, 1), 0);

    // A file loaded with 120 keys (past the limit of 100) still takes new
    // keys, into its 100 spare records (record 0 unused).
    std::vector<orvo_test::KeyEntry> many;
    // Ids 1000 to 1119 stay clear of the 5001 to 5099 added below, so those are new keys and the
    // total is 120 + 99 = 219.
    for (int i = 0; i < 120; ++i)
        many.push_back({static_cast<unsigned short>(1000 + i), 0, 1, 1});
    TagStore big;
    big.SetShorts(GeoKeyDirectoryTag, MakeKeyDirectory(many));
    HandlePtr large(big.NewHandle());
    ASSERT_NE(large, nullptr);
    ASSERT_EQ(large->NumKeys, 120);
    for (int i = 1; i <= 99; ++i)
        ASSERT_EQ(ORVOKeySet(large.get(), 5000 + i, TYPE_SHORT, 1, i), 1) << i;
    EXPECT_EQ(ORVOKeySet(large.get(), 6000, TYPE_SHORT, 1, 1), 0);
    EXPECT_EQ(large->NumKeys, 219);
}

TEST(KeySet, OneValueOnASeveralValuedShortKey)
{
    TagStore store;
    // Offset 8 is the first SHORT after the header (4) and the single entry (4), which is where
    // 10, 20 and 30 are placed.
    store.SetShorts(GeoKeyDirectoryTag,
                    MakeKeyDirectory({{2048, GeoKeyDirectoryTag, 3, 8}}, {10, 20, 30}));
    HandlePtr gt(store.NewHandle());
    ASSERT_NE(gt, nullptr);
    // The array becomes a single value. ORVOKeyGet is asked for all values (count 0), so its
    // result of 1 shows that 20 and 30 no longer belong to the key.
    ASSERT_EQ(ORVOKeySet(gt.get(), 2048, TYPE_SHORT, 1, 4326), 1);
    unsigned short v[3] = {};
    EXPECT_EQ(ORVOKeyGet(gt.get(), 2048, v, 0, 0), 1);
    EXPECT_EQ(v[0], 4326);
}

} // namespace
