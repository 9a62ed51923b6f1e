// ORVOImport: what it accepts, what it refuses and what it reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "orvo.h"
#include "support/key_values.h"
#include "support/listing_text.h"
#include "support/tiff_fixture.h"

using orvo_test::HandlePtr;
using orvo_test::KeyShort;
using orvo_test::KeyText;
using orvo_test::ListingOf;
using orvo_test::TagStore;

namespace {

// Both fields are needed because neither implies the other: an import can fail with nothing on
// stderr, as for the Long type, or return 1 after a report, as for a bad double. A result of -1
// means the temporary file could not be opened, so it matches neither of the expected values 0 and
// 1.
struct Outcome {
    int result;
    std::string errors;
};

// Reads text through the default scanner from a stream.
Outcome Import(ORVO *gt, const std::string &text)
{
    FILE *stream = std::tmpfile();
    EXPECT_NE(stream, nullptr);
    // This return comes before the stderr capture starts, so no capture is left open for the next
    // call.
    if (stream == nullptr)
        return {-1, ""};
    std::fwrite(text.data(), 1, text.size(), stream);
    // A stream that was just written has to be repositioned before it is read, and the import has
    // to start at the first byte.
    std::rewind(stream);
    // Googletest allows one stderr capture at a time, so each capture is ended before the next
    // Import call. Keeping it tight around the import also leaves other output out of the compared
    // text.
    testing::internal::CaptureStderr();
    const int result = ORVOImport(gt, nullptr, stream);
    std::string errors = testing::internal::GetCapturedStderr();
    std::fclose(stream);
    return {result, errors};
}

// The match is exact, trailing blanks included, so a case has to spell the reported text to the
// last character.
std::string Report(const std::string &text) { return "Parsing Error at '" + text + "'\n"; }

// Each test gets its own empty store and a handle made from it. Within one test the handle is
// reused, so keys set by one import are still there for the next.
class ListingReader : public testing::Test {
protected:
    void SetUp() override
    {
        gt_.reset(store_.NewHandle(0));
        // A fatal failure in SetUp makes googletest skip the test body, so the tests use gt_
        // without checking it again.
        ASSERT_TRUE(gt_);
    }
    std::vector<double> Doubles(int key)
    {
        // The count returned for the key sizes the vector, so a caller that compares whole vectors
        // checks the number of values as well as the values.
        std::vector<double> values(ORVOKeyInfo(gt_.get(), key, nullptr, nullptr));
        if (!values.empty())
            ORVOKeyGet(gt_.get(), key, values.data(), 0, 0);
        return values;
    }

