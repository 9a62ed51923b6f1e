// orvoapply --crs (and --user-defined, @FILE, the read-back check),
// --like and several files in place, run as a process.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/tiff_fixture.h"
#include "support/tool_runner.h"
#include "support/tools_fixture.h"

namespace fs = std::filesystem;
using namespace orvo_test;

namespace {

// Each test works on a copy of the sample, in.tif, made on first use.
class ToolsCrs : public ToolsFixture {
protected:
    const std::string &In()
    {
        if (in_.empty()) {
            in_ = dir_.file("in.tif");
            fs::copy_file(kSampleTiff, in_);
        }
        return in_;
    }
    Result Crs(std::vector<std::string> args, const std::string &out)
    {
        args.insert(args.begin(), {"-c", kBundledTables});
        args.push_back(In());
        args.push_back(out);
        return Apply(args);
    }
    std::string Listing(const std::string &file) { return Info({"-n", file}).out; }
    std::string Proj4(const std::string &file)
    {
        return Info({"-c", kBundledTables, "-p", file}).out;
    }
    std::string in_;
};

TEST_F(ToolsCrs, SystemsBecomeTheirKeys)
{
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> keys; // lines the listing must hold
        std::string proj4;             // part of the exact PROJ.4 string
    };
    const std::vector<Case> cases = {
        // A code PROJ identifies is written as that code.
        {{"--crs", "EPSG:32633"}, {"ProjectedCSTypeGeoKey (Short,1): PCS_WGS84_UTM_zone_33N"}, ""},
        // Compound systems: the horizontal code and the vertical codes.
        {{"--crs", "EPSG:7405"},
         {"ProjectedCSTypeGeoKey (Short,1): PCS_British_National_Grid",
          "VerticalCSTypeGeoKey (Short,1): Unknown-5701",
          "VerticalDatumGeoKey (Short,1): Unknown-5101",
          "VerticalUnitsGeoKey (Short,1): Linear_Meter",
          "GTCitationGeoKey (Ascii,44): \"OSGB36 / British National Grid + ODN height\""},
         ""},
        {{"--crs", "EPSG:5972"},
         {"ProjectedCSTypeGeoKey (Short,1): Unknown-25832",
          "VerticalCSTypeGeoKey (Short,1): Unknown-5941"},
         ""},
        {{"--crs", "EPSG:9518"}, // WGS 84 + EGM2008 height: geographic + vertical
         {"GeographicTypeGeoKey (Short,1): GCS_WGS_84",
          "VerticalCSTypeGeoKey (Short,1): Unknown-3855"},
         ""},
        // Geocentric: defining keys, no code key exists for it.
        {{"--crs", "EPSG:4978"},
         {"GTModelTypeGeoKey (Short,1): ModelTypeGeocentric",
          "GeogGeodeticDatumGeoKey (Short,1): Datum_WGS84"},
         "+proj=geocent +ellps=WGS84 +units=m"},
        // A PROJ string in US survey feet: defining keys with the unit's code.
        {{"--crs", "+proj=tmerc +lat_0=31 +lon_0=-81 +k=0.9999 +x_0=200000.0001016 +y_0=0 "
                   "+ellps=GRS80 +units=us-ft +no_defs"},
         {"ProjCoordTransGeoKey (Short,1): CT_TransverseMercator",
          "ProjLinearUnitsGeoKey (Short,1): Linear_Foot_US_Survey",
          "GeogEllipsoidGeoKey (Short,1): Ellipse_GRS_1980"},
         "+proj=tmerc +lat_0=31 +lon_0=-81 +k=0.9999"},
        // --user-defined: the same system without its code.
        {{"--user-defined", "--crs", "EPSG:32633"},
         {"ProjectedCSTypeGeoKey (Short,1): User-Defined",
          "GeogGeodeticDatumGeoKey (Short,1): Datum_WGS84",
          "ProjCoordTransGeoKey (Short,1): CT_TransverseMercator",
          "PCSCitationGeoKey (Ascii,22): \"WGS 84 / UTM zone 33N\""},
         "+proj=tmerc +lat_0=0 +lon_0=15 +k=0.9996 +x_0=500000"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const std::string out = dir_.file("out" + std::to_string(n++) + ".tif");
        const Result r = Crs(c.args, out);
        ASSERT_EQ(r.status, 0) << c.args.back() << ": " << r.err;
        const std::string listing = Listing(out);
        for (const std::string &key : c.keys)
            EXPECT_NE(listing.find(key), std::string::npos) << c.args.back() << ": " << key << "\n"
                                                            << listing;
        if (!c.proj4.empty()) {
            EXPECT_NE(Proj4(out).find(c.proj4), std::string::npos) << Proj4(out);
        }
        // The tags the system does not concern stay.
        EXPECT_NE(listing.find("GTRasterTypeGeoKey (Short,1): RasterPixelIsArea"),
                  std::string::npos);
        EXPECT_NE(listing.find("ModelTiepointTag"), std::string::npos);
    }
}

TEST_F(ToolsCrs, SpecFromAFile)
{
    // The WKT2 PROJ writes, read from a file.
    const std::string wkt = Info({"-c", kBundledTables, "--wkt", "EPSG:2056"}).out;
    ASSERT_NE(wkt.find("PROJCRS"), std::string::npos);
    WriteFile(dir_.file("lv95.wkt"), wkt);
    const std::string out = dir_.file("out.tif");
    Result r = Crs({"--crs", "@" + dir_.file("lv95.wkt")}, out);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(Listing(out).find("ProjectedCSTypeGeoKey (Short,1): Unknown-2056"),
              std::string::npos);
    r = Crs({"--crs", "@" + dir_.file("absent.wkt")}, dir_.file("none.tif"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("absent.wkt"), std::string::npos);
}

TEST_F(ToolsCrs, RefusalsWriteNothing)
{
    struct Case {
        std::vector<std::string> args;
        std::string reason; // part of the message
    };
    const std::vector<Case> cases = {
        {{"--crs", "ESRI:54009"}, "Mollweide has no GeoTIFF coordinate transformation"},
        {{"--user-defined", "--crs", "EPSG:5514"}, "Krovak"}, // no transformation of keys
        {{"--crs", "not a system"}, "PROJ cannot read"},
        {{"--crs", "EPSG:5703"}, "a vertical system without a horizontal one"},
        {{"--crs",
          "ENGCRS[\"A\",EDATUM[\"B\"],CS[Cartesian,2],AXIS[\"x\",east,LENGTHUNIT[\"metre\",1]],"
          "AXIS[\"y\",north,LENGTHUNIT[\"metre\",1]]]"},
         "an engineering system"},
        // A compound system whose vertical part has no EPSG code.
        {{"--crs",
          "COMPOUNDCRS[\"UTM 33N + local\",PROJCRS[\"WGS 84 / UTM zone 33N\",BASEGEOGCRS[\"WGS "
          "84\",DATUM[\"World Geodetic System 1984\",ELLIPSOID[\"WGS "
          "84\",6378137,298.257223563]]],CONVERSION[\"UTM zone 33N\",METHOD[\"Transverse "
          "Mercator\",ID[\"EPSG\",9807]],PARAMETER[\"Longitude of natural "
          "origin\",15,ANGLEUNIT[\"degree\",0.0174532925199433]],PARAMETER[\"Scale factor at "
          "natural origin\",0.9996,SCALEUNIT[\"unity\",1]],PARAMETER[\"False "
          "easting\",500000,LENGTHUNIT[\"metre\",1]]],CS[Cartesian,2],AXIS[\"E\",east],AXIS["
          "\"N\",north],LENGTHUNIT[\"metre\",1]],VERTCRS[\"local heights\",VDATUM[\"local\"],"
          "CS[vertical,1],AXIS[\"H\",up,LENGTHUNIT[\"metre\",1]]]]"},
         "vertical system local heights has no EPSG code"},
        // The read-back check: a later edit changes the system.
        {{"--crs", "EPSG:32633", "--set", "ProjectedCSTypeGeoKey=32632"},
         "do not read back as WGS 84 / UTM zone 33N: the projection differs"},
    };
    int n = 0;
    for (const Case &c : cases) {
        const std::string out = dir_.file("refused" + std::to_string(n++) + ".tif");
        const Result r = Crs(c.args, out);
        EXPECT_EQ(r.status, 1) << c.reason;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(out)) << c.reason;
    }
    EXPECT_EQ(Crs({"--user-defined", "-e", "4326"}, dir_.file("usage.tif")).status, 2);
}

TEST_F(ToolsCrs, LikeTakesTheKeysAndModelTagsOfAReference)
{
    const std::string ref = dir_.file("ref.tif");
    ASSERT_EQ(
        Crs({"--crs", "EPSG:2056", "--set", "GTRasterTypeGeoKey=RasterPixelIsPoint"}, ref).status,
        0);
    // The reference's tie point differs from the input's.
    const std::string out = dir_.file("out.tif");
    Result r = Apply({"--like", ref, In(), out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Listing(out), Listing(ref));
    EXPECT_EQ(RawImageData(out), RawImageData(In()));

    // A reference without GeoTIFF tags is refused.
    const std::string plain = dir_.file("plain.tif");
    ASSERT_EQ(Apply({"--strip", In(), plain}).status, 0);
    r = Apply({"--like", plain, In(), dir_.file("no.tif")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("has no GeoTIFF tags"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_.file("no.tif")));
}

TEST_F(ToolsCrs, SeveralFilesInPlaceGoOnPastAFailure)
{
    const std::string a = dir_.file("a.tif"), b = dir_.file("b.tif"), c = dir_.file("c.tif");
    fs::copy_file(kSampleTiff, a);
    fs::copy_file(kSampleTiff, c);
    WriteFile(b, "not a TIFF file");
    const Result r = Apply({"-c", kBundledTables, "--in-place", "-e", "32632", a, b, c});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("left unchanged after a failure: " + b), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(b), "not a TIFF file");
    for (const std::string &done : {a, c})
        EXPECT_NE(Listing(done).find("PCS_WGS84_UTM_zone_32N"), std::string::npos) << done;
    EXPECT_EQ(DirectoryNames(dir_.path()), (std::vector<std::string>{"a.tif", "b.tif", "c.tif"}));
}

} // namespace

namespace {

// PROJ is loaded only when an option needs it: a plain report never does,
// nor do the longitude/latitude of a Transverse Mercator system, which the
// bridge inverts itself; its WKT does.
TEST_F(ToolsCrs, PlainReportLoadsNoProj)
{
    RunOptions trace;
    trace.env = {{"LD_DEBUG", "files"}};
    for (const std::string option : {"", "--lonlat", "--json"}) {
        std::vector<std::string> args = {"-c", kBundledTables, kSampleTiff};
        if (!option.empty())
            args.insert(args.begin(), option);
        const Result r = Info(args, trace);
        ASSERT_EQ(r.status, 0) << option << ": " << r.err;
        EXPECT_EQ(r.err.find("libproj"), std::string::npos) << option;
    }
    const Result lonlat = Info({"-c", kBundledTables, "--lonlat", kSampleTiff});
    EXPECT_NE(lonlat.out.find("Longitude/latitude in WGS 84 (PROJ, from +proj=tmerc"),
              std::string::npos)
        << lonlat.out;
    const Result wkt = Info({"-c", kBundledTables, "--wkt", kSampleTiff}, trace);
    ASSERT_EQ(wkt.status, 0);
    EXPECT_NE(wkt.err.find("libproj"), std::string::npos);
}

} // namespace
