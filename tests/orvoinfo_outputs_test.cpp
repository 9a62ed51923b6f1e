// orvoinfo's outputs for other programs, run as a user runs them: --json
// against its published schema, the longitude/latitude corners and the
// WKT2/PROJJSON texts against PROJ, EPSG:CODE arguments, and --all.
#include <gtest/gtest.h>

#if defined(ORVOINFO_PATH)

#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "orvo.h"
#include "support/child_process.h"
#include "support/tiff_fixture.h"

namespace {

using Json = nlohmann::json;
using orvo_test::kBundledTables;
using orvo_test::kSampleTiff;
using orvo_test::Result;
using orvo_test::TempDir;

// ORVO_SOURCE_DIR has to be a string-literal macro: the path is joined to it at compile time by
// placing the two literals side by side.
const std::string kSchema = ORVO_SOURCE_DIR "/docs/orvoinfo.schema.json";
const std::string kValidator = ORVO_SOURCE_DIR "/tests/tools/validate_json.py";

// Takes args by value because it changes them: the --csv pair goes in front, so the caller's
// options and files keep their own order behind it. The Result holds the exit status and what the
// tool wrote to standard output (out) and standard error (err).
Result Info(const TempDir &dir, std::vector<std::string> args)
{
    args.insert(args.begin(), {"--csv", kBundledTables});
    return orvo_test::RunTool(dir, ORVOINFO_PATH, args);
}

// Splits at newlines and drops them. A final newline adds no empty line, so "a\nb\n" gives two
// entries and empty text gives none. The tests rely on this when they compare the size with the
// number of arguments.
std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Runs the schema validator over JSON Lines; its exit status (0 valid).
Result Validate(const TempDir &dir, const std::string &lines)
{
    // The name is the same for each call, so calls that share a directory also share this input
    // file.
    const std::string path = dir.file("lines.jsonl");
    orvo_test::WriteFile(path, lines);
    return orvo_test::RunTool(dir, ORVO_JSON_VALIDATOR_PYTHON, {kValidator, kSchema, path});
}

// ------------------------------------------------------------- fixtures

struct Key {
    // The C++ type of the value picks the type the key is stored with in SetKeys: int becomes
    // TYPE_SHORT, double TYPE_DOUBLE, std::string TYPE_ASCII. A literal therefore has to be
    // written with care: 0.0 stores a double, while 0 would store a short.
    int id;
    std::variant<int, double, std::string> value;
};

// A 4 x 4 test file: keys and model tags.
struct GeoFile {
    // Written through SetKeys, apart from the model tags below.
    std::vector<Key> keys;
    // In GeoTIFF order: a tie point is six numbers, raster position (i, j, k) and then model
    // position (x, y, z); the pixel scale is three; the transformation is a 4 x 4 matrix, row by
    // row. A vector stays empty where a fixture states no such tag.
    std::vector<double> tie_points, pixel_scale, transformation;
};

// Puts the keys into the directory of tif that is open now, so it must run before that directory
// is written. The handle is made and freed here; tif stays open and belongs to the caller.
void SetKeys(TIFF *tif, const std::vector<Key> &keys)
{
    ORVO *gt = ORVONewX(tif, 0);
    for (const Key &key : keys) {
        // The count is 1 for a number. Text is passed with 0, and its length is left to the
        // library. The last branch can use std::get without a test, since only the string
        // alternative remains.
        if (const int *code = std::get_if<int>(&key.value))
            ORVOKeySet(gt, key.id, TYPE_SHORT, 1, *code);
        else if (const double *number = std::get_if<double>(&key.value))
            ORVOKeySet(gt, key.id, TYPE_DOUBLE, 1, *number);
        else
            ORVOKeySet(gt, key.id, TYPE_ASCII, 0, std::get<std::string>(key.value).c_str());
    }
    // ORVOKeySet changes only the handle. This call hands the keys on to the TIFF, so it has to
    // come after the last key and before ORVOFree.
    ORVOWriteKeys(gt);
    ORVOFree(gt);
}

// Carries over the three model tags only. The keys need an open TIFF, so they follow in the
// callback given to WriteTiff.
orvo_test::GeoTags ModelTags(const GeoFile &file)
{
    orvo_test::GeoTags tags;
    tags.tie_points = file.tie_points;
    tags.pixel_scale = file.pixel_scale;
    tags.transformation = file.transformation;
    return tags;
}

// Returns the path so that it can be called inside a table of cases. The check is EXPECT_TRUE
// because gtest's ASSERT macros cannot be used in a function that returns a value; after a failed
// write the path is still returned and the test goes on.
std::string Write(const TempDir &dir, const std::string &name, const GeoFile &file)
{
    const std::string path = dir.file(name);
    EXPECT_TRUE(
        orvo_test::WriteTiff(path, ModelTags(file), [&](TIFF *tif) { SetKeys(tif, file.keys); }));
    return path;
}

// A file of two directories: `file` first, then a plain page without
// GeoTIFF tags.
std::string WriteWithPlainSecondPage(const TempDir &dir, const std::string &name,
                                     const GeoFile &file)
{
    const std::string path = dir.file(name);
    // The callback fills page 0 completely, closes it, and then sets up page 1. It returns with
    // page 1 still open, so finishing that page is left to WriteTiff.
    EXPECT_TRUE(orvo_test::WriteTiff(path, ModelTags(file), [&](TIFF *tif) {
        SetKeys(tif, file.keys);
        // One row of four 8-bit pixels, written four times for the 4 x 4 image. These rows must be
        // written before TIFFWriteDirectory, which ends page 0.
        const unsigned char row[4] = {1, 2, 3, 4};
        for (uint32_t y = 0; y < 4; ++y)
            TIFFWriteScanline(tif, const_cast<unsigned char *>(row), y, 0);
        // Stores page 0 with its keys and model tags and starts an empty directory. Nothing
        // carries over from page 0, which is why the image tags are set again below and why page 1
        // has no GeoTIFF tags.
        TIFFWriteDirectory(tif);
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 4u);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 4u);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4u);
    }));
    return path;
}