    // Members are destroyed in reverse order, so the handle goes before the store that made it.
    // Keep this order.
    TagStore store_;
    HandlePtr gt_;
};

TEST_F(ListingReader, HeaderLines)
{
    // Each refused row changes one header line of the accepted first row. The rows show that the
    // first line is compared with case but not to its end, and that the revision needs one digit,
    // a point and a minor number: 1.2 passes, 10.0 and 1 do not.
    struct Case {
        const char *first, *version, *revision;
        int result;
    } cases[] = {
        {"Geotiff_Information:", "Version: 1", "Key_Revision: 1.0", 1},
        {"Geotiff_anything else", "Version: 1", "Key_Revision: 1.2", 1},
        {"GeoTIFF_Information:", "Version: 1", "Key_Revision: 1.0", 0},
        {"Geotiff_Information:", "Version: x", "Key_Revision: 1.0", 0},
        {"Geotiff_Information:", "Version: 1", "Key_Revision: 10.0", 0},
        {"Geotiff_Information:", "Version: 1", "Key_Revision: 1", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first + std::string(" / ") + c.revision);
        // The listing is put together here so that all three header lines can vary. It stops at
        // the end marker of the keys, which is enough for a result of 1.
        const std::string text = std::string(c.first) + "\n   " + c.version + "\n   " + c.revision +
                                 "\n   Tagged_Information:\n      End_Of_Tags.\n" +
                                 "   Keyed_Information:\n      End_Of_Keys.\n";
        const Outcome out = Import(gt_.get(), text);
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(out.errors, "");
    }
    std::string revised = ListingOf("", "");
    // This replaces the first "1.0" in the listing, which has to be the revision. If the text were
    // absent, find would return npos and replace would throw.
    revised.replace(revised.find("1.0"), 3, "3.7");
    EXPECT_EQ(Import(gt_.get(), revised).result, 1);
    EXPECT_EQ(gt_->KeyRevision, 3);
    EXPECT_EQ(gt_->MinorRevision, 7);
    // Blank lines and indentation never reach the parser.
    EXPECT_EQ(Import(gt_.get(), "\n \t\n  " + ListingOf("", "") + "\n\n").result, 1);
    // Section lines are told apart by their first eight characters.
    EXPECT_EQ(Import(gt_.get(), "Geotiff_Information:\nVersion: 1\nKey_Revision: 1.0\n"
                                "Tagged_Info\nEnd_Of_Tea\nKeyed_Info\nEnd_Of_Kin\n")
                  .result,
              1);
    // "Tagged_" has seven characters, one short of the eight compared, so it is refused.
    // "End_Of_Kin" above passes because it shares "End_Of_K" with the real marker.
    EXPECT_EQ(Import(gt_.get(), "Geotiff_Information:\nVersion: 1\nKey_Revision: 1.0\n"
                                "Tagged_\nEnd_Of_Tags.\nKeyed_Information:\nEnd_Of_Keys.\n")
                  .result,
              0);
}

// Each malformed line fails the import with a report of what it names.
TEST_F(ListingReader, RefusedLinesAreReported)
{
    // A name this long is refused as part of the line, so the whole line is reported. FooTag has
    // an acceptable length but is unknown, so the name alone is reported.
    const std::string long_name(100, 'T');
    // The report is the whole line when its shape cannot be read, and otherwise the word or the
    // rest of the row where reading stopped. 21846 rows of 3 make 65538 values, above the 16-bit
    // limit of 65535. In the row that promises four SHORT values and gives three, the blank line
    // is skipped and "End_Of_Keys." is taken for the fourth.
    struct Case {
        std::string tags, keys;
        std::string report;
    } cases[] = {
        {"      ModelTiepointTag 2,3:\n", "", "ModelTiepointTag 2,3:"},
        {"      FooTag (1,3):\n         1 2 3\n", "", "FooTag"},
        {"      Unknown-256 (1,3):\n         1 2 3\n", "", "Unknown-256"},
        {"      ModelPixelScaleTag (1,3):\n         1 x 3\n", "", "x 3"},
        {"      ModelPixelScaleTag (-1,3):\n", "", "ModelPixelScaleTag (-1,3):"},
        {"      ModelPixelScaleTag (1,-3):\n", "", "ModelPixelScaleTag (1,-3):"},
        // More values than a 16-bit count names.
        {"      ModelTiepointTag (21846,3):\n", "", "ModelTiepointTag (21846,3):"},
        {"      " + long_name + " (1,3):\n", "", long_name + " (1,3):"},
        {"", "      GTModelTypeGeoKey Short,1: 1\n", "GTModelTypeGeoKey Short,1: 1"},
        {"", "      GTModelTypeGeoKey (Short,1) ModelTypeProjected\n",
         "GTModelTypeGeoKey (Short,1) ModelTypeProjected"},
        {"", "      NoSuchGeoKey (Short,1): 1\n", "NoSuchGeoKey"},
        {"", "      GTModelTypeGeoKey (Shorty,1): 1\n", "Shorty"},
        {"", "      GTModelTypeGeoKey (ShortShortShortShort,1): 1\n",
         "GTModelTypeGeoKey (ShortShortShortShort,1): 1"},
        {"", "      GTModelTypeGeoKey (Short,1):  \t \n", "GTModelTypeGeoKey (Short,1):  \t "},
        {"", "      GTModelTypeGeoKey (Short,1):\n", "GTModelTypeGeoKey (Short,1):"},
        {"", "      GTModelTypeGeoKey (Short,0): 1\n", "GTModelTypeGeoKey (Short,0): 1"},
        {"", "      GTModelTypeGeoKey (Short,1): Projected\n", "Projected"},
        {"", "      GTModelTypeGeoKey (Short,1): ModelTypeProjected \n", "ModelTypeProjected "},
        {"", "      MapStyleGeoKey (Short,4): 1 2 3\n         \n", "End_Of_Keys."},
        {"", "      MapStyleGeoKey (Short,2): 1 a\n", "a"},
        {"", "      MapStyleGeoKey (Short,65536): 1\n", "MapStyleGeoKey (Short,65536): 1"},
        {"", "      GeogSemiMajorAxisGeoKey (Double,65536): 1\n",
         "GeogSemiMajorAxisGeoKey (Double,65536): 1"},
        {"", "      GTCitationGeoKey (Ascii,4): abc\n", "GTCitationGeoKey (Ascii,4): abc"},
        {"", "      GTCitationGeoKey (Ascii,4): \"abc\n", "GTCitationGeoKey (Ascii,4): \"abc"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tags + c.keys);
        const Outcome out = Import(gt_.get(), ListingOf(c.tags, c.keys));
        EXPECT_EQ(out.result, 0);
        EXPECT_EQ(out.errors, Report(c.report));
    }
    // All rows share one handle, so these two checks cover the whole table: a refused block stores
    // nothing, even when some of its values were good, as in "1 x 3".
    EXPECT_EQ(gt_->NumKeys, 0);
    EXPECT_EQ(store_.SetCalls(), 0);
}

TEST_F(ListingReader, UnsupportedTypeFailsWithoutReport)
{
    // The unknown type name "Shorty" is reported, but Long fails silently, so a caller has to look
    // at the result and not only at stderr.
    const Outcome out = Import(gt_.get(), ListingOf("", "      GTModelTypeGeoKey (Long,1): 1\n"));
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.errors, "");
}

