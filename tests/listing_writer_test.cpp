// The key listing as ORVOPrint writes it, byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "orvo.h"
#include "support/tiff_fixture.h"

using orvo_test::HandlePtr;
using orvo_test::MakeKeyDirectory;
using orvo_test::TagStore;

namespace {

// Builds handles from tags and keys, has ORVOPrint write them out, and compares the complete text
// with an expected listing. Collect serves as the print callback and finds its Capture through the
// aux pointer; Listing wraps the two for tests that need only the joined text. Expected texts are
// put together in print order: kHead, tag rows, kTagsEnd, key rows, kTail. The tests fill the
// TagStore before they make a handle from it. The last two tests replace the callback to cover the
// stream output and the null aux pointer.
struct Capture {
    std::string text;
    std::vector<std::string> pieces;
    std::vector<void *> auxes;
};

// Keeps the text twice: joined, for comparing whole listings, and call by call, for checking where
// one piece ends and the next begins.
int Collect(const char *text, void *aux)
{
    auto *capture = static_cast<Capture *>(aux);
    capture->text += text;
    // Stores a copy, so the piece stays valid even if the caller reuses its buffer for the next
    // call.
    capture->pieces.emplace_back(text);
    capture->auxes.push_back(aux);
    return 0;
}

// The Capture is local, which is enough because the joined text is returned by value after
// printing has ended.
std::string Listing(ORVO *gt)
{
    Capture capture;
    ORVOPrint(gt, Collect, &capture);
    return capture.text;
}

// A value field of "%-25.16le": the number padded to 25 characters.
std::string Field(const char *number)
{
    // Resizing pads with blanks but would also cut a longer text, which printf never does. The
    // numbers here fit: "1.0000000000000001e+300" has 23 characters and gets two blanks.
    std::string field = number;
    field.resize(25, ' ');
    return field;
}

// Four lines that open each listing here, whether keys were set one by one or loaded from a
// directory.
const std::string kHead = "Geotiff_Information:\n"
                          "   Version: 1\n"
                          "   Key_Revision: 1.0\n"
                          "   Tagged_Information:\n";
// Closes the tag section and opens the key section, so it is expected even where neither holds a
// row.
const std::string kTagsEnd = "      End_Of_Tags.\n"
                             "   Keyed_Information:\n";
const std::string kTail = "      End_Of_Keys.\n"
                          "   End_Of_Geotiff.\n";

// Eight is four lines of kHead, two of kTagsEnd and two of kTail.
TEST(ListingWriter, EmptyHandleGivesEightLines)
{
    TagStore store;
    HandlePtr gt(store.NewHandle(0));
    ASSERT_TRUE(gt);
    EXPECT_EQ(Listing(gt.get()), kHead + kTagsEnd + kTail);
}

TEST(ListingWriter, CompleteListingLayout)
{
    TagStore store;
    // Six values in rows of three give the (2,3) in the tag's heading.
    store.SetDoubles(ModelTiepointTag, {0, 0, 0, 450000, 4000000, 0});
    store.SetDoubles(ModelPixelScaleTag, {30, 30, 0});
    HandlePtr gt(store.NewHandle(0));
    ASSERT_TRUE(gt);
    ASSERT_EQ(ORVOKeySet(gt.get(), GTModelTypeGeoKey, TYPE_SHORT, 1, ModelTypeProjected), 1);
    ASSERT_EQ(ORVOKeySet(gt.get(), GTRasterTypeGeoKey, TYPE_SHORT, 1, RasterPixelIsArea), 1);
    // The count passed for text is 0, yet the listing shows 8: seven characters and the closing
    // NUL.
    ASSERT_EQ(ORVOKeySet(gt.get(), GTCitationGeoKey, TYPE_ASCII, 0, "UTM 10N"), 1);

    const std::string zero = Field("0.0000000000000000e+00");
    const std::string expected =
        kHead + "      ModelTiepointTag (2,3):\n" + "         " + zero + zero + zero + "\n" +
        "         " + Field("4.5000000000000000e+05") + Field("4.0000000000000000e+06") + zero +
        "\n" + "      ModelPixelScaleTag (1,3):\n" + "         " + Field("3.0000000000000000e+01") +
        Field("3.0000000000000000e+01") + zero + "\n" + kTagsEnd +
        "      GTModelTypeGeoKey (Short,1): ModelTypeProjected\n" +
        "      GTRasterTypeGeoKey (Short,1): RasterPixelIsArea\n" +
        "      GTCitationGeoKey (Ascii,8): \"UTM 10N\"\n" + kTail;
    EXPECT_EQ(Listing(gt.get()), expected);
}

// The tags are stored in a different order from the one expected: tie points, pixel scale, then
// transformation. Row counts are whole divisions, 7/3 = 2, 2/3 = 0 and 16/4 = 4, so the leftover
// values are not printed.
TEST(ListingWriter, TagRowsAndColumns)
{
    TagStore store;
    std::vector<double> matrix;
    for (int i = 0; i < 16; ++i)
        matrix.push_back(i);
    store.SetDoubles(ModelTransformationTag, matrix);
    // Seven tie point values: the seventh is not a whole row.
    store.SetDoubles(ModelTiepointTag, {1, 2, 3, 4, 5, 6, 7});
    // Two pixel scale values make no whole row: the head alone, as (0,3).
    store.SetDoubles(ModelPixelScaleTag, {1, 2});
    HandlePtr gt(store.NewHandle(0));
    ASSERT_TRUE(gt);
    const std::string listing = Listing(gt.get());

    std::string tie = "      ModelTiepointTag (2,3):\n";
    tie += "         " + Field("1.0000000000000000e+00") + Field("2.0000000000000000e+00") +
           Field("3.0000000000000000e+00") + "\n";
    tie += "         " + Field("4.0000000000000000e+00") + Field("5.0000000000000000e+00") +
           Field("6.0000000000000000e+00") + "\n";
    std::string transform = "      ModelTransformationTag (4,4):\n";
    char number[64];
    for (int row = 0; row < 4; ++row) {
        transform += "         ";
        for (int column = 0; column < 4; ++column) {
            // Each matrix value equals its index, so a swap of rows and columns would show: row 2,
            // column 1 must print 9.
            std::snprintf(number, sizeof number, "%.16e", double(row * 4 + column));
            transform += Field(number);
        }
        transform += "\n";
    }
    EXPECT_EQ(listing,
              kHead + tie + "      ModelPixelScaleTag (0,3):\n" + transform + kTagsEnd + kTail);
}

// A directory with a five-valued SHORT key, which only loading can give.
TEST(ListingWriter, ShortValues)
{
    TagStore store;
    // An entry reads key, location, count, value or offset. The five extra values start at index
    // 16, after four header shorts and three entries of four. The keys are not in ascending order,
    // and the listing is expected to keep the directory's order.
    store.SetShorts(GeoKeyDirectoryTag, MakeKeyDirectory(
                                            {
                                                {3072, 0, 1, 40000},
                                                {33001, 0, 1, 12},
                                                {1117, GeoKeyDirectoryTag, 5, 16},
                                            },
                                            {7, 65535, 32768, 0, 32767}));
    HandlePtr gt(store.NewHandle(1));
    ASSERT_TRUE(gt);
    // Confirms that the directory was loaded before its text is compared.
    ASSERT_EQ(gt->NumKeys, 3);
    // A single value prints unsigned, as 40000 does, while a list prints as signed 16-bit numbers:
    // 65535 becomes -1 and 32768 becomes -32768. List values are padded to 11 characters, three to
    // a line, and the continuation line has no indent.
    const std::string expected =
        kHead + kTagsEnd + "      ProjectedCSTypeGeoKey (Short,1): Unknown-40000\n" +
        "      NumImages (Short,1): 12\n" +
        "      MapDataReferenceGeoKey (Short,5): " + "7          -1         -32768     \n" +
        "0          32767      \n" + kTail;
    EXPECT_EQ(Listing(gt.get()), expected);
}

TEST(ListingWriter, DoubleValuesAndUnnamedKeys)
{
    TagStore store;
    HandlePtr gt(store.NewHandle(0));
    ASSERT_TRUE(gt);
    // The fourth value forces a second line, since doubles also go three to a line. 1e300 and 0.1
    // show the rounding that 17 significant digits reveal.
    const double four[] = {-1.5, 1e300, 2.5e-10, 0.1};
    ASSERT_EQ(ORVOKeySet(gt.get(), ProjFalseEastingGeoKey, TYPE_DOUBLE, 1, 500000.0), 1);
    // With a count above 1 the setter gets a pointer to the values; with a count of 1 it gets the
    // value itself.
    ASSERT_EQ(ORVOKeySet(gt.get(), 33013, TYPE_DOUBLE, 4, four), 1);
    const std::string expected =
        kHead + kTagsEnd +
        "      ProjFalseEastingGeoKey (Double,1): " + Field("5.0000000000000000e+05") + "\n" +
        "      Unknown-33013 (Double,4): " + Field("-1.5000000000000000e+00") +
        Field("1.0000000000000001e+300") + Field("2.5000000000000002e-10") + "\n" +
        Field("1.0000000000000001e-01") + "\n" + kTail;
    EXPECT_EQ(Listing(gt.get()), expected);
}

// Records the handle holds but the setters never make: an unexpected type
// and keys without values.  Each still ends its line.
TEST(ListingWriter, OddRecordsKeepOneLineEach)
{
    TagStore store;
    HandlePtr gt(store.NewHandle(0));
    ASSERT_TRUE(gt);
    ASSERT_EQ(ORVOKeySet(gt.get(), 2057, TYPE_DOUBLE, 0, 0.0), 1);
    ASSERT_EQ(ORVOKeySet(gt.get(), 2056, TYPE_SHORT, 1, 7030), 1);
    ASSERT_EQ(ORVOKeySet(gt.get(), 2058, TYPE_DOUBLE, 1, 1.0), 1);
    // Keys are held from index 1 in the order they were set, so 2 is key 2056 and 3 is key 2058.
    // The type is changed in place, with the count left at 1.
    gt->Keys[2].Type = TYPE_LONG;
    gt->Keys[3].Type = 12;
    const std::string expected =
        kHead + kTagsEnd + "      GeogSemiMajorAxisGeoKey (Double,0): \n" +
        "      GeogEllipsoidGeoKey (Long,1): Unknown Type (3)\n" +
        "      GeogSemiMinorAxisGeoKey (Unknown-12,1): Unknown Type (12)\n" + kTail;
    EXPECT_EQ(Listing(gt.get()), expected);
}

TEST(ListingWriter, TextEscapesAndPieces)
{
    TagStore store;
    HandlePtr gt(store.NewHandle(0));
    ASSERT_TRUE(gt);
    // Nine characters and the NUL give 10: the count is of the stored text, not the longer escaped
    // one. The newline and the backslash are escaped, while the inner quote and the percent sign
    // pass unchanged.
    ASSERT_EQ(ORVOKeySet(gt.get(), GTCitationGeoKey, TYPE_ASCII, 0, "a\"b\nc\\d%s"), 1);
    const std::string hundred(100, 'x');
    ASSERT_EQ(ORVOKeySet(gt.get(), PCSCitationGeoKey, TYPE_ASCII, 0, hundred.c_str()), 1);
    // An empty text still counts 1, for its NUL.
    ASSERT_EQ(ORVOKeySet(gt.get(), GeogCitationGeoKey, TYPE_ASCII, 0, ""), 1);

    Capture capture;
    ORVOPrint(gt.get(), Collect, &capture);
    EXPECT_EQ(capture.text, kHead + kTagsEnd +
                                "      GTCitationGeoKey (Ascii,10): \"a\"b\\nc\\\\d%s\"\n" +
                                "      PCSCitationGeoKey (Ascii,101): \"" + hundred + "\"\n" +
                                "      GeogCitationGeoKey (Ascii,1): \"\"\n" + kTail);
    // The long text arrives in pieces of 37 after its own opening quote,
    // the rest and the closing text each handed over on their own.
    std::vector<std::string> text_pieces;
    for (size_t i = 0; i < capture.pieces.size(); ++i) {
        // The name is a piece of its own and the type and count follow as one more, so the opening
        // quote is at i + 2. The five pieces up to i + 6 are the quote, 37 + 37 + 26 characters
        // and the closing text.
        if (capture.pieces[i] == "PCSCitationGeoKey") {
            text_pieces.assign(capture.pieces.begin() + i + 2, capture.pieces.begin() + i + 7);
            break;
        }
    }
    EXPECT_EQ(text_pieces,
              (std::vector<std::string>{"\"", std::string(37, 'x'), std::string(37, 'x'),
                                        std::string(26, 'x'), "\"\n"}));
    for (void *aux : capture.auxes)
        ASSERT_EQ(aux, &capture);
}

TEST(ListingWriter, DefaultPrinterWritesTextVerbatimToTheStream)
{
    TagStore store;
    HandlePtr gt(store.NewHandle(0));
    ASSERT_TRUE(gt);
    // The conversions would be acted on, and %n would write to memory, if the text were used as a
    // printf format instead of as data.
    ASSERT_EQ(ORVOKeySet(gt.get(), GTCitationGeoKey, TYPE_ASCII, 0, "100%s %d %n%%"), 1);
    FILE *stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    ORVOPrint(gt.get(), nullptr, stream);
    // A stream must be repositioned between writing and reading.
    std::rewind(stream);
    std::string written;
    // The result stays an int so that EOF differs from each byte value.
    for (int c; (c = std::fgetc(stream)) != EOF;)
        written += static_cast<char>(c);
    std::fclose(stream);
    EXPECT_EQ(written,
              kHead + kTagsEnd + "      GTCitationGeoKey (Ascii,14): \"100%s %d %n%%\"\n" + kTail);
}

TEST(ListingWriter, NullAuxReachesCallbackAsStdout)
{
    TagStore store;
    HandlePtr gt(store.NewHandle(0));
    ASSERT_TRUE(gt);
    // Static because the lambda must convert to a plain function pointer and so cannot capture;
    // cleared before use in case the test is repeated in one process.
    static std::vector<void *> seen;
    seen.clear();
    ORVOPrint(
        gt.get(),
        [](const char *, void *aux) {
            seen.push_back(aux);
            return 0;
        },
        nullptr);
    // Without this the loop below would pass when the callback was never called.
    ASSERT_FALSE(seen.empty());
    for (void *aux : seen)
        EXPECT_EQ(aux, static_cast<void *>(stdout));
}

} // namespace