// The upper left corner has easting 500000, the false easting of the zone, so it lies on the
// central meridian, 15 degrees east. With 30 m pixels the four columns reach 500120 and the four
// rows go down to 4999880.
const GeoFile kUtm33North = {
    {{GTModelTypeGeoKey, ModelTypeProjected}, {ProjectedCSTypeGeoKey, 32633}},
    {0, 0, 0, 500000.0, 5000000.0, 0},
    {30.0, 30.0, 0.0},
    {}};

// NAD83 / California zone 3 (ftUS): model coordinates in US survey feet.
const GeoFile kStatePlaneFeet = {
    {{GTModelTypeGeoKey, ModelTypeProjected}, {ProjectedCSTypeGeoKey, 2227}},
    {0, 0, 0, 6000000.0, 2100000.0, 0},
    {100.0, 100.0, 0.0},
    {}};

// A transverse Mercator that names no projected system: PROJ reads it from
// the PROJ.4 string.
const GeoFile kUserTransverseMercator = {{{GTModelTypeGeoKey, ModelTypeProjected},
                                          {ProjectedCSTypeGeoKey, KvUserDefined},
                                          {GeographicTypeGeoKey, 4326},
                                          {ProjCoordTransGeoKey, CT_TransverseMercator},
                                          {ProjNatOriginLatGeoKey, 0.0},
                                          {ProjNatOriginLongGeoKey, 9.0},
                                          {ProjScaleAtNatOriginGeoKey, 0.9996},
                                          {ProjFalseEastingGeoKey, 500000.0},
                                          {ProjFalseNorthingGeoKey, 0.0},
                                          {ProjLinearUnitsGeoKey, 9001}},
                                         {0, 0, 0, 400000.0, 5500000.0, 0},
                                         {1000.0, 1000.0, 0.0},
                                         {}};

// NTF (Paris) / Lambert zone II: a geographic system in grads, with
// longitudes from the Paris meridian.
const GeoFile kLambertParis = {
    {{GTModelTypeGeoKey, ModelTypeProjected}, {ProjectedCSTypeGeoKey, 27572}},
    {0, 0, 0, 600000.0, 2400000.0, 0},
    {100.0, 100.0, 0.0},
    {}};

// NTF (Paris) in its own units, with coordinates in grads. One grad is 0.9 degrees, so the corner
// at (2, 50) is 1.8 degrees east of Paris at latitude 45.
const GeoFile kGeographicGrads = {
    {{GTModelTypeGeoKey, ModelTypeGeographic}, {GeographicTypeGeoKey, 4807}},
    {0, 0, 0, 2.0, 50.0, 0},
    {0.01, 0.01, 0.0},
    {}};

// Four pixels of 0.25 degrees make one degree each way: longitude 10 to 11, latitude 50 down to
// 49.
const GeoFile kGeographic = {
    {{GTModelTypeGeoKey, ModelTypeGeographic}, {GeographicTypeGeoKey, 4326}},
    {0, 0, 0, 10.0, 50.0, 0},
    {0.25, 0.25, 0.0},
    {}};

// Its citation is Latin-1, not UTF-8.
const std::string kLatin1Citation = "Ellipso\xef"
                                    "de \xe0 la main";
// No code names the datum or the ellipsoid: the ellipsoid is given by its semi-major axis and
// inverse flattening, here the figures of WGS 84. EveryModelTypeMatchesTheSchema also uses the
// citation to see how text that is not UTF-8 is reported.
const GeoFile kUserGeographic = {{{GTModelTypeGeoKey, ModelTypeGeographic},
                                  {GeographicTypeGeoKey, KvUserDefined},
                                  {GeogCitationGeoKey, kLatin1Citation},
                                  {GeogGeodeticDatumGeoKey, KvUserDefined},
                                  {GeogEllipsoidGeoKey, KvUserDefined},
                                  {GeogSemiMajorAxisGeoKey, 6378137.0},
                                  {GeogInvFlatteningGeoKey, 298.257223563},
                                  {GeogAngularUnitsGeoKey, 9102}},
                                 {0, 0, 0, -5.0, 40.0, 0},
                                 {0.5, 0.5, 0.0},
                                 {}};

// Placed by a matrix instead of a tie point and scale. Its rows give X = 1000 * column + 4000000,
// Y = -1000 * line + 1000000 and Z = 0, so raster point (4, 4) is at X 4004000, Y 996000.
const GeoFile kGeocentric = {
    {{GTModelTypeGeoKey, ModelTypeGeocentric}, {GeographicTypeGeoKey, 4326}},
    {},
    {},
    {1000, 0, 0, 4000000, 0, -1000, 0, 1000000, 0, 0, 0, 0, 0, 0, 0, 1}};