TEST_F(ListingReader, BadDoubleIsReportedAndTheImportGoesOn)
{
    // The bad word takes its place in the array as 0.0, so 2.5 stays the third value. The report
    // runs from the bad word to the end of the line. A bad SHORT value, in contrast, fails the
    // import.
    const Outcome out = Import(
        gt_.get(), ListingOf("", "      GeogSemiMajorAxisGeoKey (Double,3): 1.5 abc 2.5e+000\n"
                                 "      GTModelTypeGeoKey (Short,1): ModelTypeGeographic\n"));
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.errors, Report("abc 2.5e+000"));
    EXPECT_EQ(Doubles(2057), (std::vector<double>{1.5, 0.0, 2.5}));
    EXPECT_EQ(KeyShort(gt_.get(), GTModelTypeGeoKey), 2);
}

TEST_F(ListingReader, KeyValues)
{
    const std::string keys = "      ProjectionGeoKey (Short,1): Unknown-16099\n"
                             "      ProjectedCSTypeGeoKey (Short,1): PCS_NAD27_Indiana_West\n"
                             "      NumImages (Short,1): 40000\n"
                             "      Unknown-60000 (Short,1): KvUserDefined\n"
                             "      MapStyleGeoKey (Short,5): 1          -2         3          \n"
                             "         4          65535      \n"
                             "      ProjStdParallelGeoKey (Double,1): 4.5e+01\n"
                             "      GeogInvFlatteningGeoKey (Double,4): 1 2 3\n"
                             "         -4.0000000000000000e-100\n"
                             "      GTCitationGeoKey (Ascii,10): \"a\\nb\\\\n\"c\\d\"\n"
                             "      PCSCitationGeoKey (Ascii,1): \"\"\n";
    const Outcome out = Import(gt_.get(), ListingOf("", keys));
    EXPECT_EQ(out.errors, "");
    ASSERT_EQ(out.result, 1);
    EXPECT_EQ(KeyShort(gt_.get(), ProjectionGeoKey), 16099);
    EXPECT_EQ(KeyShort(gt_.get(), ProjectedCSTypeGeoKey), 26774);
    // 40000 is above the signed 16-bit maximum of 32767, so this fails if the value is ever
    // treated as signed.
    EXPECT_EQ(KeyShort(gt_.get(), 33001), 40000);
    EXPECT_EQ(KeyShort(gt_.get(), 60000), 32767);
    // Several SHORT values are stored, as their 16 bits.
    unsigned short style[5] = {};
    // The listing gives -2 for the second value, which reads back as 65536 - 2 = 65534.
    ASSERT_EQ(ORVOKeyGet(gt_.get(), MapStyleGeoKey, style, 0, 0), 5);
    EXPECT_EQ(std::vector<unsigned short>(style, style + 5),
              (std::vector<unsigned short>{1, 65534, 3, 4, 65535}));
    EXPECT_EQ(Doubles(3078), (std::vector<double>{45.0}));
    EXPECT_EQ(Doubles(2059), (std::vector<double>{1, 2, 3, -4e-100}));
    EXPECT_EQ(KeyText(gt_.get(), GTCitationGeoKey), "a\nb\\n\"c\\d");
    EXPECT_EQ(KeyText(gt_.get(), PCSCitationGeoKey), "");
    EXPECT_EQ(gt_->NumKeys, 9);
}

