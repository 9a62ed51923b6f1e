// ORVOImportChecked, the reader's GeoTIFF 1.1 names, plain numbers, texts
// whose count is off, and the exact round trip of loaded directories.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvo.h"
#include "support/key_values.h"
#include "support/listing_text.h"
#include "support/tiff_fixture.h"

using orvo_test::ExpectSameDirectory;
using orvo_test::FeedListingLine;
using orvo_test::HandlePtr;
using orvo_test::KeyShort;
using orvo_test::KeyText;
using orvo_test::LineFeed;
using orvo_test::ListingOf;
using orvo_test::MakeKeyDirectory;
using orvo_test::PrintListing;
using orvo_test::SplitListing;
using orvo_test::TagStore;

namespace {

// The strings are copies, so a report can still be checked after the import has returned.
struct Problem {
    int warning;
    // Built straight from the callback's C strings, so the import must not report a null pointer:
    // when the listing just ends early, the text has to be an empty string.
    std::string message, text;
};

// aux has to be the address of a std::vector<Problem>; each call appends to it, which keeps the
// reports in the order they were made.
void Collect(int warning, const char *message, const char *text, void *aux)
{
    static_cast<std::vector<Problem> *>(aux)->push_back({warning, message, text});
}

struct Checked {
    int result;
    std::vector<Problem> problems;
};

// The feed and the vector of problems are handed over as plain pointers to locals of this call, so
// this works as long as the import keeps neither after it returns.
Checked ImportChecked(ORVO *gt, const std::string &listing)
{
    LineFeed feed = SplitListing(listing);
    Checked out;
    out.result = ORVOImportChecked(gt, FeedListingLine, &feed, Collect, &out.problems);
    return out;
}

// The checked import fails on the listing with exactly one problem, an
// error whose message starts with `message`, about `text`.
void ExpectRefused(const std::string &listing, const std::string &message, const std::string &text)
{
    SCOPED_TRACE(listing);
    TagStore store;
    HandlePtr gt(store.NewHandle(0));
    const Checked out = ImportChecked(gt.get(), listing);
    EXPECT_EQ(out.result, 0);
    // Stops unless there is exactly one report, because the lines below index problems[0]. The
    // assert leaves only this helper, so the caller's loop goes on with the next case.
    ASSERT_EQ(out.problems.size(), 1u);
    EXPECT_EQ(out.problems[0].warning, 0);
    // rfind from position 0 can match only at the start, so this is a prefix test; what the
    // message says after the prefix is left open.
    EXPECT_EQ(out.problems[0].message.rfind(message, 0), 0u) << out.problems[0].message;
    EXPECT_EQ(out.problems[0].text, text);
}

// Each listing holds one fault that ORVOImport lets pass (or fails on
// without saying why); the checked import stops there and names it.
TEST(ImportChecked, RefusesWhatDoesNotReadCleanly)
{
    const std::string ok_key = "      GTModelTypeGeoKey (Short,1): ModelTypeProjected\n";
    // A listing with nothing wrong. The last cases are made from it by cutting it off before
    // End_Of_Keys, by adding words after its end, or by putting another line where the closing one
    // was.
    const std::string full = ListingOf("", ok_key);
    struct Case {
        std::string listing;
        std::string message; // the start of the message
        // What the report must quote. For a bad value it is the rest of the line from that value
        // on: "1 2x" gives "2x", and the tie point row gives "5.0000000000000000e+0x 0 0".
        std::string text;
    } cases[] = {
        {ListingOf("", "      ProjFalseEastingGeoKey (Double,1): abc\n"), "not a number", "abc"},
        {ListingOf("      ModelTiepointTag (2,3):\n         0 0 0\n"
                   "         5.0000000000000000e+0x 0 0\n",
                   ""),
         "not a number", "5.0000000000000000e+0x 0 0"},
        {ListingOf("", "      ProjFalseEastingGeoKey (Double,1): 5.0e+05x\n"), "not a number",
         "5.0e+05x"},
        // A tab does not part values (the reader steps over it to the next
        // space), so what follows it is part of the value.
        {ListingOf("", "      ProjFalseEastingGeoKey (Double,1): 5.0\tjunk\n"), "not a number",
         "5.0\tjunk"},
        {ListingOf("      ModelPixelScaleTag (1,3):\n         1.0 2.0 3.0\tjunk\n", ""),
         "not a number", "3.0\tjunk"},
        {ListingOf("", "      MapStyleGeoKey (Short,2): 1 2\tx\n"), "not a SHORT value", "2\tx"},
        {ListingOf("", "      MapStyleGeoKey (Short,2): 1 2x\n"), "not a SHORT value", "2x"},
        {ListingOf("", "      MapStyleGeoKey (Short,2): 1 70000\n"), "not a SHORT value", "70000"},
        {ListingOf("", "      ProjFalseEastingGeoKey (Double,1): 1 2\n"),
         "more values than the row holds", "2"},
        {ListingOf("      ModelPixelScaleTag (1,3):\n         1 2 3 4\n", ""),
         "more values than the row holds", "4"},
        {ListingOf("", "      GTCitationGeoKey (Ascii,4): \"abc\" and more\n"),
         "more values than the row holds", "and more"},
        {ListingOf("", "      GTModelTypeGeoKey (Long,1): 1\n"), "keys hold only", "Long"},
        {ListingOf("", "      NoSuchGeoKey (Short,1): 1\n"), "not the name of a key",
         "NoSuchGeoKey"},
        {"Geotiff_Information:\n   Version: one\n", "the line is not \"Version: N\"",
         "Version: one"},
        {"GeoTIFF_Information:\n", "not a key listing", "GeoTIFF_Information:"},
        {full.substr(0, full.find("      End_Of_Keys")), "the listing ends before End_Of_Keys", ""},
        {full + "Trailing words\n", "text after the end of the listing", "Trailing words"},
        {full.substr(0, full.find("   End_Of_Geotiff")) + "      Something else\n",
         "text after the end of the keys", "Something else"},
    };
    for (const Case &c : cases)
        ExpectRefused(c.listing, c.message, c.text);

    // The same faults through ORVOImport: the tie point reads as 5.
    TagStore store;
    HandlePtr gt(store.NewHandle(0));
    LineFeed feed = SplitListing(cases[1].listing);
    EXPECT_EQ(ORVOImport(gt.get(), FeedListingLine, &feed), 1);
    // The listing is cases[1], so this depends on the order of the table above. Index 3 is the
    // first value of the second row, after three zeros. The plain import takes the readable front
    // of "5.0000000000000000e+0x", which is 5, and drops the x.
    EXPECT_EQ(store.Doubles(ModelTiepointTag)->at(3), 5.0);
}

// Header and head lines must be whole, and each tag and key is listed
// once: ORVOImport reads past the extra text and lets the last of two
// listings of a key win.
TEST(ImportChecked, RefusesLooseLinesAndRepeats)
{
    const std::string key = "      GTModelTypeGeoKey (Short,1): ModelTypeProjected\n";
    const std::string scale = "      ModelPixelScaleTag (1,3):\n         1 1 0\n";
    const std::string full = ListingOf(scale, key);
    // The listing with one line replaced.
    const auto with = [&full](const std::string &line, const std::string &by) {
        std::string listing = full;
        const size_t at = listing.find(line);
        // A non-fatal check, since ASSERT needs a void function and this lambda returns a string.
        // If the line is missing, replace at npos throws std::out_of_range, so the test fails all
        // the same.
        EXPECT_NE(at, std::string::npos) << line;
        // replace returns a reference to the local string, but the lambda's deduced return type is
        // a plain std::string, so the caller gets a copy that outlives it.
        return listing.replace(at, line.size(), by);
    };
    const struct {
        std::string listing, message, text;
    } cases[] = {
        {with("Key_Revision: 1.0", "Key_Revision: 1.1junk"), "the line is not \"Key_Revision",
         "Key_Revision: 1.1junk"},
        {with("Key_Revision: 1.0", "Key_Revision: 1.1 2"), "the line is not \"Key_Revision",
         "Key_Revision: 1.1 2"},
        {with("Version: 1", "Version: 1x"), "the line is not \"Version", "Version: 1x"},
        {with("Geotiff_Information:", "Geotiff_Informationxyz"), "not a key listing",
         "Geotiff_Informationxyz"},
        {with("Tagged_Information:", "Tagged_Informationxyz"),
         "the line is not \"Tagged_Information:\"", "Tagged_Informationxyz"},
        {with("Keyed_Information:", "Keyed_Information: more"),
         "the line is not \"Keyed_Information:\"", "Keyed_Information: more"},
        {with("End_Of_Tags.", "End_Of_Tagsxyz"), "the line is not \"End_Of_Tags.\"",
         "End_Of_Tagsxyz"},
        {with("End_Of_Keys.", "End_Of_Keys. and more"), "the line is not \"End_Of_Keys.\"",
         "End_Of_Keys. and more"},
        {with("End_Of_Geotiff.", "End_Of_Geotiffs"), "text after the end of the keys",
         "End_Of_Geotiffs"},
        {with("ModelPixelScaleTag (1,3):", "ModelPixelScaleTag (1,3): junk"),
         "the line is not a tag head", "ModelPixelScaleTag (1,3): junk"},
        {with("ModelPixelScaleTag (1,3):", "ModelPixelScaleTag (1,3x):"),
         "the line is not a tag head", "ModelPixelScaleTag (1,3x):"},
        {with("GTModelTypeGeoKey (Short,1):", "GTModelTypeGeoKey (Short,1)x:"),
         "the line is not a key", "GTModelTypeGeoKey (Short,1)x: ModelTypeProjected"},
        {ListingOf(scale + scale, key), "the tag is listed more than once",
         "ModelPixelScaleTag (1,3):"},
        {ListingOf(scale, key + "      GTModelTypeGeoKey (Short,1): ModelTypeGeographic\n"),
         "the key is listed more than once", "GTModelTypeGeoKey (Short,1): ModelTypeGeographic"},
        // A GeoTIFF 1.1 name is the same key as its 1.0 name.
        {ListingOf("", "      ProjectedCSTypeGeoKey (Short,1): 32633\n"
                       "      ProjectedCRSGeoKey (Short,1): 2154\n"),
         "the key is listed more than once", "ProjectedCRSGeoKey (Short,1): 2154"},
    };
    // For a repeat, the second line is the one reported. ProjectedCSTypeGeoKey followed by
    // ProjectedCRSGeoKey counts as a repeat, so the check has to compare key numbers and not the
    // names as written.
    for (const auto &c : cases)
        ExpectRefused(c.listing, c.message, c.text);

    // What the writer puts, trailing blanks and all, reads cleanly.
    TagStore store;
    HandlePtr gt(store.NewHandle(0));
    EXPECT_EQ(ImportChecked(gt.get(), with("Key_Revision: 1.0", "Key_Revision: 1.1  ")).result, 1);
    EXPECT_EQ(gt->MinorRevision, 1);
}

TEST(ImportChecked, RefusedKeysAndTagsFailTheImport)
{
    // A handle that is full takes no new key.
    TagStore store;
    HandlePtr gt(store.NewHandle(0));
    // Fills the handle with 99 keys, 5001 to 5099. The assert shows that the ninety-ninth is still
    // taken, so the refusal below is that of the hundredth.
    for (int i = 1; i < 100; ++i)
        ASSERT_EQ(ORVOKeySet(gt.get(), 5000 + i, TYPE_SHORT, 1, i), 1);
    Checked out = ImportChecked(gt.get(), ListingOf("", "      GTRasterTypeGeoKey (Short,1): 1\n"));
    EXPECT_EQ(out.result, 0);
    ASSERT_EQ(out.problems.size(), 1u);
    EXPECT_EQ(out.problems[0].message.rfind("the key could not be set", 0), 0u);

    // A SetTag that refuses the tag.
    HandlePtr other(ORVONewX(nullptr, 0));
    // Changes the method in this handle alone. A lambda without captures converts to a plain
    // function pointer, and its 0 stands for a tag that was not stored.
    other->Methods.SetTag = [](TIFF *, int, int, void *) { return 0; };
    out = ImportChecked(other.get(),
                        ListingOf("      ModelPixelScaleTag (1,3):\n         1 1 0\n", ""));
    EXPECT_EQ(out.result, 0);
    ASSERT_EQ(out.problems.size(), 1u);
    EXPECT_EQ(out.problems[0].message, "the tag could not be set");
}

TEST(ImportChecked, NamesOfGeoTiff11AndPlainNumbers)
{
    // Apart from the last two lines these are GeoTIFF 1.1 names, and the checks below find the
    // values under the 1.0 names. Some values are bare numbers where a listing could use a value
    // name, such as 2 for RasterPixelIsPoint.
    const std::string keys = "      GeodeticCRSGeoKey (Short,1): 4326\n"
                             "      ProjectedCRSGeoKey (Short,1): 2154\n"
                             "      ProjMethodGeoKey (Short,1): CT_TransverseMercator\n"
                             "      VerticalGeoKey (Short,1): 5703\n"
                             "      EllipsoidSemiMajorAxisGeoKey (Double,1): 6378137\n"
                             "      ProjectedCitationGeoKey (Ascii,4): \"abc\"\n"
                             "      GeogTOWGS84GeoKey (Double,3): 1 2 3\n"
                             "      GTRasterTypeGeoKey (Short,1): 2\n";
    for (bool checked : {false, true}) {
        SCOPED_TRACE(checked ? "checked" : "plain");
        TagStore store;
        HandlePtr gt(store.NewHandle(0));
        LineFeed feed = SplitListing(ListingOf("", keys));
        // The capture is ended by GetCapturedStderr before the ASSERT below can return; otherwise
        // it would still be active when the next one starts.
        testing::internal::CaptureStderr();
        const int result =
            checked ? ORVOImportChecked(gt.get(), FeedListingLine, &feed, nullptr, nullptr)
                    : ORVOImport(gt.get(), FeedListingLine, &feed);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_EQ(result, 1);
        EXPECT_EQ(KeyShort(gt.get(), GeographicTypeGeoKey), 4326);
        EXPECT_EQ(KeyShort(gt.get(), ProjectedCSTypeGeoKey), 2154);
        EXPECT_EQ(KeyShort(gt.get(), ProjCoordTransGeoKey), CT_TransverseMercator);
        EXPECT_EQ(KeyShort(gt.get(), VerticalCSTypeGeoKey), 5703);
        EXPECT_EQ(KeyShort(gt.get(), GTRasterTypeGeoKey), RasterPixelIsPoint);
        EXPECT_EQ(KeyText(gt.get(), PCSCitationGeoKey), "abc");
        EXPECT_EQ(ORVOKeyInfo(gt.get(), 2062, nullptr, nullptr), 3);
        EXPECT_EQ(ORVOKeyInfo(gt.get(), GeogSemiMajorAxisGeoKey, nullptr, nullptr), 1);
        // The writer keeps the 1.0 names.
        const std::string printed = PrintListing(gt.get());
        EXPECT_NE(printed.find("ProjectedCSTypeGeoKey (Short,1): Unknown-2154"), std::string::npos)
            << printed;
        EXPECT_EQ(printed.find("CRSGeoKey"), std::string::npos) << printed;
    }
    // The lookup with aliases takes either name as well as the Unknown-N form, minds case, and
    // gives a negative number for what it does not know, null included. ORVOKeyCode, checked last,
    // does not take the 1.1 name.
    EXPECT_EQ(ORVOKeyCodeWithAliases("VerticalGeoKey"), 4096);
    EXPECT_EQ(ORVOKeyCodeWithAliases("VerticalCSTypeGeoKey"), 4096);
    EXPECT_EQ(ORVOKeyCodeWithAliases("Unknown-70"), 70);
    EXPECT_LT(ORVOKeyCodeWithAliases("verticalgeokey"), 0);
    EXPECT_LT(ORVOKeyCodeWithAliases(nullptr), 0);
    EXPECT_LT(ORVOKeyCode("ProjectedCRSGeoKey"), 0);

    // Numbers outside 16 bits, signs and trailing text are no value.
    for (const char *value : {"65536", "-1", "12 ", "0x10"}) {
        // 65536 is one past the largest SHORT, 65535. The blank in "12 " is refused too, though
        // blanks at the end of a header line are let through.
        TagStore store;
        HandlePtr gt(store.NewHandle(0));
        const Checked out = ImportChecked(
            gt.get(),
            ListingOf("", std::string("      GTRasterTypeGeoKey (Short,1): ") + value + "\n"));
        EXPECT_EQ(out.result, 0) << value;
    }
}

TEST(ImportChecked, TextWhoseCountIsOffIsReadAsItStands)
{
    struct Case {
        std::string value; // after "GTCitationGeoKey (Ascii,N): "
        // The count in the head, wrong in each case. The right one includes the closing null, so
        // "abc" would need 4: 9 is too many and 2 too few. The largest int shows that the count
        // must not decide how much is read.
        int count;
        // The text after unescaping: a backslash and an n in the listing become one newline, while
        // the bare quotes around hi stay, since only the last quote closes the text.
        std::string text;
    } cases[] = {
        {"\"abc\"", 9, "abc"},
        {"\"abc\"", 2, "abc"},
        {"\"say \"hi\"\"", 3, "say \"hi\""},
        {"\"a\\nb\"", 2147483647, "a\nb"},
        {"\"\"", 5, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        const std::string line =
            "GTCitationGeoKey (Ascii," + std::to_string(c.count) + "): " + c.value;
        TagStore store;
        HandlePtr gt(store.NewHandle(0));
        const Checked out = ImportChecked(gt.get(), ListingOf("", "      " + line + "\n"));
        // A warning leaves the result at 1, unlike the refused listings, where the single report
        // is an error.
        EXPECT_EQ(out.result, 1);
        ASSERT_EQ(out.problems.size(), 1u);
        EXPECT_EQ(out.problems[0].warning, 1);
        EXPECT_EQ(out.problems[0].text, line);
        EXPECT_EQ(KeyText(gt.get(), GTCitationGeoKey), c.text);

        // ORVOImport reads it the same way, with a warning on stderr.
        HandlePtr plain(store.NewHandle(0));
        LineFeed feed = SplitListing(ListingOf("", "      " + line + "\n"));
        testing::internal::CaptureStderr();
        EXPECT_EQ(ORVOImport(plain.get(), FeedListingLine, &feed), 1);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind("Parsing Warning at '" + line + "': ", 0), 0u) << err;
        EXPECT_EQ(KeyText(plain.get(), GTCitationGeoKey), c.text);
    }
}

// Directories as files hold them, SHORT arrays and long value lists
// included, print and read back into the very same directory.
TEST(ImportChecked, LoadedDirectoriesRoundTripExactly)
{
    // Multiples of 1.25 and, further down, of 0.5 are exact in binary, so a mismatch points to the
    // printing or reading and not to rounding in the test data.
    std::vector<double> doubles;
    for (int i = 0; i < 250; ++i)
        doubles.push_back(i * 1.25 - 7);
    // The SHORT arrays of three keys laid end to end: five values for 2048, two for 2050, then 600
    // for 5000. 65535 and 32768 would turn negative if read as signed. The largest of the 600 is
    // 599 * 97 = 58103, so the cast loses nothing.
    std::vector<unsigned short> arrays = {1, 2, 3, 4, 5, 65535, 32768};
    for (int i = 0; i < 600; ++i)
        arrays.push_back(static_cast<unsigned short>(i * 97));
    TagStore store;
    // An entry is key, tag, count and offset; with tag 0 the last number is the value itself. The
    // arrays follow a header of 4 shorts and 7 entries of 4, so they start at 4 + 28 = 32, at 32 +
    // 5 = 37 and at 37 + 2 = 39, and another entry would move them all. Key 3080 takes 200 doubles
    // from index 10, the first being 10 * 1.25 - 7 = 5.5.
    store.SetShorts(GeoKeyDirectoryTag,
                    MakeKeyDirectory({{GTModelTypeGeoKey, 0, 1, 1},
                                      {GTCitationGeoKey, GeoAsciiParamsTag, 8, 0},
                                      {2048, GeoKeyDirectoryTag, 5, 4 + 4 * 7},
                                      {2050, GeoKeyDirectoryTag, 2, 4 + 4 * 7 + 5},
                                      {3080, GeoDoubleParamsTag, 200, 10},
                                      {5000, GeoKeyDirectoryTag, 600, 4 + 4 * 7 + 7},
                                      {60000, 0, 1, 12}},
                                     arrays));
    store.SetDoubles(GeoDoubleParamsTag, doubles);
    // Eight characters, as the citation's count says, with the closing bar included. The quotes
    // and the backslash must come back unchanged from the quoted form in the listing.
    store.SetAscii(GeoAsciiParamsTag, "a \"b\"\\c|");
    std::vector<double> ties;
    for (int i = 0; i < 600; ++i)
        ties.push_back(i * 0.5);
    store.SetDoubles(ModelTiepointTag, ties);
    HandlePtr original(store.NewHandle());
    ASSERT_NE(original, nullptr);
    const std::string listing = PrintListing(original.get());

    TagStore copy_store;
    HandlePtr copy(copy_store.NewHandle(0));
    const Checked out = ImportChecked(copy.get(), listing);
    ASSERT_EQ(out.result, 1) << (out.problems.empty() ? "" : out.problems[0].message);
    EXPECT_TRUE(out.problems.empty());
    EXPECT_EQ(PrintListing(copy.get()), listing);
    EXPECT_EQ(*copy_store.Doubles(ModelTiepointTag), ties);
    // Equal listings could hide a difference that printing drops, so the directories themselves
    // are compared as well.
    ExpectSameDirectory(store, original.get(), copy_store, copy.get());

    // Written and loaded again, the copy is still the same directory.
    copy_store.Install(copy.get());
    // The copy's keys go into copy_store here, where the handle opened next has to find them.
    ASSERT_EQ(ORVOWriteKeys(copy.get()), 1);
    HandlePtr reloaded(copy_store.NewHandle());
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(PrintListing(reloaded.get()), listing);
}

} // namespace