// A named system with no tie point, scale or matrix: nothing relates pixels to the model, and the
// JSON output is expected to give null for its corners.
const GeoFile kKeysOnly = {
    {{GTModelTypeGeoKey, ModelTypeProjected}, {ProjectedCSTypeGeoKey, 32633}}, {}, {}, {}};

// ------------------------------------------------------------- PROJ

struct ProjContext {
    // Declare a ProjContext before the PjPtr objects made from it. Locals are destroyed in reverse
    // order, so the PJ objects then go first and the context last.
    PJ_CONTEXT *ctx = proj_context_create();
    ~ProjContext() { proj_context_destroy(ctx); }
};

// A unique_ptr does not call its deleter for null, so the null that proj_create returns on failure
// can be put in a PjPtr and tested there.
struct PjDeleter {
    void operator()(PJ *pj) const { proj_destroy(pj); }
};
using PjPtr = std::unique_ptr<PJ, PjDeleter>;

// PROJ's WKT2 (2019) and one-line PROJJSON of a definition.
std::pair<std::string, std::string> ProjTexts(const std::string &definition)
{
    ProjContext proj;
    PjPtr crs(proj_create(proj.ctx, definition.c_str()));
    // A definition PROJ cannot read gives two empty strings; WktAndProjJsonAreProjsOwn asserts
    // against that before it compares.
    if (!crs)
        return {};
    // PROJ breaks PROJJSON over several lines unless told otherwise, while orvoinfo's is expected
    // on one. The WKT call passes no options and so keeps PROJ's default layout, which is what
    // --wkt is compared with.
    const char *const one_line[] = {"MULTILINE=NO", nullptr};
    const char *wkt = proj_as_wkt(proj.ctx, crs.get(), PJ_WKT2_2019, nullptr);
    const char *projjson = proj_as_projjson(proj.ctx, crs.get(), one_line);
    // The two texts belong to the PJ object. They are copied into the returned strings before crs
    // and the context are destroyed at the end of the function. Either pointer is null when PROJ
    // cannot export the system in that form.
    return {wkt != nullptr ? wkt : "", projjson != nullptr ? projjson : ""};
}

// ------------------------------------------------------------- tests

TEST(OrvoinfoJson, EveryModelTypeMatchesTheSchema)
{
    // An empty interpreter path fails the test instead of skipping it, so a setup without the
    // module cannot pass for one where the schema was checked.
    ASSERT_STRNE(ORVO_JSON_VALIDATOR_PYTHON, "")
        << "no Python with the jsonschema module (Debian: python3-jsonschema)";
    TempDir dir;
    // The order matters: the checks after the loop pick the lines of keys_only.tif, two_pages.tif
    // and user_geographic.tif by index (2, 3 and 5). Add new cases at the end.
    const struct {
        std::string arg;
        int model_type;
    } cases[] = {
        {kSampleTiff, ModelTypeProjected},
        {Write(dir, "user_tm.tif", kUserTransverseMercator), ModelTypeProjected},
        {Write(dir, "keys_only.tif", kKeysOnly), ModelTypeProjected},
        {WriteWithPlainSecondPage(dir, "two_pages.tif", kStatePlaneFeet), ModelTypeProjected},
        {Write(dir, "geographic.tif", kGeographic), ModelTypeGeographic},
        {Write(dir, "user_geographic.tif", kUserGeographic), ModelTypeGeographic},
        {Write(dir, "geocentric.tif", kGeocentric), ModelTypeGeocentric},
        {"EPSG:32633", ModelTypeProjected},
        {"EPSG:4326", ModelTypeGeographic},
    };
    // With --all a file's object lists each of its directories, which the second page of
    // two_pages.tif needs in order to show up.
    std::vector<std::string> args = {"--json", "--all"};
    for (const auto &c : cases)
        args.push_back(c.arg);
    const Result info = Info(dir, args);
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(info.err, "");

    const Result valid = Validate(dir, info.out);
    EXPECT_EQ(valid.status, 0) << valid.out << valid.err;

    // One object a line, in the order of the arguments, each of its model
    // type.
    const std::vector<std::string> lines = Lines(info.out);
    // Fatal, because the loop uses the line number as an index into cases.
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(cases[i].arg);
        const Json object = Json::parse(lines[i]);
        EXPECT_EQ(object["schema"], "orvoinfo/1");
        // A file's object has its definition inside each directory, while that of an EPSG argument
        // has it at the top. The key is tested first because operator[] on a const Json must not
        // be given a missing key.
        const Json &defn = object.contains("directories") ? object["directories"][0]["definition"]
                                                          : object["definition"];
        EXPECT_EQ(defn["model_type"]["code"], cases[i].model_type);
    }

    const Json two_pages = Json::parse(lines[3]);
    ASSERT_EQ(two_pages["directories"].size(), 2u);
    // Compares the whole object, so a plain page may hold these four members and nothing else, not
    // even an empty definition or key list.
    EXPECT_EQ(two_pages["directories"][1],
              (Json{{"index", 1}, {"width", 4}, {"height", 4}, {"geotiff", false}}));
    EXPECT_TRUE(Json::parse(lines[2])["directories"][0]["corners"].is_null());

    // The Latin-1 citation keeps its bytes beside the readable text.
    const Json keys = Json::parse(lines[5])["directories"][0]["keys"];
    const auto citation = std::find_if(
        keys.begin(), keys.end(), [](const Json &key) { return key["id"] == GeogCitationGeoKey; });
    ASSERT_NE(citation, keys.end());
    // Each of the two bytes that are not UTF-8 becomes U+FFFD, the bytes ef bf bd. The literal is
    // split before "de" because d and e are hex digits and would otherwise be read as part of the
    // \xbd escape.
    EXPECT_EQ((*citation)["text"], "Ellipso\xef\xbf\xbd"
                                   "de \xef\xbf\xbd la main");
    // The same text byte by byte, with the original ef and e0 in place.
    EXPECT_EQ((*citation)["text_hex"], "456c6c6970736fef646520e0206c61206d61696e");
    // The count includes the terminating NUL: the citation has 20 bytes, so 21 is expected.
    EXPECT_EQ((*citation)["count"], kLatin1Citation.size() + 1);
}