// A key or tag the handle does not take fails the import, so that a
// listing applied in part never reads as applied.
int RefuseTag(TIFF *, int, int, void *) { return 0; }

TEST_F(ListingReader, RefusedKeysAndTagsFailTheImport)
{
    // The handle is full in every row, so a new key of any type is refused. Unknown-5000 passes
    // because the fill loop below starts at key 5000, and replacing a stored key needs no further
    // room.
    struct Case {
        const char *what, *tags, *keys;
        int result;
    };
    const Case cases[] = {
        {"new SHORT key", "", "      GTModelTypeGeoKey (Short,1): ModelTypeProjected\n", 0},
        {"new DOUBLE key", "", "      ProjStdParallelGeoKey (Double,1): 4.5e+01\n", 0},
        {"new text key", "", "      GTCitationGeoKey (Ascii,2): \"a\"\n", 0},
        {"key the handle holds", "", "      Unknown-5000 (Short,1): Unknown-7\n", 1},
        {"new key of several SHORT values", "", "      MapStyleGeoKey (Short,2): 1 2\n", 0},
        {"tag", "      ModelPixelScaleTag (1,3):\n         1 2 3\n", "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The store and handle are made anew for each row, since the filled key table and the
        // replaced SetTag would otherwise carry over.
        TagStore store;
        HandlePtr gt(store.NewHandle(0));
        ASSERT_TRUE(gt);
        // No room for a new key is left.
        for (int key = 5000; ORVOKeySet(gt.get(), key, TYPE_SHORT, 1, 1) == 1; ++key) {}
        const int keys = gt->NumKeys;
        // SetTag is replaced only after the handle is set up. Its return of 0 is what makes the
        // tag row fail.
        gt->Methods.SetTag = RefuseTag;
        const Outcome out = Import(gt.get(), ListingOf(c.tags, c.keys));
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(out.errors, "");
        // The count is unchanged in every row: refused keys add nothing and the accepted one
        // overwrites.
        EXPECT_EQ(gt->NumKeys, keys);
    }
}

TEST_F(ListingReader, TagsAndBothNamesOfTheMatrix)
{
    // The last number of each row is the row index, so element 15 of the matrix is 3 only if all
    // four rows were read in order.
    std::string matrix_rows;
    for (int row = 0; row < 4; ++row)
        matrix_rows += "         1 2 3 " + std::to_string(row) + "\n";
    for (const char *name : {"ModelTransformationTag", "IntergraphMatrixTag"}) {
        SCOPED_TRACE(name);
        TagStore store;
        HandlePtr gt(store.NewHandle(0));
        // The tiepoint rows mix tabs, runs of blanks, plain integers and exponents to show that
        // the column layout does not matter.
        const std::string tags = "      " + std::string(name) + " (4,4):\n" + matrix_rows +
                                 "      ModelTiepointTag (2,3):\n"
                                 "         0.0000000000000000e+000  1.5e+00  2\n"
                                 "         4.5000000000000000e+05 \t 4000000                  0\n";
        const Outcome out = Import(gt.get(), ListingOf(tags, ""));
        EXPECT_EQ(out.result, 1);
        EXPECT_EQ(out.errors, "");
        ASSERT_TRUE(store.Doubles(ModelTransformationTag));
        EXPECT_EQ(store.Doubles(ModelTransformationTag)->size(), 16u);
        EXPECT_EQ(store.Doubles(ModelTransformationTag)->at(15), 3.0);
        EXPECT_EQ(*store.Doubles(ModelTiepointTag),
                  (std::vector<double>{0, 1.5, 2, 450000, 4000000, 0}));
        // Each tag is set once with all its values, not once per row: six rows in two blocks give
        // two calls.
        EXPECT_EQ(store.SetCalls(), 2);
    }
}

// The writer's head for a tag with less than one whole row is read past
// without touching the tag, and the listing goes on.
TEST_F(ListingReader, TagBlockWithoutRows)
{
    const Outcome out =
        Import(gt_.get(), ListingOf("      ModelPixelScaleTag (0,3):\n",
                                    "      GTModelTypeGeoKey (Short,1): ModelTypeProjected\n"));
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.errors, "");
    // The tag is expected to be absent, not present with an empty array.
    EXPECT_FALSE(store_.Doubles(ModelPixelScaleTag));
    EXPECT_EQ(store_.SetCalls(), 0);
    EXPECT_EQ(KeyShort(gt_.get(), GTModelTypeGeoKey), 1);
}

