// The key revision of a directory's header: kept from the file, written
// back as it was, and set only to a revision GeoTIFF defines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tiff_fixture.h"

using orvo_test::HandlePtr;
using orvo_test::MakeKeyDirectory;
using orvo_test::TagStore;

namespace {

using Shorts = std::vector<unsigned short>;

// A store holding one SHORT key behind a header of the given revision.
void StoreDirectory(TagStore &store, unsigned short key_revision, unsigned short minor)
{
    Shorts dir = MakeKeyDirectory({{GTModelTypeGeoKey, 0, 1, ModelTypeProjected}});
    dir[1] = key_revision;
    dir[2] = minor;
    store.SetShorts(GeoKeyDirectoryTag, dir);
}

// Version, KeyRevision and MinorRevision as ORVODirectoryInfo gives them.
std::vector<int> Versions(ORVO *gt)
{
    int versions[3] = {};
    ORVODirectoryInfo(gt, versions, nullptr);
    return std::vector<int>(versions, versions + 3);
}

Shorts Header(const TagStore &store)
{
    const auto dir = store.Shorts(GeoKeyDirectoryTag);
    return dir && dir->size() >= 4 ? Shorts(dir->begin(), dir->begin() + 4) : Shorts{};
}

// An edited directory is written back with the revision it was loaded with.
TEST(KeyRevision, WrittenBackAsLoaded)
{
    const struct {
        unsigned short key_revision, minor;
    } cases[] = {{1, 0}, {1, 1}, {1, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.key_revision) + "." + std::to_string(c.minor));
        TagStore store;
        StoreDirectory(store, c.key_revision, c.minor);
        HandlePtr gt(store.NewHandle());
        ASSERT_NE(gt, nullptr);
        ASSERT_EQ(ORVOKeySet(gt.get(), GTRasterTypeGeoKey, TYPE_SHORT, 1, RasterPixelIsPoint), 1);
        ASSERT_EQ(ORVOWriteKeys(gt.get()), 1);
        EXPECT_EQ(Header(store), Shorts({1, c.key_revision, c.minor, 2}));
    }
}

// A new handle, and a file without a directory, hold and write 1.0.
TEST(KeyRevision, NewDirectoriesAreRevisionOneZero)
{
    for (int load : {0, 1}) {
        SCOPED_TRACE(load);
        TagStore store;
        HandlePtr gt(store.NewHandle(load));
        ASSERT_NE(gt, nullptr);
        EXPECT_EQ(Versions(gt.get()), std::vector<int>({1, 1, 0}));
        ASSERT_EQ(ORVOKeySet(gt.get(), GTModelTypeGeoKey, TYPE_SHORT, 1, ModelTypeGeographic), 1);
        ASSERT_EQ(ORVOWriteKeys(gt.get()), 1);
        EXPECT_EQ(Header(store), Shorts({1, 1, 0, 1}));
    }
}

// The setter takes 1.0 and 1.1 both ways, marks the handle modified only
// when the revision changes, and the write carries it.
TEST(KeyRevision, SetterChangesTheWrittenRevision)
{
    TagStore store;
    StoreDirectory(store, 1, 0);
    HandlePtr gt(store.NewHandle());
    ASSERT_NE(gt, nullptr);

    // The same revision changes nothing, so nothing needs writing.
    ASSERT_EQ(ORVOSetKeyRevision(gt.get(), 1, 0), 1);
    EXPECT_EQ(gt->Flags & FlagModified, 0);
    ASSERT_EQ(ORVOWriteKeys(gt.get()), 1);
    EXPECT_EQ(store.SetCalls(GeoKeyDirectoryTag), 0);

    ASSERT_EQ(ORVOSetKeyRevision(gt.get(), 1, 1), 1);
    EXPECT_EQ(Versions(gt.get()), std::vector<int>({1, 1, 1}));
    ASSERT_EQ(ORVOWriteKeys(gt.get()), 1);
    EXPECT_EQ(Header(store), Shorts({1, 1, 1, 1}));

    ASSERT_EQ(ORVOSetKeyRevision(gt.get(), 1, 0), 1);
    ASSERT_EQ(ORVOWriteKeys(gt.get()), 1);
    EXPECT_EQ(Header(store), Shorts({1, 1, 0, 1}));
}

// Any other revision is refused with an error, the handle unchanged.
TEST(KeyRevision, SetterRefusesOtherRevisions)
{
    TagStore store;
    StoreDirectory(store, 1, 1);
    HandlePtr gt(store.NewHandle());
    ASSERT_NE(gt, nullptr);
    // The reports are read back as the last error, not printed.
    orvoCPLSetErrorHandler([](int, int, const char *) {});
    const int refused[][2] = {{1, 2}, {0, 0}, {2, 0}, {0, 1}, {1, -1}, {-1, 1}, {65537, 0}};
    for (const auto &r : refused) {
        SCOPED_TRACE(std::to_string(r[0]) + "." + std::to_string(r[1]));
        orvoCPLErrorReset();
        EXPECT_EQ(ORVOSetKeyRevision(gt.get(), r[0], r[1]), 0);
        EXPECT_EQ(orvoCPLGetLastErrorNo(), ErrNoIllegalArgument);
        EXPECT_NE(std::string(orvoCPLGetLastErrorMsg()).find("1.0 nor 1.1"), std::string::npos);
        EXPECT_EQ(Versions(gt.get()), std::vector<int>({1, 1, 1}));
        EXPECT_EQ(gt->Flags & FlagModified, 0);
    }
    orvoCPLErrorReset();
    EXPECT_EQ(ORVOSetKeyRevision(nullptr, 1, 1), 0);
    EXPECT_EQ(orvoCPLGetLastErrorNo(), ErrNoIllegalArgument);
    orvoCPLSetErrorHandler(nullptr);
}

} // namespace