TEST(OrvoinfoJson, CheckObjectsMatchTheSchema)
{
    ASSERT_STRNE(ORVO_JSON_VALIDATOR_PYTHON, "")
        << "no Python with the jsonschema module (Debian: python3-jsonschema)";
    TempDir dir;
    const std::vector<std::string> files = {
        kSampleTiff,
        Write(dir, "user_tm.tif", kUserTransverseMercator),
        Write(dir, "user_geographic.tif", kUserGeographic),
        Write(dir, "geocentric.tif", kGeocentric),
        WriteWithPlainSecondPage(dir, "two_pages.tif", kStatePlaneFeet),
    };
    // The first list names its type because the loop deduces the element type from it; the second
    // can then be a bare list.
    for (const std::vector<std::string> &options :
         {std::vector<std::string>{"--check", "--json"}, {"--check", "--json", "--all"}}) {
        std::vector<std::string> args = options;
        args.insert(args.end(), files.begin(), files.end());
        const Result info = Info(dir, args);
        // One line for each file, with --all as well: the directories of two_pages.tif share an
        // object. The exit status is not asserted here, since the files are chosen to give errors
        // as well as passes.
        EXPECT_EQ(Lines(info.out).size(), files.size()) << info.out << info.err;
        const Result valid = Validate(dir, info.out);
        EXPECT_EQ(valid.status, 0) << valid.out << valid.err << info.out;
        // This and the next line make sure the files gave both kinds of result, so that the schema
        // was tried on both. They search the raw text and so depend on JSON printed without a
        // space after the colon.
        EXPECT_NE(info.out.find("\"result\":\"ok\""), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("\"level\":\"error\""), std::string::npos) << info.out;
    }
}

// The counterpart of the schema tests above: their status 0 means something only if the validator
// turns down objects that do not fit.
TEST(OrvoinfoJson, TheValidatorRejectsBrokenObjects)
{
    ASSERT_STRNE(ORVO_JSON_VALIDATOR_PYTHON, "");
    TempDir dir;
    const Result info = Info(dir, {"--json", kSampleTiff});
    ASSERT_EQ(info.status, 0) << info.err;
    const Json good = Json::parse(info.out);
    // Each entry makes one change to a valid object. The lambdas capture nothing, so they convert
    // to plain function pointers.
    const struct {
        const char *what;
        void (*spoil)(Json &);
    } spoils[] = {
        {"another version", [](Json &j) { j["schema"] = "orvoinfo/2"; }},
        {"no PROJ.4 string", [](Json &j) { j["directories"][0].erase("proj4"); }},
        {"a longitude as text",
         [](Json &j) { j["directories"][0]["corners"]["center"]["lon"] = "15"; }},
        {"a key without its values",
         [](Json &j) { j["directories"][0]["keys"][0].erase("values"); }},
        {"no directory", [](Json &j) { j["directories"] = Json::array(); }},
    };
    // The unspoiled object goes through the same parse and dump first, so a rejection below comes
    // from the change and not from writing the object out again.
    EXPECT_EQ(Validate(dir, good.dump() + "\n").status, 0);
    for (const auto &spoil : spoils) {
        // A fresh copy each time keeps one change from adding to the next.
        Json bad = good;
        spoil.spoil(bad);
        EXPECT_EQ(Validate(dir, bad.dump() + "\n").status, 1) << spoil.what;
    }
}

TEST(OrvoinfoJson, SeveralFilesGiveOneLineEachAndFailuresGoToStandardError)
{
    TempDir dir;
    const std::string missing = dir.file("missing.tif");
    const Result info = Info(dir, {"--json", kSampleTiff, missing, "EPSG:4326"});
    // One argument that fails is enough for status 1, though the arguments before and after it are
    // still reported.
    EXPECT_EQ(info.status, 1);
    EXPECT_NE(info.err.find(missing), std::string::npos) << info.err;
    const std::vector<std::string> lines = Lines(info.out);
    // The missing file leaves no line behind, so the third argument, EPSG:4326, is at index 1.
    ASSERT_EQ(lines.size(), 2u) << info.out;
    EXPECT_EQ(Json::parse(lines[0])["file"], kSampleTiff);
    EXPECT_EQ(Json::parse(lines[1])["code"], "EPSG:4326");
}