TEST_F(ListingReader, KeysBeforeAFailingBlockStay)
{
    // The value "9x" begins like a number but is refused whole. The key before it is already
    // stored and the one after it is never reached, so a result of 0 does not mean that the handle
    // is unchanged.
    const Outcome out =
        Import(gt_.get(), ListingOf("", "      GTModelTypeGeoKey (Short,1): ModelTypeProjected\n"
                                        "      GTRasterTypeGeoKey (Short,1): 9x\n"
                                        "      GTCitationGeoKey (Ascii,2): \"a\"\n"));
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(KeyShort(gt_.get(), GTModelTypeGeoKey), 1);
    EXPECT_EQ(gt_->NumKeys, 1);
}

// The end of the input before the keys end marker: 0, and the line read
// last is never taken again.
TEST_F(ListingReader, EndOfInputBeforeTheEndMarker)
{
    // The cuts end after the first line, before the end marker of the tags, after a complete key
    // line, and before any text at all.
    const std::string full =
        ListingOf("", "      GTModelTypeGeoKey (Short,1): ModelTypeProjected\n");
    for (const std::string &cut :
         {std::string("Geotiff_Information:\n"), full.substr(0, full.find("End_Of_Tags")),
          full.substr(0, full.find("End_Of_Keys")), std::string()}) {
        SCOPED_TRACE(cut);
        const Outcome out = Import(gt_.get(), cut);
        EXPECT_EQ(out.result, 0);
        EXPECT_EQ(out.errors, "");
    }
}

// This is the script for ScanLines: the lines to hand out, the position reached and the number of
// calls made.
struct Lines {
    std::vector<std::string> lines;
    size_t next = 0;
    int calls = 0;
    bool stale_at_end = false; // leave the last line in the buffer
};

int ScanLines(char *buf, void *aux)
{
    auto *in = static_cast<Lines *>(aux);
    // Calls are counted before the end check, so the call that finds no more lines is included.
    ++in->calls;
    // The end is signalled by 0, or by -1 with the last line put back into the buffer. That second
    // form needs at least one line, and a last line that fits the buffer with its terminator.
    if (in->next == in->lines.size()) {
        if (in->stale_at_end)
            std::strcpy(buf, in->lines.back().c_str());
        return in->stale_at_end ? -1 : 0;
    }
    const std::string &line = in->lines[in->next++];
    // A line that fits is copied with its terminator. A longer one is cut at the buffer size and
    // leaves no terminator, which CallbackThatDoesNotTerminateTheLine relies on.
    std::memcpy(buf, line.data(), std::min(line.size() + 1, size_t(ORVO_SCAN_BUFFER_SIZE)));
    return 1;
}

