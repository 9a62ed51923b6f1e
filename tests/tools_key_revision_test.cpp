// orvoapply keeps the key revision of a directory it edits, and a listing
// applied with -g brings its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "orvo.h"
#include "support/listing_text.h"
#include "support/tiff_fixture.h"
#include "support/tool_runner.h"
#include "support/tools_fixture.h"

using namespace orvo_test;

namespace {

using Shorts = std::vector<unsigned short>;

// These tests compare the first four SHORTs of GeoKeyDirectoryTag: directory version, key
// revision, minor revision and number of keys. {1, 1, 1, 3} is thus revision 1.1 with three keys.
class ToolsKeyRevision : public ToolsFixture {
protected:
    // A projected file whose key directory is of revision 1.1.
    std::string RevisionOneOneFile()
    {
        const std::string path = dir_.file("in.tif");
        GeoTags tags;
        tags.key_directory = MakeKeyDirectory({{GTModelTypeGeoKey, 0, 1, ModelTypeProjected},
                                               {GTRasterTypeGeoKey, 0, 1, RasterPixelIsArea},
                                               {ProjectedCSTypeGeoKey, 0, 1, 32633}});
        // Index 2 is the minor revision, so this turns the header into 1.1. It must follow the
        // assignment of the whole directory, which would overwrite it.
        tags.key_directory[2] = 1;
        tags.tie_points = {0, 0, 0, 500000, 5000000, 0};
        tags.pixel_scale = {10, 10, 0};
        // ASSERT_TRUE cannot be used here: it returns without a value, and this function returns a
        // string.
        EXPECT_TRUE(WriteTiff(path, tags));
        return path;
    }

    // An unreadable file or a directory shorter than its header gives an empty vector, which
    // equals no expected header, so the comparison fails instead of reading past the end.
    static Shorts Header(const std::string &file)
    {
        const auto tags = ReadGeoTags(file);
        if (!tags || tags->key_directory.size() < 4)
            return {};
        return Shorts(tags->key_directory.begin(), tags->key_directory.begin() + 4);
    }
};

TEST_F(ToolsKeyRevision, EditsKeepTheFilesRevision)
{
    const std::string in = RevisionOneOneFile();
    const std::string listing = dir_.file("keys.txt");
    const Result dump = Info({"-n", in});
    ASSERT_EQ(dump.status, 0) << dump.err;
    ASSERT_NE(dump.out.find("Key_Revision: 1.1\n"), std::string::npos) << dump.out;
    WriteFile(listing, dump.out);

    // The last number follows the edit: changing a key leaves 3, deleting one leaves 2. The third
    // stays 1 throughout.
    const struct {
        std::vector<std::string> args;
        Shorts header;
    } cases[] = {
        {{"-g", listing}, {1, 1, 1, 3}},
        {{"--set", "GTRasterTypeGeoKey=RasterPixelIsPoint"}, {1, 1, 1, 3}},
        {{"--delete", "GTRasterTypeGeoKey"}, {1, 1, 1, 2}},
        {{"-e", "2154"}, {1, 1, 1, 4}}, // the new system's citation is added
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args[0]);
        const std::string out = dir_.file("out.tif");
        std::vector<std::string> args = c.args;
        args.push_back(in);
        args.push_back(out);
        const Result r = Apply(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Header(out), c.header);
        // Removed so that the next case cannot pass on this one's output.
        std::remove(out.c_str());
    }
}

// A listing's Key_Revision is what -g writes, whatever the file held.
TEST_F(ToolsKeyRevision, ListingBringsItsRevision)
{
    const std::string in = RevisionOneOneFile();
    const std::string keys = "      GTModelTypeGeoKey (Short,1): ModelTypeProjected\n"
                             "      ProjectedCSTypeGeoKey (Short,1): PCS_WGS84_UTM_zone_33N\n";
    std::string revision_1_1 = ListingOf("", keys);
    // 17 is the length of "Key_Revision: 1.0". If the text were not found, replace would throw on
    // npos.
    revision_1_1.replace(revision_1_1.find("Key_Revision: 1.0"), 17, "Key_Revision: 1.1");
    // The first case takes a 1.1 file down to 1.0. Its count falls from 3 to 2, as the listing
    // replaces the whole key set and leaves out GTRasterTypeGeoKey.
    const struct {
        std::string listing, input;
        Shorts header;
    } cases[] = {
        {ListingOf("", keys), in, {1, 1, 0, 2}},
        {revision_1_1, kSampleTiff, {1, 1, 1, 2}},
    };
    for (const auto &c : cases) {
        const std::string listing = dir_.file("keys.txt");
        const std::string out = dir_.file("out.tif");
        WriteFile(listing, c.listing);
        const Result r = Apply({"-g", listing, c.input, out});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Header(out), c.header);
        const Result back = Info({"-n", out});
        // The minor revision picks the text that orvoinfo must print, which checks the header a
        // second way.
        EXPECT_NE(back.out.find(c.header[2] == 1 ? "Key_Revision: 1.1\n" : "Key_Revision: 1.0\n"),
                  std::string::npos)
            << back.out;
        std::remove(out.c_str());
    }
}

} // namespace