// Longitude/latitude of every corner, in degrees from the system's own
// prime meridian, against PROJ's inverse of a definition written out
// independently of the EPSG code (empty: the model coordinates already are
// longitude/latitude, in units of to_degrees).
TEST(OrvoinfoLonLat, CornersAgreeWithProj)
{
    TempDir dir;
    // The fixtures are held by reference, which is sound because they are namespace constants.
    // source_prefix is how lonlat_source has to begin, and system is the exact lonlat_system.
    // to_degrees takes effect only where independent is empty.
    const struct {
        const char *name;
        const GeoFile &file;
        std::string independent;
        std::string source_prefix;
        const char *system;
        double to_degrees = 1.0;
    } cases[] = {
        {"utm33n", kUtm33North, "+proj=utm +zone=33 +ellps=WGS84", "+proj=tmerc", "WGS 84"},
        {"state_plane_ftus", kStatePlaneFeet,
         "+proj=lcc +lat_0=36.5 +lon_0=-120.5 +lat_1=38.4333333333333 "
         "+lat_2=37.0666666666667 +x_0=2000000.0001016 +y_0=500000.0001016 "
         "+ellps=GRS80 +units=us-ft",
         "+proj=lcc", "NAD83"},
        {"user_tm", kUserTransverseMercator,
         "+proj=tmerc +lat_0=0 +lon_0=9 +k=0.9996 +x_0=500000 +y_0=0 +ellps=WGS84", "+proj=tmerc",
         "unknown"},
        {"lambert_paris", kLambertParis,
         "+proj=lcc +lat_1=46.8 +lat_0=46.8 +lon_0=0 +k_0=0.99987742 +x_0=600000 "
         "+y_0=2200000 +a=6378249.2 +b=6356515",
         "+proj=lcc", "NTF (Paris)"},
        {"geographic", kGeographic, "", "EPSG:4326", "WGS 84"},
        {"geographic_grads", kGeographicGrads, "", "EPSG:4807", "NTF (Paris)", 0.9},
    };
    ProjContext proj;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(dir, std::string(c.name) + ".tif", c.file);
        const Result info = Info(dir, {"--json", path});
        ASSERT_EQ(info.status, 0) << info.err;
        const Json corners = Json::parse(info.out)["directories"][0]["corners"];
        EXPECT_EQ(corners["lonlat_system"], c.system);
        // rfind with position 0 looks for the prefix at the start of the text alone, so 0 means
        // "begins with".
        EXPECT_EQ(corners["lonlat_source"].get<std::string>().rfind(c.source_prefix, 0), 0u)
            << corners["lonlat_source"];
        EXPECT_FALSE(corners.contains("lonlat_problem"));

        // Stays empty for the geographic cases, which then keep the scaled model coordinates as
        // the expected values.
        PjPtr inverse;
        if (!c.independent.empty()) {
            // Without +type=crs PROJ builds an operation from longitude/latitude to the
            // projection, so PJ_INV goes from model coordinates to angles. In the state plane
            // string +units=us-ft makes it take feet, while x_0 and y_0 remain in metres.
            inverse.reset(proj_create(proj.ctx, c.independent.c_str()));
            ASSERT_TRUE(inverse);
        }
        // The tie points of these cases are at raster (0, 0), so the model position in elements 3
        // and 4 is that of the image's upper left corner.
        const double tie_x = c.file.tie_points[3], tie_y = c.file.tie_points[4];
        for (const char *key :
             {"upper_left", "lower_left", "upper_right", "lower_right", "center"}) {
            SCOPED_TRACE(key);
            const Json &corner = corners[key];
            const double x = corner["x"], y = corner["y"];
            EXPECT_DOUBLE_EQ(x, tie_x + corner["pixel"].get<double>() * c.file.pixel_scale[0]);
            EXPECT_DOUBLE_EQ(y, tie_y - corner["line"].get<double>() * c.file.pixel_scale[1]);
            // For the file in grads (2, 50) becomes (1.8, 45). Where there is an inverse, both
            // values are replaced below.
            double lon = x * c.to_degrees, lat = y * c.to_degrees;
            if (inverse) {
                // proj_trans returns the angles in radians, so they are converted before the
                // comparison.
                const PJ_COORD lp = proj_trans(inverse.get(), PJ_INV, proj_coord(x, y, 0, 0));
                lon = proj_todeg(lp.lp.lam);
                lat = proj_todeg(lp.lp.phi);
            }
            // 1e-9 degrees is about 0.1 mm on the ground.
            EXPECT_NEAR(corner["lon"].get<double>(), lon, 1e-9);
            EXPECT_NEAR(corner["lat"].get<double>(), lat, 1e-9);
        }
    }
}

TEST(OrvoinfoLonLat, TextReportShowsThemOnRequest)
{
    TempDir dir;
    const Result plain = Info(dir, {kSampleTiff});
    const Result with = Info(dir, {"--lonlat", kSampleTiff});
    ASSERT_EQ(with.status, 0) << with.err;
    EXPECT_EQ(plain.out.find("Longitude/latitude"), std::string::npos);

    ProjContext proj;
    // Written as +proj=utm, while the tool reports that it worked from a +proj=tmerc string: the
    // two are separate statements of the same projection.
    PjPtr utm(proj_create(proj.ctx, "+proj=utm +zone=33 +ellps=WGS84"));
    const PJ_COORD lp = proj_trans(utm.get(), PJ_INV, proj_coord(500000.0, 5000000.0, 0, 0));
    // The expected angles are formatted with the library's own ORVODecToDMS. The test thus checks
    // the position and its place in the report, not the degree-minute-second format itself.
    const std::string lon = ORVODecToDMS(proj_todeg(lp.lp.lam), "Long", 2);
    const std::string lat = ORVODecToDMS(proj_todeg(lp.lp.phi), "Lat", 2);
    const std::string upper_left =
        "Upper Left    (  500000.000, 5000000.000) (" + lon + "," + lat + ")\n";
    EXPECT_NE(with.out.find(upper_left), std::string::npos) << with.out;
    EXPECT_NE(with.out.find("Longitude/latitude in WGS 84 (PROJ, from +proj=tmerc +lat_0=0 "
                            "+lon_0=15 +k=0.9996 +x_0=500000 +y_0=0 +ellps=WGS84 +units=m)\n"),
              std::string::npos)
        << with.out;
    // Apart from the corners the report is the plain one.
    EXPECT_EQ(with.out.substr(0, with.out.find("Corner Coordinates:")),
              plain.out.substr(0, plain.out.find("Corner Coordinates:")));
}