TEST_F(ListingReader, CallbackEndOfInput)
{
    // In the stale pass the buffer still holds a valid key line at the end, so the import has to
    // go by the return value and not by the buffer.
    for (bool stale : {false, true}) {
        Lines in;
        in.lines = {"Geotiff_Information:",
                    "Version: 1",
                    "Key_Revision: 1.0",
                    "Tagged_Information:",
                    "End_Of_Tags.",
                    "Keyed_Information:",
                    "GTModelTypeGeoKey (Short,1): ModelTypeProjected"};
        in.stale_at_end = stale;
        testing::internal::CaptureStderr();
        EXPECT_EQ(ORVOImport(gt_.get(), ScanLines, &in), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        // Seven lines and one end signal make eight calls, so the callback is not called again
        // after the end.
        EXPECT_EQ(in.calls, 8);
        EXPECT_EQ(KeyShort(gt_.get(), GTModelTypeGeoKey), 1);
    }
}

TEST_F(ListingReader, CallbackThatDoesNotTerminateTheLine)
{
    // The last line is ten characters longer than the buffer, so every byte of the buffer is 'k'
    // when the callback returns.
    Lines in;
    in.lines = {"Geotiff_Information:",
                "Version: 1",
                "Key_Revision: 1.0",
                "Tagged_Information:",
                "End_Of_Tags.",
                "Keyed_Information:",
                std::string(ORVO_SCAN_BUFFER_SIZE + 10, 'k')};
    testing::internal::CaptureStderr();
    EXPECT_EQ(ORVOImport(gt_.get(), ScanLines, &in), 0);
    // The last byte of the buffer is given up for a terminator, so one character less than the
    // buffer size is reported.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              Report(std::string(ORVO_SCAN_BUFFER_SIZE - 1, 'k')));
}

TEST_F(ListingReader, LineLimits)
{
    // A key line may use the whole buffer: a text of 2000 characters.
    const std::string text(2000, 't');
    const std::string key = "GTCitationGeoKey (Ascii,2001): \"" + text + "\"";
    // Blanks pad the line to the longest text that leaves room for the terminator. The buffer has
    // to be larger than the key line, or this unsigned subtraction would wrap to a huge count.
    const std::string longest = key + std::string(ORVO_SCAN_BUFFER_SIZE - 1 - key.size(), ' ');
    ASSERT_EQ(longest.size(), size_t(ORVO_SCAN_BUFFER_SIZE - 1));
    // The six blanks of indentation come on top of the full length and the line is still accepted,
    // so they do not count towards the limit.
    Outcome out = Import(gt_.get(), ListingOf("", "      " + longest + "\n"));
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.errors, "");
    EXPECT_EQ(KeyText(gt_.get(), GTCitationGeoKey), text);

    // One more character, and the line is refused whole, not split.
    out = Import(gt_.get(), ListingOf("", "      " + longest + "x\n"));
    EXPECT_EQ(out.result, 0);
    // The report ends before the extra 'x', the first character with no room left.
    EXPECT_EQ(out.errors, Report(longest));

    // Header and tag lines hold 1023 characters.
    std::string tag_row = "         1 2 3" + std::string(1024 - 5, ' ') + "\n";
    out = Import(gt_.get(), ListingOf("      ModelPixelScaleTag (1,3):\n" + tag_row, ""));
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.errors, Report("1 2 3" + std::string(1024 - 5, ' ')));
    // This removes the last blank before the newline, which brings the row down to 1023
    // characters.
    tag_row.erase(tag_row.size() - 2, 1);
    out = Import(gt_.get(), ListingOf("      ModelPixelScaleTag (1,3):\n" + tag_row, ""));
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(*store_.Doubles(ModelPixelScaleTag), (std::vector<double>{1, 2, 3}));

    const std::string first = "Geotiff_" + std::string(1016, 'g');
    // The prefix and 1016 letters make 1024 characters. The 20 characters dropped from the listing
    // are the length of "Geotiff_Information:", so the long line takes the place of the first one.
    out = Import(gt_.get(), first + ListingOf("", "").substr(20));
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.errors, Report(first));
}

TEST_F(ListingReader, NullAuxReachesCallbackAsStdin)
{
    // A lambda becomes a plain function pointer only if it captures nothing, so the pointer it
    // sees is passed out through a static variable.
    static void *seen = nullptr;
    ORVOImport(
        gt_.get(),
        [](char *, void *aux) {
            seen = aux;
            // Signalling the end on the first call keeps the test from waiting for input.
            return -1;
        },
        nullptr);
    EXPECT_EQ(seen, static_cast<void *>(stdin));
}

} // namespace
