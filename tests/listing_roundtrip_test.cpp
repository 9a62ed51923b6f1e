// A listing written by ORVOPrint reads back into the same tags and keys,
// over many generated handles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "orvo.h"
#include "support/key_values.h"
#include "support/listing_text.h"
#include "support/tiff_fixture.h"

using orvo_test::ExpectSameDirectory;
using orvo_test::FeedListingLine;
using orvo_test::HandlePtr;
using orvo_test::LineFeed;
using orvo_test::PrintListing;
using orvo_test::SplitListing;
using orvo_test::TagStore;

namespace {

// The feed is a local that the callback reaches through the aux pointer. It only has to live until
// ORVOImport returns.
int ImportThroughCallback(ORVO *gt, const std::string &listing)
{
    LineFeed feed = SplitListing(listing);
    return ORVOImport(gt, FeedListingLine, &feed);
}

// A result of -1 stands for a temporary file that could not be opened. Callers compare with 1, so
// it counts as a failure.
int ImportThroughStream(ORVO *gt, const std::string &listing)
{
    FILE *stream = std::tmpfile();
    if (stream == nullptr)
        return -1;
    std::fwrite(listing.data(), 1, listing.size(), stream);
    // The stream goes from writing to reading here, which needs a reposition in between.
    std::rewind(stream);
    const int result = ORVOImport(gt, nullptr, stream);
    std::fclose(stream);
    return result;
}

// All draws come from one engine, so adding, removing or reordering a draw changes everything
// generated after it. The standard fixes the engine's sequence but not that of the distributions,
// so the same seed can give other handles with another standard library.
class Generator {
public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    // Both ends are included, so an index into an array has to stop at its size minus 1.
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    bool Chance(int percent) { return Int(1, 100) <= percent; }

    double Double()
    {
        // The six kinds are equally likely. Minus infinity can occur, but no case yields a NaN,
        // which would never compare equal to itself.
        switch (Int(0, 5)) {
        case 0: return Int(-1000000, 1000000);
        case 1: return std::uniform_real_distribution<double>(-1e7, 1e7)(rng_);
        case 2: {
            // Any finite bit pattern: denormals, huge and tiny exponents.
            for (;;) {
                const unsigned long long bits =
                    std::uniform_int_distribution<unsigned long long>()(rng_);
                double value;
                // Copying the bytes turns the bit pattern into a double without breaking the
                // aliasing rules.
                std::memcpy(&value, &bits, sizeof value);
                // Only patterns with all exponent bits set are rejected, about one in 2048, so the
                // loop seldom runs twice.
                if (std::isfinite(value))
                    return value;
            }
        }
        // Minus zero equals zero under ==, so a plain comparison would not notice a lost sign.
        case 3: return Chance(50) ? -0.0 : std::numeric_limits<double>::denorm_min();
        case 4:
            return Chance(50) ? std::numeric_limits<double>::max()
                              : -std::numeric_limits<double>::infinity();
        default: return std::uniform_real_distribution<double>(-1, 1)(rng_);
        }
    }

    std::vector<double> Doubles(int count)
    {
        std::vector<double> values(count);
        for (double &v : values)
            v = Double();
        return values;
    }