TEST(OrvoinfoCrsText, WktAndProjJsonAreProjsOwn)
{
    TempDir dir;
    const std::string user_tm = Write(dir, "user_tm.tif", kUserTransverseMercator);
    const Result proj4 = Info(dir, {"--proj4", user_tm});
    ASSERT_EQ(proj4.status, 0) << proj4.err;
    // For a single file --proj4 prints the bare string and a newline, which is cut off here. The
    // cases below add +type=crs so that PROJ reads the string as a coordinate system and not as an
    // operation.
    const std::string user_proj4 = proj4.out.substr(0, proj4.out.size() - 1);
    ASSERT_EQ(user_proj4.rfind("+proj=tmerc", 0), 0u) << user_proj4;

    const struct {
        std::string arg;
        std::string definition; // what PROJ is asked for the expected texts
    } cases[] = {
        {kSampleTiff, "EPSG:32633"},
        {Write(dir, "state_plane.tif", kStatePlaneFeet), "EPSG:2227"},
        {Write(dir, "geographic.tif", kGeographic), "EPSG:4326"},
        {user_tm, user_proj4 + " +type=crs"},
        {"EPSG:2154", "EPSG:2154"},
        {"EPSG:4269", "EPSG:4269"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arg);
        const auto [wkt, projjson] = ProjTexts(c.definition);
        // ProjTexts gives empty strings on failure; stopping here keeps an empty expectation from
        // being compared with the tool's output.
        ASSERT_NE(wkt, "");
        const Result as_wkt = Info(dir, {"--wkt", c.arg});
        EXPECT_EQ(as_wkt.status, 0) << as_wkt.err;
        // The whole output is compared, so --wkt and --projjson may print nothing around the text
        // but the final newline.
        EXPECT_EQ(as_wkt.out, wkt + "\n");
        const Result as_json = Info(dir, {"--projjson", c.arg});
        EXPECT_EQ(as_json.status, 0) << as_json.err;
        EXPECT_EQ(as_json.out, projjson + "\n");
    }

    // Several arguments: each WKT text after its name, each PROJJSON object
    // inside one that names it.
    const Result two = Info(dir, {"--projjson", kSampleTiff, "EPSG:4326"});
    ASSERT_EQ(two.status, 0) << two.err;
    const std::vector<std::string> lines = Lines(two.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Json::parse(lines[0])["file"], kSampleTiff);
    // Compared as parsed JSON, because inside the outer object only the content has to agree, not
    // the spelling.
    EXPECT_EQ(Json::parse(lines[0])["projjson"], Json::parse(ProjTexts("EPSG:32633").second));
    EXPECT_EQ(Json::parse(lines[1])["code"], "EPSG:4326");
    // With several arguments each text follows its name and a colon, and a blank line separates
    // one from the next.
    const Result two_wkt = Info(dir, {"--wkt", kSampleTiff, "EPSG:4326"});
    EXPECT_EQ(two_wkt.out, kSampleTiff + ":\n" + ProjTexts("EPSG:32633").first +
                               "\n\nEPSG:4326:\n" + ProjTexts("EPSG:4326").first + "\n");
}

// A user-defined projected system without a projection or a geographic
// system has nothing PROJ can read.
const GeoFile kProjectedWithoutProjection = {
    {{GTModelTypeGeoKey, ModelTypeProjected}, {ProjectedCSTypeGeoKey, KvUserDefined}}, {}, {}, {}};

// Both outputs must fail in the same way: status 1, nothing on standard output, and a message that
// names the file and the reason.
TEST(OrvoinfoCrsText, ASystemProjCannotReadFailsWithItsReason)
{
    TempDir dir;
    const std::string bare = Write(dir, "bare.tif", kProjectedWithoutProjection);
    for (const char *option : {"--wkt", "--projjson"}) {
        SCOPED_TRACE(option);
        const Result info = Info(dir, {option, bare});
        EXPECT_EQ(info.status, 1);
        EXPECT_EQ(info.out, "");
        EXPECT_NE(info.err.find(bare + ": PROJ cannot read the PROJ.4 string"), std::string::npos)
            << info.err;
    }
}

TEST(OrvoinfoCrsText, GeocentricFileGivesACartesianSystem)
{
    TempDir dir;
    const std::string geocentric = Write(dir, "geocentric.tif", kGeocentric);
    const Result info = Info(dir, {"--wkt", geocentric});
    ASSERT_EQ(info.status, 0) << info.err;
    // A geocentric system has three axes, X, Y and Z, which WKT2 writes as a Cartesian coordinate
    // system of dimension 3.
    EXPECT_NE(info.out.find("CS[Cartesian,3]"), std::string::npos) << info.out;
}

