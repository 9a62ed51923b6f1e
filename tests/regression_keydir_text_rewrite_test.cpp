// A text key whose Count runs past the end of GeoAsciiParamsTag and whose
// last character there is "|": writing the directory back must keep every
// text readable.  (Found by fuzzing: the key held two NULs within its
// Count, the writer put the first of them into GeoAsciiParamsTag, and the
// texts behind it were cut off, so the written directory no longer
// loaded.)
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "orvo.h"
#include "support/tiff_fixture.h"

namespace {

using orvo_test::HandlePtr;
using orvo_test::MakeKeyDirectory;
using orvo_test::TagStore;

std::string Text(ORVO *gt, int key)
{
    const int count = ORVOKeyInfo(gt, key, nullptr, nullptr);
    if (count <= 0)
        return "<absent>";
    std::string buf(static_cast<size_t>(count), '\x7f');
    ORVOKeyGet(gt, key, buf.data(), 0, 0);
    return std::string(buf.c_str());
}

TEST(RegressionKeydirTextRewrite, TextRunningPastTheTagEndSurvivesAWrite)
{
    TagStore store;
    // 2049 starts at "cd|" and claims 10 characters; 3073 follows it in
    // key order.
    store.SetShorts(GeoKeyDirectoryTag, MakeKeyDirectory({
                                            {1026, 34737, 3, 0},
                                            {2049, 34737, 10, 3},
                                            {3073, 34737, 3, 0},
                                        }));
    store.SetAscii(GeoAsciiParamsTag, "ab|cd|");
    HandlePtr gt(store.NewHandle());
    ASSERT_TRUE(gt);
    EXPECT_EQ(Text(gt.get(), 2049), "cd");
    EXPECT_EQ(Text(gt.get(), 3073), "ab");

    ASSERT_EQ(ORVOKeySet(gt.get(), GTModelTypeGeoKey, TYPE_SHORT, 1, 1), 1);
    ASSERT_EQ(ORVOWriteKeys(gt.get()), 1);

    HandlePtr again(store.NewHandle());
    ASSERT_TRUE(again) << "the written directory does not load";
    EXPECT_EQ(Text(again.get(), 1026), "ab");
    EXPECT_EQ(Text(again.get(), 2049), "cd");
    EXPECT_EQ(Text(again.get(), 3073), "ab");
}

} // namespace