    std::string Text()
    {
        static const char kSpecial[] = "\"\\\n%\t' (),:";
        // One text in five has exactly 100 characters; the others have 0 to 60, so empty texts
        // occur too.
        const int length = Chance(20) ? 100 : Int(0, 60);
        std::string text;
        for (int i = 0; i < length; ++i) {
            // The size of kSpecial counts its terminator: 11 characters give 12, so the last index
            // is 10. Other characters run from 1 to 255, because a zero byte would end the text
            // early when it is passed as a C string.
            if (Chance(30))
                text += kSpecial[Int(0, sizeof kSpecial - 2)];
            else
                text += static_cast<char>(Int(1, 255));
        }
        return text;
    }

private:
    std::mt19937 rng_;
};

// Keys that name their values from a table, and any other id.
const int kNamedKeys[] = {1024, 1025, 1103, 1104, 1105,  1108,  1111,  2048,
                          2050, 2051, 2052, 2054, 2056,  3072,  3074,  3075,
                          3076, 4096, 4098, 4099, 33001, 33010, 33022, 33026};

// The ASSERT macros need a void function and leave only Fill when they fail, so the caller has to
// check for a fatal failure.
void Fill(Generator &gen, TagStore &store, ORVO *gt)
{
    gt->Version = static_cast<unsigned short>(gen.Int(0, 65535));
    // The major revision stays at one digit because the reader refuses a line such as
    // "Key_Revision: 10.0".
    gt->KeyRevision = static_cast<unsigned short>(gen.Int(0, 9));
    gt->MinorRevision = static_cast<unsigned short>(gen.Int(0, 65535));
    // The counts fill whole rows: 3 to 99 tiepoint values in threes, one row of three scales and a
    // 4 by 4 matrix.
    if (gen.Chance(70))
        store.SetDoubles(ModelTiepointTag, gen.Doubles(3 * gen.Int(1, 33)));
    if (gen.Chance(70))
        store.SetDoubles(ModelPixelScaleTag, gen.Doubles(3));
    if (gen.Chance(40))
        store.SetDoubles(ModelTransformationTag, gen.Doubles(16));

    std::set<int> used;
    const int keys = gen.Int(0, 30);
    for (int k = 0; k < keys; ++k) {
        int key =
            gen.Chance(50) ? kNamedKeys[gen.Int(0, std::size(kNamedKeys) - 1)] : gen.Int(0, 65535);
        // A key drawn twice is skipped, so each key keeps its first type and value, and a handle
        // can hold fewer keys than were drawn.
        if (!used.insert(key).second)
            continue;
        switch (gen.Int(0, 2)) {
        case 0: ASSERT_EQ(ORVOKeySet(gt, key, TYPE_SHORT, 1, gen.Int(0, 65535)), 1); break;
        case 1: {
            const std::vector<double> values = gen.Doubles(gen.Int(1, 12));
            // A single double is passed by value and several through a pointer, so the two cases
            // need separate calls.
            if (values.size() == 1)
                ASSERT_EQ(ORVOKeySet(gt, key, TYPE_DOUBLE, 1, values[0]), 1);
            else
                ASSERT_EQ(ORVOKeySet(gt, key, TYPE_DOUBLE, int(values.size()), values.data()), 1);
            break;
        }
        default: ASSERT_EQ(ORVOKeySet(gt, key, TYPE_ASCII, 0, gen.Text().c_str()), 1); break;
        }
    }
}

TEST(ListingRoundTrip, GeneratedHandlesReadBackUnchanged)
{
    Generator gen(20240611u);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TagStore original_store;
        HandlePtr original(original_store.NewHandle(0));
        ASSERT_TRUE(original);
        Fill(gen, original_store, original.get());
        // A fatal failure inside Fill does not stop this test by itself. Without this check a
        // half-filled handle would be compared.
        if (HasFatalFailure())
            return;
        const std::string listing = PrintListing(original.get());

        // The copy has its own store, so a value can reach it only through the listing.
        TagStore copy_store;
        HandlePtr copy(copy_store.NewHandle(0));
        ASSERT_TRUE(copy);
        testing::internal::CaptureStderr();
        // Even rounds read from a stream and odd rounds through a callback, 150 each.
        const int result = round % 2 == 0 ? ImportThroughStream(copy.get(), listing)
                                          : ImportThroughCallback(copy.get(), listing);
        const std::string errors = testing::internal::GetCapturedStderr();
        ASSERT_EQ(result, 1) << listing;
        // An import can return 1 and still report a bad double, so the result alone would not
        // prove a clean read.
        EXPECT_EQ(errors, "");
        ExpectSameDirectory(original_store, original.get(), copy_store, copy.get());
        // Printing the copy gives the same listing again.
        EXPECT_EQ(PrintListing(copy.get()), listing);
    }
}

// Exponents of three digits, as other C runtimes write them, read the same.
TEST(ListingRoundTrip, ThreeDigitExponentsReadBack)
{
    // The exponents are zero-padded, so e+001 has to read as 1 and give 30, while e-100 uses all
    // three digits.
    std::string listing = "Geotiff_Information:\n   Version: 1\n   Key_Revision: 1.0\n"
                          "   Tagged_Information:\n      ModelPixelScaleTag (1,3):\n"
                          "         3.0000000000000000e+001  3.0000000000000000e+001  "
                          "1.0000000000000000e-100  \n      End_Of_Tags.\n"
                          "   Keyed_Information:\n"
                          "      ProjFalseEastingGeoKey (Double,1): 5.0000000000000000e+005  \n"
                          "      End_Of_Keys.\n   End_Of_Geotiff.\n";
    TagStore store;
    HandlePtr gt(store.NewHandle(0));
    ASSERT_TRUE(gt);
    EXPECT_EQ(ImportThroughStream(gt.get(), listing), 1);
    EXPECT_EQ(*store.Doubles(ModelPixelScaleTag), (std::vector<double>{30, 30, 1e-100}));
    double easting = 0;
    ASSERT_EQ(ORVOKeyGet(gt.get(), ProjFalseEastingGeoKey, &easting, 0, 1), 1);
    EXPECT_EQ(easting, 500000.0);
}

} // namespace