TEST(OrvoinfoCode, DefinitionStraightFromTheTables)
{
    TempDir dir;
    // The output may hold more lines than those listed in out. An empty err is found in any text,
    // so the cases that succeed do not check the message.
    const struct {
        const char *arg;
        int status;
        std::vector<std::string> out; // lines the output holds
        const char *err;              // text the message holds
    } cases[] = {
        {"EPSG:32633",
         0,
         {"PCS = 32633 (WGS 84 / UTM zone 33N)", "Projection = 16033 (UTM zone 33N)",
          "GCS: 4326/WGS 84",
          "PROJ.4 Definition: +proj=tmerc +lat_0=0 +lon_0=15 +k=0.9996 +x_0=500000 +y_0=0 "
          "+ellps=WGS84 +units=m"},
         ""},
        {"epsg:4326",
         0,
         {"GCS: 4326/WGS 84", "Datum: 6326/World Geodetic System 1984 ensemble",
          "PROJ.4 Definition: +proj=longlat +ellps=WGS84"},
         ""},
        {"EPSG:6326", 1, {}, "EPSG:6326: unknown code: not a projected or geographic system"},
        {"EPSG:1", 1, {}, "EPSG:1: unknown code"},
        {"EPSG:40000", 1, {}, "EPSG:40000: unknown code: GeoTIFF keys hold codes from 1 to 32766"},
        {"EPSG:", 1, {}, "EPSG:: not an EPSG code"},
        {"EPSG:33n", 1, {}, "EPSG:33n: not an EPSG code"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arg);
        const Result info = Info(dir, {c.arg});
        EXPECT_EQ(info.status, c.status);
        const std::vector<std::string> lines = Lines(info.out);
        // Compares whole lines, so a longer line that merely contains the expected text does not
        // count.
        for (const std::string &line : c.out)
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
        if (c.status != 0) {
            // A refused code must leave standard output empty, with no partial report.
            EXPECT_EQ(info.out, "");
        }
        EXPECT_NE(info.err.find(c.err), std::string::npos) << info.err;
    }
}

TEST(OrvoinfoCode, SameDefinitionAsAFileNamingTheCode)
{
    TempDir dir;
    const std::string file = Write(dir, "utm.tif", kUtm33North);
    const Result code_text = Info(dir, {"EPSG:32633"});
    const Result file_text = Info(dir, {file});
    ASSERT_EQ(code_text.status, 0) << code_text.err;
    // The report for the code has to appear in the file's report in one piece. The leading newline
    // makes it begin at the start of a line and after something else, since the file's report has
    // its own part first.
    EXPECT_NE(file_text.out.find("\n" + code_text.out), std::string::npos)
        << code_text.out << file_text.out;

    const Result code_json = Info(dir, {"--json", "EPSG:32633"});
    const Result file_json = Info(dir, {"--json", file});
    ASSERT_EQ(code_json.status, 0) << code_json.err;
    const Json code = Json::parse(code_json.out), from_file = Json::parse(file_json.out);
    EXPECT_EQ(code["definition"], from_file["directories"][0]["definition"]);
    EXPECT_EQ(code["proj4"], from_file["directories"][0]["proj4"]);

    const Result proj4 = Info(dir, {"--proj4", "EPSG:32633", "EPSG:4326"});
    // With more than one argument each string follows the argument it came from.
    EXPECT_EQ(proj4.out, "EPSG:32633: +proj=tmerc +lat_0=0 +lon_0=15 +k=0.9996 +x_0=500000 +y_0=0 "
                         "+ellps=WGS84 +units=m\n"
                         "EPSG:4326: +proj=longlat +ellps=WGS84\n");
    // Status 1, the same as for a code that is not found, and not the 2 that
    // OutputsAndDirectoryChoicesDoNotMix expects for options that clash.
    EXPECT_EQ(Info(dir, {"--no-norm", "EPSG:32633"}).status, 1);
}

TEST(OrvoinfoAll, EveryDirectoryIsReported)
{
    TempDir dir;
    const std::string two = WriteWithPlainSecondPage(dir, "two.tif", kUtm33North);
    const Result text = Info(dir, {"--all", two});
    ASSERT_EQ(text.status, 0) << text.err;
    // Must stand at the very start of the output, as the 0 returned by rfind shows.
    EXPECT_EQ(text.out.rfind("Directory 0:\nGeotiff_Information:\n", 0), 0u) << text.out;
    EXPECT_NE(text.out.find("\n\nDirectory 1: no GeoTIFF tags\n"), std::string::npos);
    // The first directory's report is the one --dir 0 gives.
    const Result first = Info(dir, {two});
    EXPECT_NE(text.out.find(first.out), std::string::npos);

    const Result proj4 = Info(dir, {"--all", "--proj4", two, kSampleTiff});
    // The plain second page of two.tif gives no line here, although the text report mentions it.
    EXPECT_EQ(proj4.out, two +
                             ": directory 0: +proj=tmerc +lat_0=0 +lon_0=15 +k=0.9996 +x_0=500000 "
                             "+y_0=0 +ellps=WGS84 +units=m\n" +
                             kSampleTiff +
                             ": directory 0: +proj=tmerc +lat_0=0 +lon_0=15 +k=0.9996 +x_0=500000 "
                             "+y_0=0 +ellps=WGS84 +units=m\n");

    // With one file too, each output names a directory with its file.
    const Result wkt = Info(dir, {"--all", "--wkt", two});
    EXPECT_EQ(wkt.out, two + ": directory 0:\n" + ProjTexts("EPSG:32633").first + "\n");
    const Result one = Info(dir, {"--all", "--proj4", two});
    EXPECT_EQ(one.out, two + ": directory 0: +proj=tmerc +lat_0=0 +lon_0=15 +k=0.9996 "
                             "+x_0=500000 +y_0=0 +ellps=WGS84 +units=m\n");

    // The chosen directory alone still needs GeoTIFF tags; so does a file
    // walked whole.
    const Result second = Info(dir, {"--dir", "1", two});
    // Asked for alone, the plain page is an error, whereas the --all runs above pass over it or
    // note it and succeed.
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.err.find("no GeoTIFF tags"), std::string::npos);
    const std::string plain = dir.file("plain.tif");
    // Written without model tags or a callback for keys, so no directory of this file has GeoTIFF
    // tags.
    ASSERT_TRUE(orvo_test::WriteTiff(plain));
    for (const char *output : {"--json", "--wkt", "--proj4"}) {
        SCOPED_TRACE(output);
        const Result none = Info(dir, {"--all", output, plain});
        EXPECT_EQ(none.status, 1);
        // Even --json prints nothing here. A plain page is reported with "geotiff": false only
        // beside a directory that has the tags, as in EveryModelTypeMatchesTheSchema.
        EXPECT_EQ(none.out, "");
        EXPECT_NE(none.err.find(plain + ": no GeoTIFF tags"), std::string::npos) << none.err;
    }
}

// A link to a next directory that points past the end of the file ends
// the walk with libtiff's error and exit status 1, after the directories
// before it were reported.
TEST(OrvoinfoAll, ABrokenDirectoryChainFails)
{
    TempDir dir;
    const std::string path = WriteWithPlainSecondPage(dir, "broken.tif", kUtm33North);
    std::string bytes = orvo_test::ReadFile(path);
    // "II" marks a little-endian TIFF. The offsets below are read and written in that byte order,
    // so the test stops if the file has the other one.
    ASSERT_EQ(bytes.substr(0, 2), "II");
    // Puts four bytes together, lowest first. The uint8_t casts are needed because char may be
    // signed: a byte such as f0 would otherwise extend its sign into the higher bits.
    const auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
    };
    // In a classic TIFF bytes 4 to 7 of the header hold the offset of the first directory.
    const uint32_t first = u32(4);
    const uint32_t entries = uint8_t(bytes[first]) | uint8_t(bytes[first + 1]) << 8;
    // A directory is a 2-byte entry count, 12 bytes for each entry, and then the 4-byte offset of
    // the next directory. With the directory at 8 and 10 entries that offset would be at 8 + 2 +
    // 120 = 130.
    const size_t next = first + 2 + entries * 12;
    ASSERT_LE(next + 4, bytes.size());
    // Zero would mark the last directory; there must be a link to a second page before it can be
    // broken.
    ASSERT_NE(u32(next), 0u);
    // Little-endian for 0x7ffffff0, nearly 2 GiB and far past the end of this small file. Four
    // bytes replace four, so the other offsets in the file remain right.
    bytes.replace(next, 4, std::string("\xf0\xff\xff\x7f", 4));
    orvo_test::WriteFile(path, bytes);

    const Result text = Info(dir, {"--all", path});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.out.rfind("Directory 0:\nGeotiff_Information:\n", 0), 0u) << text.out;
    EXPECT_NE(text.err, "");
    const Result json = Info(dir, {"--all", "--json", path});
    EXPECT_EQ(json.status, 1);
    // The output must still be a complete JSON object that holds the one directory read before the
    // break.
    EXPECT_EQ(Json::parse(json.out)["directories"].size(), 1u);
}

TEST(OrvoinfoOptions, OutputsAndDirectoryChoicesDoNotMix)
{
    TempDir dir;
    // The first four combine options that exclude each other; the last names no file or code at
    // all.
    const std::vector<std::vector<std::string>> usages = {
        {"--json", "--wkt", kSampleTiff},
        {"--projjson", "--proj4", kSampleTiff},
        {"--no-norm", "--json", kSampleTiff},
        {"--all", "--dir", "0", kSampleTiff},
        {"--json"},
    };
    for (const auto &args : usages) {
        const Result info = Info(dir, args);
        // Status 2 marks a usage error, apart from the 1 for input that fails. The modulo keeps
        // the message within range for the one-element entry, where 1 % 1 picks args[0] again.
        EXPECT_EQ(info.status, 2) << args[0] << " " << args[1 % args.size()];
        EXPECT_EQ(info.out, "");
    }
    const Result help = Info(dir, {"--help"});
    for (const char *option : {"--json", "--wkt", "--projjson", "--lonlat", "--all", "EPSG:CODE"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

} // namespace

#else

// Stands in for the tests above when ORVOINFO_PATH is not defined, so the test run shows a skipped
// test with its reason instead of nothing.
TEST(OrvoinfoOutputs, NeedTheTools)
{
    GTEST_SKIP() << "orvoinfo is not built (ORVO_BUILD_TOOLS=OFF)";
}

#endif
