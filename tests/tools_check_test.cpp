// orvoinfo --check and the orvoapply repairs: one fixture per requirement
// and per hazard, made here, with the finding it must give and, where a
// repair exists, the repaired file checking ok; no finding for any EPSG
// projected or geographic code written as a coded file.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "orvo.h"
#include "support/child_process.h"
#include "support/table_codes.h"
#include "support/tiff_fixture.h"
#include "support/tool_runner.h"
#include "support/tools_fixture.h"

using namespace orvo_test;

namespace {

using Entries = std::vector<KeyEntry>;

// These tag numbers serve as the location field of a key entry: they say which tag holds the
// value. A location of 0 means the value sits in the entry itself.
constexpr unsigned short kAscii = GeoAsciiParamsTag;
constexpr unsigned short kDouble = GeoDoubleParamsTag;

// It has 21 characters. With the closing pipe that Tags appends it takes 22, the count that
// entries pointing at this text must carry, so a new name means new counts.
const std::string kUtmName = "WGS 84 / UTM zone 33N";

// WGS 84 / UTM zone 33N as -e writes it: model type, raster type, the
// code and its name as citation; one tie point and a pixel scale.
Entries UtmKeys(int model = ModelTypeProjected, int raster = RasterPixelIsArea, int pcs = 32633)
{
    // The entries stand in ascending key order (1024, 1025, 1026, 3072), as GeoTIFF requires.
    // Several cases also patch the directory by position and count on the citation being entry 2,
    // so inserting a key before it would break them.
    return {{GTModelTypeGeoKey, 0, 1, static_cast<unsigned short>(model)},
            {GTRasterTypeGeoKey, 0, 1, static_cast<unsigned short>(raster)},
            {GTCitationGeoKey, kAscii, 22, 0},
            {ProjectedCSTypeGeoKey, 0, 1, static_cast<unsigned short>(pcs)}};
}

// Wraps the entries in a file's worth of tags: directory, citation text, one tie point and a
// scale. It leaves double_params unset, so a case with a DOUBLE key has to fill them itself unless
// their absence is the point.
GeoTags Tags(const Entries &entries, const std::vector<unsigned short> &values = {})
{
    GeoTags tags;
    tags.key_directory = MakeKeyDirectory(entries, values);
    tags.ascii_params = kUtmName + "|";
    // Raster point (0, 0, 0) lies at easting 500000, northing 5000000. With the 30 by 30 scale
    // below, each column adds 30 to x and each row takes 30 from y.
    tags.tie_points = {0, 0, 0, 500000, 5000000, 0};
    tags.pixel_scale = {30, 30, 0};
    return tags;
}

// A geographic file of the code's keys (WGS 84 by default).
GeoTags GeographicTags(const Entries &more, unsigned short gcs = 4326)
{
    Entries entries = {{GTModelTypeGeoKey, 0, 1, ModelTypeGeographic},
                       {GTRasterTypeGeoKey, 0, 1, RasterPixelIsArea},
                       {GeographicTypeGeoKey, 0, 1, gcs}};
    // The extra keys are appended without sorting, so callers must pass them in ascending order
    // and above GeographicTypeGeoKey (2048), or the fixture would gain a sorting error it does not
    // mean to have.
    entries.insert(entries.end(), more.begin(), more.end());
    // Tags still stores the UTM name as the ASCII text although no entry made here points at it. A
    // case that adds a citation key of 22 characters at offset 0 borrows that text.
    GeoTags tags = Tags(entries);
    // The position and scale are replaced by values that make sense in degrees: 10 east, 50 north,
    // a hundredth of a degree per pixel.
    tags.tie_points = {0, 0, 0, 10, 50, 0};
    tags.pixel_scale = {0.01, 0.01, 0};
    return tags;
}

// Drops every entry with this key, duplicates included. Later entries move up one place, so a
// position computed for the full list holds only for entries before the removed one.
Entries Without(Entries entries, unsigned short key)
{
    Entries out;
    for (const KeyEntry &e : entries) {
        if (e.key != key)
            out.push_back(e);
    }
    return out;
}

// Adds an entry and sorts again, so nested calls may add keys in whatever order reads best. A key
// that is present already is kept as well, which is how the duplicate-key case is made.
Entries With(Entries entries, KeyEntry more)
{
    entries.push_back(more);
    // std::sort promises no order between equal keys. The one case with a duplicate uses two
    // identical entries, so the resulting directory is the same either way.
    std::sort(entries.begin(), entries.end(),
              [](const KeyEntry &a, const KeyEntry &b) { return a.key < b.key; });
    return entries;
}

// Little-endian bytes of SHORT or LONG values, for a hand-made entry.
std::string IntBytes(const std::vector<unsigned> &values, int size)
{
    // Each value gives its lowest byte first. 32633 is 0x7f79, so size 2 yields 79 7f and size 4
    // yields 79 7f 00 00; bits above the given size are dropped.
    std::string out;
    for (unsigned v : values) {
        for (int i = 0; i < size; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xff);
    }
    return out;
}

// One fixture and what the tools must say about it. The level decides the exit status expected of
// --check, and level and id together form the start of the expected line.
struct CheckCase {
    const char *name;
    // A function rather than a GeoTags value, because some fixtures are written from tag values
    // and others from hand-made bytes.
    std::function<void(const std::string &path)> make;
    const char *level; // "error" or "warning"
    const char *id;
    // A filled list is run as given and must lead to a file without findings. An empty one is a
    // claim too: --fix must then fail and leave no output file.
    std::vector<std::string> repair; // orvoapply options; empty: none
};

// The lambda holds its own copy of the tags, so a caller may go on changing its variable for the
// next case. ASSERT_TRUE returns from the lambda alone; the loop that called it carries on.
std::function<void(const std::string &)> Write(GeoTags tags)
{
    return [tags](const std::string &path) { ASSERT_TRUE(WriteTiff(path, tags)); };
}

// For fixtures in which a tag has the wrong field type: each raw entry states its type number,
// count and bytes outright. Entries are listed by ascending tag number, as TIFF requires of a
// directory.
std::function<void(const std::string &)> Raw(std::vector<RawEntry> entries)
{
    return [entries](const std::string &path) { WriteFile(path, HandMadeTiff(entries)); };
}

// Overwrites the first three header values and leaves the fourth, the number of keys. Version 1,
// revision 1 with minor 0 is GeoTIFF 1.0, with minor 1 it is GeoTIFF 1.1.
GeoTags WithHeader(GeoTags tags, unsigned short version, unsigned short revision,
                   unsigned short minor)
{
    tags.key_directory[0] = version;
    tags.key_directory[1] = revision;
    tags.key_directory[2] = minor;
    return tags;
}

// Builds the table in the order in which the test runs it. Each case should break one thing and
// keep the rest of the file sound, since a warning case must also exit with status 0, which a
// stray error would spoil.
std::vector<CheckCase> Cases()
{
    std::vector<CheckCase> cases;
    const auto add = [&](CheckCase c) { cases.push_back(std::move(c)); };
    // Type 12 is DOUBLE in TIFF, the type both model tags must have. The cases below use type 4
    // (LONG) for the directory and type 11 (FLOAT) for the tie points to go against the required
    // types.
    const RawEntry kTies{ModelTiepointTag, 12, 6, DoubleBytes({0, 0, 0, 500000, 5000000, 0})};
    const RawEntry kScale{ModelPixelScaleTag, 12, 3, DoubleBytes({30, 30, 0})};

    // --- The key directory and its entries.
    add({"directory stored as LONG",
         Raw({kScale,
              kTies,
              {GeoKeyDirectoryTag, 4, 16,
               IntBytes({1, 1, 0, 3, 1024, 0, 1, 1, 1025, 0, 1, 1, 3072, 0, 1, 32633}, 4)}}),
         "error",
         "GeoKeyDirectoryTag",
         {}});
    // The two hex words are the IEEE single-precision patterns of 500000 and 5000000, so the
    // coordinates themselves are sensible and only their storage type is wrong.
    add({"tie points stored as FLOAT",
         Raw({kScale,
              {ModelTiepointTag, 11, 6, IntBytes({0, 0, 0, 0x48f42400, 0x4a989680, 0}, 4)},
              {GeoKeyDirectoryTag, 3, 12,
               IntBytes({1, 1, 0, 2, 1024, 0, 1, 2, 1025, 0, 1, 1}, 2)}}),
         "error",
         "ModelTiepointTag",
         {}});
    // The model tags stay in the file, so it has GeoTIFF content but nothing that says how to read
    // it.
    add({"no key directory", Raw({kScale, kTies}), "error", "GeoKeyDirectoryTag", {}});
    {
        GeoTags t = Tags(UtmKeys());
        // The header alone takes four values, so three do not even reach the number of keys.
        t.key_directory.resize(3);
        add({"directory shorter than its header", Write(t), "error", "GeoKeyDirectoryTag", {}});
    }
    add({"KeyDirectoryVersion 2",
         Write(WithHeader(Tags(UtmKeys()), 2, 1, 0)),
         "error",
         "GeoKeyDirectoryTag",
         {}});
    // Unlike an unknown KeyDirectoryVersion, a wrong revision has a repair: the same keys written
    // again under a valid header.
    add({"KeyRevision 2",
         Write(WithHeader(Tags(UtmKeys()), 1, 2, 0)),
         "error",
         "GeoKeyDirectoryTag",
         {"--fix"}});
    add({"MinorRevision 5",
         Write(WithHeader(Tags(UtmKeys()), 1, 1, 5)),
         "error",
         "GeoKeyDirectoryTag",
         {"--key-version", "1.1"}});
    {
        GeoTags t = Tags(UtmKeys());
        // Index 3 is the number of keys. Nine keys would need 4 + 9 * 4 = 40 values, while the
        // four entries give only 20.
        t.key_directory[3] = 9;
        add({"NumberOfKeys past the tag", Write(t), "error", "GeoKeyDirectoryTag", {}});
    }
    {
        Entries e = UtmKeys();
        // Puts 1025 before 1024. The entries go to Tags directly, because With would sort them
        // again and undo the swap.
        std::swap(e[0], e[1]);
        add({"entries not sorted", Write(Tags(e)), "error", "GeoKeyDirectoryTag", {"--fix"}});
    }
    // Both entries say the same thing (raster type 1), and the duplicate is still an error without
    // a repair.
    add({"a key twice",
         Write(Tags(With(UtmKeys(), {GTRasterTypeGeoKey, 0, 1, 1}))),
         "error",
         "GeoKeyDirectoryTag",
         {}});
    // An entry has room for a single inline value, so a count of 2 with location 0 cannot be met.
    // The correct entry is removed first to keep this from being a duplicate key as well.
    add({"inline value with count 2",
         Write(Tags(With(Without(UtmKeys(), GTRasterTypeGeoKey), {GTRasterTypeGeoKey, 0, 2, 1}))),
         "error",
         "GeoKeyDirectoryTag",
         {}});
    add({"unknown value location",
         Write(Tags(With(UtmKeys(), {ProjLinearUnitsGeoKey, 1234, 1, 0}))),
         "error",
         "GeoKeyDirectoryTag",
         {}});
    // With the directory itself as location, the last field is an index into the directory. Five
    // entries end at 4 + 5 * 4 = 24 values, so index 60 lies outside.
    add({"SHORT values past the directory",
         Write(Tags(With(UtmKeys(), {VerticalUnitsGeoKey, GeoKeyDirectoryTag, 1, 60}))),
         "error",
         "GeoKeyDirectoryTag",
         {}});
    // Index 2 exists but falls in the four header values. Extra SHORT values have to stand behind
    // the last entry, here from index 24 on.
    add({"SHORT values over the entries",
         Write(Tags(With(UtmKeys(), {VerticalUnitsGeoKey, GeoKeyDirectoryTag, 1, 2}))),
         "error",
         "GeoShortParamsTag",
         {}});
    // Tags sets no double_params, so the location names a tag that the file does not have.
    add({"DOUBLE values without GeoDoubleParamsTag",
         Write(Tags(With(UtmKeys(), {ProjLinearUnitSizeGeoKey, kDouble, 1, 0}))),
         "error",
         "GeoDoubleParamsTag",
         {}});
    {
        // Here the tag exists but holds one value, and the entry asks for the one at offset 3.
        GeoTags t = Tags(With(UtmKeys(), {ProjLinearUnitSizeGeoKey, kDouble, 1, 3}));
        t.double_params = {1.0};
        add({"DOUBLE values past GeoDoubleParamsTag", Write(t), "error", "GeoKeyDirectoryTag", {}});
    }
    {
        GeoTags t = Tags(UtmKeys());
        // The x takes the place of the pipe, so the text keeps its 22 characters and the entry's
        // count still fits. Only the terminator is wrong.
        t.ascii_params = kUtmName + "x";
        add({"text without its pipe", Write(t), "error", "GeoAsciiParamsTag", {"--fix"}});
    }
    // GTCitationGeoKey has the same offset and count already, so both keys claim the same 22
    // characters. A repair has to give each key a text of its own.
    add({"texts that overlap",
         Write(Tags(With(UtmKeys(), {PCSCitationGeoKey, kAscii, 22, 0}))),
         "error",
         "GeoAsciiParamsTag",
         {"--fix"}});
    // Key IDs below 1024 are reserved in GeoTIFF. Sorting puts 900 in front of the others, so
    // order is not at fault.
    add({"reserved key ID",
         Write(Tags(With(UtmKeys(), {900, 0, 1, 1}))),
         "error",
         "GeoKeyCode",
         {}});
    add({"model type as DOUBLE",
         [](const std::string &path) {
             GeoTags t = Tags(
                 With(Without(UtmKeys(), GTModelTypeGeoKey), {GTModelTypeGeoKey, kDouble, 1, 0}));
             // 1.0 would be the valid code for a projected model, so the finding can only come
             // from the type in which it is stored.
             t.double_params = {1.0};
             ASSERT_TRUE(WriteTiff(path, t));
         },
         "error",
         "GTModelTypeGeoKey",
         {}});
    add({"citation as SHORT",
         Write(Tags(With(Without(UtmKeys(), GTCitationGeoKey), {GTCitationGeoKey, 0, 1, 7}))),
         "error",
         "GTCitationGeoKey",
         {}});

    // --- Configuration keys.
    add({"no model type",
         Write(Tags(Without(UtmKeys(), GTModelTypeGeoKey))),
         "error",
         "GTModelTypeGeoKey",
         {"--fix"}});
    // Model types are 1 to 3 or user-defined. The id ends in .value because the key is present and
    // well formed and just its number is wrong.
    add({"model type 4", Write(Tags(UtmKeys(4))), "error", "GTModelTypeGeoKey.value", {"--fix"}});
    add({"geographic model, projected code",
         Write(Tags(UtmKeys(ModelTypeGeographic))),
         "error",
         "GTModelTypeGeoKey",
         {"--fix"}});
    add({"geocentric model, projected code",
         Write(Tags(UtmKeys(ModelTypeGeocentric))),
         "error",
         "GTModelTypeGeoKey",
         {"--fix"}});
    {
        GeoTags t = GeographicTags({});
        // Entry 0 takes indexes 4 to 7 and its last field is the value, so index 7 is the model
        // type. It now says projected, while the only system key is GeographicTypeGeoKey.
        t.key_directory[7] = ModelTypeProjected;
        add({"projected model with geodetic keys alone",
             Write(t),
             "error",
             "GTModelTypeGeoKey",
             {"--fix"}});
    }
    // Without a projected system key the file has only a plain name as citation, so no repair is
    // expected, in contrast to the cases above.
    add({"projected model without a projected system",
         Write(Tags(Without(UtmKeys(), ProjectedCSTypeGeoKey))),
         "error",
         "GTModelTypeGeoKey",
         {}});
    add({"no raster type",
         Write(Tags(Without(UtmKeys(), GTRasterTypeGeoKey))),
         "error",
         "GTRasterTypeGeoKey",
         {"--raster-type", "area"}});
    // Raster types are 1 (area), 2 (point) or user-defined. The tie point and scale stay as they
    // are.
    add({"raster type 7",
         Write(Tags(UtmKeys(1, 7))),
         "error",
         "GTRasterTypeGeoKey.value",
         {"--fix"}});

    // --- Code ranges and what user-defined codes need.
    add({"reserved projected code",
         Write(Tags(UtmKeys(1, 1, 500))),
         "error",
         "ProjectedCRSGeoKey.reserved",
         {}});
    add({"projected code 0", Write(Tags(UtmKeys(1, 1, 0))), "error", "ProjectedCRSGeoKey", {}});
    // 4326 is a real code, but of a geographic system. The next case is its mirror image, 32633
    // under the geodetic key, so a check against both tables at once would miss the two.
    add({"geographic code as projected system",
         Write(Tags(UtmKeys(1, 1, 4326))),
         "error",
         "ProjectedCRSGeoKey",
         {}});
    add({"projected code as geodetic system",
         Write(GeographicTags({}, 32633)),
         "error",
         "GeodeticCRSGeoKey",
         {}});
    add({"reserved datum",
         Write(GeographicTags({{GeogGeodeticDatumGeoKey, 0, 1, 12}})),
         "error",
         "GeodeticDatumGeoKey.reserved",
         {}});
    // The citation borrows the UTM text that Tags leaves in the file, so the datum is the only
    // part missing. The case after it has the datum and lacks the citation, which can be filled
    // in.
    add({"user-defined geodetic system without datum",
         Write(GeographicTags({{GeogCitationGeoKey, kAscii, 22, 0}}, KvUserDefined)),
         "error",
         "GeodeticCRSGeoKey",
         {}});
    add({"user-defined geodetic system without citation",
         Write(GeographicTags({{GeogGeodeticDatumGeoKey, 0, 1, 6326}}, KvUserDefined)),
         "error",
         "GeodeticCRSGeoKey",
         {"--fix"}});
    // The geographic system keeps its code 4326. The rule on axes hangs on the ellipsoid key
    // alone, whatever the system key says.
    add({"user-defined ellipsoid without axes",
         Write(GeographicTags({{GeogGeodeticDatumGeoKey, 0, 1, KvUserDefined},
                               {GeogEllipsoidGeoKey, 0, 1, KvUserDefined}})),
         "error",
         "EllipsoidGeoKey",
         {}});
    // Base system, projection and citation are present, so the units are all that is missing.
    add({"user-defined projected system without units",
         Write(Tags(With(With(UtmKeys(1, 1, KvUserDefined), {GeographicTypeGeoKey, 0, 1, 4326}),
                         {ProjectionGeoKey, 0, 1, 16033}))),
         "error",
         "ProjectedCRSGeoKey",
         {"--fix"}});
    // Has the units (9001, metre) that the case before lacks, and drops the citation key. The text
    // stays in the ASCII tag but no key points at it, so it does not count as a citation.
    add({"user-defined projected system without citation",
         Write(Tags(With(With(With(Without(UtmKeys(1, 1, KvUserDefined), GTCitationGeoKey),
                                   {GeographicTypeGeoKey, 0, 1, 4326}),
                              {ProjectionGeoKey, 0, 1, 16033}),
                         {ProjLinearUnitsGeoKey, 0, 1, 9001}))),
         "error",
         "ProjectedCRSGeoKey",
         {"--fix"}});
    // A user-defined projection must name its method in ProjCoordTransGeoKey, which is left out.
    // Units and citation are given so that they raise nothing.
    add({"user-defined projection without method",
         Write(
             Tags(With(With(With(UtmKeys(1, 1, KvUserDefined), {GeographicTypeGeoKey, 0, 1, 4326}),
                            {ProjectionGeoKey, 0, 1, KvUserDefined}),
                       {ProjLinearUnitsGeoKey, 0, 1, 9001}))),
         "error",
         "ProjectionGeoKey",
         {}});
    add({"user-defined vertical system without datum",
         Write(Tags(With(UtmKeys(), {VerticalCSTypeGeoKey, 0, 1, KvUserDefined}))),
         "error",
         "VerticalGeoKey",
         {}});
    add({"unknown projection method",
         Write(Tags(With(UtmKeys(), {ProjCoordTransGeoKey, 0, 1, 99}))),
         "error",
         "ProjMethodGeoKey",
         {}});

    // --- Model tags.
    {
        // Tie points come in groups of six, raster x, y, z and then model x, y, z, so five values
        // do not make up one.
        GeoTags t = Tags(UtmKeys());
        t.tie_points.resize(5);
        add({"tie point of 5 values", Write(t), "error", "ModelTiepointTag", {}});
    }
    {
        GeoTags t = Tags(UtmKeys());
        t.pixel_scale.resize(2);
        add({"pixel scale of 2 values", Write(t), "error", "ModelPixelScaleTag", {}});
    }
    {
        GeoTags t = Tags(UtmKeys());
        t.tie_points.clear();
        add({"pixel scale without tie point", Write(t), "error", "ModelPixelScaleTag", {}});
    }
    {
        GeoTags t = Tags(UtmKeys());
        // Row by row this reads x = 30 * column + 500000 and y = -30 * row + 5000000, the same
        // mapping as the tie point and scale. The error is that both forms are present, not that
        // they disagree.
        t.transformation = {30, 0, 0, 500000, 0, -30, 0, 5000000, 0, 0, 1, 0, 0, 0, 0, 1};
        add({"matrix with a pixel scale", Write(t), "error", "ModelTransformationTag", {}});
        // Goes on with the same variable, which is possible because Write copied it for the case
        // above. Without the scale, the matrix of 12 values instead of 16 is what is left to find.
        t.pixel_scale.clear();
        t.transformation.resize(12);
        add({"matrix of 12 values", Write(t), "error", "ModelTransformationTag", {}});
    }

    // --- Hazards.
    add({"code the tables lack",
         Write(Tags(UtmKeys(1, 1, 20999))),
         "warning",
         "hazard.UnknownCode",
         {}});
    {
        // The citation is changed to the name of code 2008, so that the file is not a
        // stale-citation case too.
        GeoTags t = Tags(UtmKeys(1, 1, 2008));
        t.ascii_params = "NAD27(CGQ77) / SCoPQ zone 2|";
        // Entry 2, the citation, starts at 4 + 4 * 2 = 12 and its count is the third field, index
        // 14. The name has 27 characters and the pipe makes 28.
        t.key_directory[4 + 4 * 2 + 2] = 28;
        add({"deprecated code", Write(t), "warning", "hazard.DeprecatedCode", {}});
    }
    // 2154 is not a UTM system, but the citation still says UTM zone 33N, as after a change of the
    // code alone.
    add({"stale citation",
         Write(Tags(UtmKeys(1, 1, 2154))),
         "warning",
         "hazard.CitationNamesOtherSystem",
         {"--fix-citations"}});
    {
        // The projected key is the last entry, so removing it leaves the citation at entry 2 for
        // the patch below. The WKT has a name and nothing else, too little to build a system from.
        GeoTags t = Tags(Without(UtmKeys(KvUserDefined), ProjectedCSTypeGeoKey));
        t.ascii_params = "ESRI PE String = PROJCS[\"WGS_1984_UTM_Zone_33N\"]|";
        t.key_directory[4 + 4 * 2 + 2] = static_cast<unsigned short>(t.ascii_params->size());
        add({"unreadable WKT in a citation without keys",
             Write(t),
             "warning",
             "hazard.WktInCitation",
             {}});
    }
    {
        const std::string wkt =
            "PROJCS[\"WGS_1984_UTM_Zone_33N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
            "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"
            "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
            "PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],"
            "PARAMETER[\"Central_Meridian\",15.0],PARAMETER[\"Scale_Factor\",0.9996],"
            "PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]";
        // The same citation under two model types. A user-defined model makes it a hazard; a
        // projected model without a projected system breaks a requirement, so it is an error under
        // another id. The repair is the same for both.
        for (const int model : {KvUserDefined, ModelTypeProjected}) {
            GeoTags t = Tags(Without(UtmKeys(model), ProjectedCSTypeGeoKey));
            t.ascii_params = "ESRI PE String = " + wkt + "|";
            t.key_directory[4 + 4 * 2 + 2] = static_cast<unsigned short>(t.ascii_params->size());
            add({model == KvUserDefined ? "ESRI PE string in a citation without keys"
                                        : "projected model with its system in a citation",
                 Write(t),
                 model == KvUserDefined ? "warning" : "error",
                 model == KvUserDefined ? "hazard.WktInCitation" : "GTModelTypeGeoKey",
                 {"--fix"}});
        }
    }
    {
        const std::string wkt = "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\","
                                "6378137,298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\","
                                "0.0174532925199433]]";
        // Used for its tie point and scale in degrees. Its directory is replaced below by one with
        // a citation and no geodetic key.
        GeoTags t = GeographicTags({});
        // The WKT starts at the first character of the citation, without the ESRI prefix of the
        // cases above, so both forms get tested. The count adds one for the pipe.
        Entries e = {{GTModelTypeGeoKey, 0, 1, ModelTypeGeographic},
                     {GTRasterTypeGeoKey, 0, 1, RasterPixelIsArea},
                     {GTCitationGeoKey, kAscii, static_cast<unsigned short>(wkt.size() + 1), 0}};
        t.key_directory = MakeKeyDirectory(e, {});
        t.ascii_params = wkt + "|";
        add({"WKT of a geographic system in a citation",
             Write(t),
             "warning",
             "hazard.WktInCitation",
             {"--fix"}});
    }
    {
        // The key came with GeoTIFF 1.1, while the directory keeps its 1.0 header. It takes a
        // DOUBLE, hence the double_params; an angle of 0 is a valid value.
        GeoTags t = Tags(With(UtmKeys(), {ProjRectifiedGridAngleGeoKey, kDouble, 1, 0}));
        t.double_params = {0.0};
        add({"1.0 header on a 1.1 key",
             Write(t),
             "warning",
             "hazard.KeyVersion",
             {"--key-version", "1.1"}});
    }
    add({"1.1 header on a 1.0 code",
         Write(WithHeader(Tags(With(UtmKeys(), {VerticalCSTypeGeoKey, 0, 1, 5030})), 1, 1, 1)),
         "warning",
         "hazard.KeyVersion",
         {"--key-version", "1.0"}});
    // The coded system is in metres and 9002 is the foot. The file is well formed, but the key and
    // the code give different scales.
    add({"units against the code",
         Write(Tags(With(UtmKeys(), {ProjLinearUnitsGeoKey, 0, 1, 9002}))),
         "warning",
         "hazard.UnitsContradictSystem",
         {"--fix"}});
    add({"angular units against the code",
         Write(GeographicTags({{GeogAngularUnitsGeoKey, 0, 1, 9105}})),
         "warning",
         "hazard.UnitsContradictSystem",
         {"--fix"}});
    // The angular unit belongs to the base system here, so the check has to look past the
    // projected code to the geographic system beneath it.
    add({"angular units against a projected code",
         Write(Tags(With(UtmKeys(), {GeogAngularUnitsGeoKey, 0, 1, 9105}))),
         "warning",
         "hazard.UnitsContradictSystem",
         {"--fix"}});
    {
        GeoTags t = Tags(UtmKeys(1, RasterPixelIsPoint));
        // The matrix must be the only mapping in the file, or the error for a matrix next to a
        // pixel scale would come up as well.
        t.tie_points.clear();
        t.pixel_scale.clear();
        t.transformation = {30, 0, 0, 500000, 0, -30, 0, 5000000, 0, 0, 1, 0, 0, 0, 0, 1};
        add({"PixelIsPoint with a matrix",
             Write(t),
             "warning",
             "hazard.PixelIsPointWithMatrix",
             {"--raster-type", "area"}});
    }
    {
        GeoTags t = Tags(UtmKeys());
        t.pixel_scale.clear();
        // Two points, and they agree with a 30 unit pixel: 4 columns for 120 in x, 4 rows for -120
        // in y. The coordinates are consistent; what the file lacks is a scale.
        t.tie_points = {0, 0, 0, 500000, 5000000, 0, 4, 4, 0, 500120, 4999880, 0};
        add({"tie points without scale", Write(t), "warning", "hazard.TiePointsWithoutScale", {}});
    }
    {
        GeoTags t = GeographicTags({{2062, kDouble, 3, 0}});
        t.double_params = {-87, -98, -121};
        add({"GeogTOWGS84GeoKey", Write(t), "warning", "hazard.GeogTOWGS84GeoKey", {}});
    }
    return cases;
}

class ToolsCheck : public ToolsFixture {
protected:
    // Puts the tables and --check first, so args may hold further options as well as files.
    Result Check(const std::vector<std::string> &args)
    {
        std::vector<std::string> all = {"-c", kBundledTables, "--check"};
        all.insert(all.end(), args.begin(), args.end());
        return Info(all);
    }
};

TEST_F(ToolsCheck, EachFixtureGivesItsFindingAndItsRepairChecksOk)
{
    int n = 0;
    for (const CheckCase &c : Cases()) {
        SCOPED_TRACE(c.name);
        // The number makes the file names distinct from case to case and is used again for the
        // repaired copies below.
        const std::string in = dir_.file("case" + std::to_string(++n) + ".tif");
        c.make(in);
        const Result r = Check({in});
        // The colon after the id is part of the match. Without it, GTModelTypeGeoKey would also be
        // found in a line for GTModelTypeGeoKey.value.
        const std::string line = in + ": " + c.level + " " + c.id + ": ";
        EXPECT_NE(r.out.find(line), std::string::npos) << r.out << r.err;
        // Errors give status 1 and warnings alone give 0, so for a warning case this also shows
        // that no error came along. With --strict a warning must give 1 too.
        EXPECT_EQ(r.status, std::string(c.level) == "error" ? 1 : 0) << r.out;
        if (std::string(c.level) == "warning") {
            EXPECT_EQ(Check({"--strict", in}).status, 1);
        }
        if (c.repair.empty()) {
            // --fix writes nothing for a finding it cannot repair.
            const std::string out = dir_.file("unrepaired.tif");
            // The cases share one output name. That works because the file must not come into
            // being at all; one written by mistake would make the next line fail.
            EXPECT_EQ(Apply({"-c", kBundledTables, "--fix", in, out}).status, 1);
            EXPECT_TRUE(ReadFile(out).empty());
            continue;
        }
        // The finding names its repair (--fix where the repair is a plain
        // rewrite or a key it sets).
        const std::string hint =
            "[repair: orvoapply " + (c.repair[0] == "--fix" ? std::string() : c.repair[0]);
        // For a repair such as --raster-type area the hint searched for ends with the option name,
        // so its value is not checked. For --fix any orvoapply command will do.
        EXPECT_NE(r.out.find(hint), std::string::npos) << r.out;
        const std::string fixed = dir_.file("fixed" + std::to_string(n) + ".tif");
        std::vector<std::string> args = {"-c", kBundledTables};
        args.insert(args.end(), c.repair.begin(), c.repair.end());
        args.push_back(in);
        args.push_back(fixed);
        const Result repaired = Apply(args);
        ASSERT_EQ(repaired.status, 0) << repaired.err;
        // Compares the whole output, so a repair that cures its finding but causes another one,
        // even a warning, fails.
        EXPECT_EQ(Check({fixed}).out, fixed + ": ok\n");
        // --fix makes the same repair.
        const std::string fixed_all = dir_.file("fix_all" + std::to_string(n) + ".tif");
        // Starts again from the damaged file, not from the one repaired above, so --fix has to
        // find the right repair on its own even where a specific option exists.
        const Result fix = Apply({"-c", kBundledTables, "--fix", in, fixed_all});
        ASSERT_EQ(fix.status, 0) << fix.err;
        EXPECT_EQ(Check({fixed_all}).out, fixed_all + ": ok\n");
    }
}

// Every EPSG projected and geographic system of the tables, written as
// -e writes it, checks ok; a deprecated one gives that warning alone.
TEST_F(ToolsCheck, NoFindingForAnyCodedSystemOfTheTables)
{
    // Collects all the paths for a single run of orvoinfo, since starting a process per code would
    // mean thousands of them.
    std::vector<std::string> args = {"-c", kBundledTables, "--check"};
    std::vector<std::string> expected;
    struct System {
        const char *table;
        bool projected;
    };
    int files = 0;
    for (const System s : {System{"/pcs.csv", true}, System{"/gcs.csv", false}}) {
        for (int code : TableCodes(kBundledTables + s.table)) {
            char *name = nullptr;
            const int found = s.projected ? ORVOGetPCSInfo(code, &name, nullptr, nullptr, nullptr)
                                          : ORVOGetGCSInfo(code, &name, nullptr, nullptr, nullptr);
            ASSERT_TRUE(found) << code;
            const std::string citation = name != nullptr ? name : "";
            // The name is copied into citation first, because the buffer must be given back with
            // the library's own function and is gone after this call.
            ORVOFreeMemory(name);
            const std::string path = dir_.file(std::to_string(code) + ".tif");
            // No GeoTags are passed; the callback sets the keys through the library's own calls,
            // so the directory comes from the library and not from the test's helpers.
            const bool written = WriteTiff(path, {}, [&](TIFF *tif) {
                ORVO *gt = ORVONewX(tif, 0);
                ORVOKeySet(gt, GTModelTypeGeoKey, TYPE_SHORT, 1,
                           s.projected ? ModelTypeProjected : ModelTypeGeographic);
                ORVOKeySet(gt, GTRasterTypeGeoKey, TYPE_SHORT, 1, RasterPixelIsArea);
                ORVOKeySet(gt, s.projected ? ProjectedCSTypeGeoKey : GeographicTypeGeoKey,
                           TYPE_SHORT, 1, code);
                ORVOKeySet(gt, s.projected ? PCSCitationGeoKey : GeogCitationGeoKey, TYPE_ASCII, 0,
                           citation.c_str());
                ORVOWriteKeys(gt);
                ORVOFree(gt);
                const double ties[6] = {0, 0, 0, 1000, 2000, 0};
                const double scale[3] = {1, 1, 0};
                TIFFSetField(tif, ModelTiepointTag, 6, ties);
                TIFFSetField(tif, ModelPixelScaleTag, 3, scale);
            });
            ASSERT_TRUE(written) << code;
            args.push_back(path);
            // The expectation is read from the table itself, so it follows the tables when codes
            // become deprecated.
            const std::string field = orvoCSVGetField(
                orvoCSVFilename(s.projected ? "pcs.csv" : "gcs.csv"), "COORD_REF_SYS_CODE",
                std::to_string(code).c_str(), CSVMatchInteger, "DEPRECATED");
            // The text after the id of a deprecation warning is left open, which is why the lines
            // below are compared by their beginning.
            expected.push_back(field == "1" ? path + ": warning hazard.DeprecatedCode: "
                                            : path + ": ok");
            ++files;
        }
    }
    // Guards against a pass over empty or unread tables, where every comparison below would hold
    // with nothing compared.
    ASSERT_GT(files, 6000);
    const Result r = Info(args);
    // The deprecated systems give warnings, and those must not change the status without --strict.
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    size_t i = 0, mismatches = 0;
    while (std::getline(lines, line)) {
        // Lines are matched by position, in the order of the arguments. A second finding for one
        // file shifts all that follow and ends in surplus lines, which stop here.
        ASSERT_LT(i, expected.size()) << line;
        // Every mismatch is counted but only the first 20 are printed, so a general failure does
        // not flood the log with thousands of messages.
        if (line.rfind(expected[i], 0) != 0 && ++mismatches <= 20)
            ADD_FAILURE() << "expected " << expected[i] << "\n got " << line;
        ++i;
    }
    // Catches the opposite case, output that ends early and leaves files without a line.
    EXPECT_EQ(i, expected.size());
    EXPECT_EQ(mismatches, 0u);
}

// The corners orvoinfo prints, as "x y" pairs, from its --json output.
std::vector<std::pair<double, double>> Corners(const std::string &json)
{
    std::vector<std::pair<double, double>> out;
    for (const char *corner : {"\"upper_left\"", "\"lower_right\"", "\"center\""}) {
        // Looks for the corner's name and then takes the first x and y behind it, so it relies on
        // each corner object holding its own pair. A missing corner empties the whole result,
        // which is why callers check for three pairs.
        const size_t at = json.find(corner);
        if (at == std::string::npos)
            return {};
        const size_t x = json.find("\"x\":", at), y = json.find("\"y\":", at);
        // The 4 skips the quoted name and its colon; stod then reads the number and stops at the
        // first character that is not part of it.
        out.emplace_back(std::stod(json.substr(x + 4)), std::stod(json.substr(y + 4)));
    }
    return out;
}

// --raster-type moves the mapping by half a pixel: the corners printed
// for a PixelIsPoint file (pixel centres) lie half a pixel inside those of
// the PixelIsArea file (pixel corners), and switching back restores them.
TEST_F(ToolsCheck, RasterTypeKeepsEveryPixelOnTheGround)
{
    GeoTags scaled = Tags(UtmKeys());
    GeoTags matrix = Tags(UtmKeys());
    matrix.tie_points.clear();
    matrix.pixel_scale.clear();
    matrix.transformation = {30, 0, 0, 500000, 0, -30, 0, 5000000, 0, 0, 1, 0, 0, 0, 0, 1};
    // Both forms of mapping go through the same steps, since the shift has to be made in the tie
    // point for one and in the matrix for the other.
    for (const GeoTags &tags : {scaled, matrix}) {
        const std::string area = dir_.file("area.tif"), point = dir_.file("point.tif"),
                          back = dir_.file("back.tif");
        ASSERT_TRUE(WriteTiff(area, tags));
        ASSERT_EQ(Apply({"--raster-type", "point", area, point}).status, 0);
        ASSERT_EQ(Apply({"--raster-type", "area", point, back}).status, 0);
        const auto before = Corners(Info({"-c", kBundledTables, "--json", area}).out);
        const auto moved = Corners(Info({"-c", kBundledTables, "--json", point}).out);
        const auto after = Corners(Info({"-c", kBundledTables, "--json", back}).out);
        ASSERT_EQ(before.size(), 3u);
        ASSERT_EQ(moved.size(), 3u);
        for (size_t i = 0; i < before.size(); ++i) {
            // Half of the 30 unit pixel is 15, and y falls as rows go down. The upper left corner
            // at 500000, 5000000 must be printed as 500015, 4999985, and the other two points move
            // by the same amount.
            EXPECT_DOUBLE_EQ(moved[i].first, before[i].first + 15.0);
            EXPECT_DOUBLE_EQ(moved[i].second, before[i].second - 15.0);
        }
        // An exact comparison: adding and then removing the half pixel must return the same
        // numbers, not just close ones.
        EXPECT_EQ(after, before);
        EXPECT_NE(Info({"-n", point}).out.find("RasterPixelIsPoint"), std::string::npos);
        // Setting the type a file has already moves nothing.
        ASSERT_EQ(Apply({"--raster-type", "area", area, back}).status, 0);
        EXPECT_EQ(Corners(Info({"-c", kBundledTables, "--json", back}).out), before);
    }
}

// The stored types are read from the directory's own bytes: big-endian
// and BigTIFF files are read as such, and a sound file checks ok in each
// form.
TEST_F(ToolsCheck, EveryByteOrderAndBigTiffCheckOk)
{
    const GeoTags t = Tags(UtmKeys());
    // These are libtiff open modes: l and b choose little-endian and big-endian, 8 chooses
    // BigTIFF, with its wider offsets and counts.
    for (const char *mode : {"wl", "wb", "w8", "wb8"}) {
        SCOPED_TRACE(mode);
        const std::string path = dir_.file(std::string("form_") + mode + ".tif");
        {
            // The inner block ends before the check runs, so that the handle is released and the
            // file complete on disk when the tool opens it.
            TiffPtr tif = OpenTiff(path, mode);
            ASSERT_TRUE(tif);
            unsigned char pixel = 0;
            TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, 1);
            TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, 1);
            TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
            SetShortsTag(tif.get(), GeoKeyDirectoryTag, t.key_directory);
            SetAsciiTag(tif.get(), GeoAsciiParamsTag, *t.ascii_params);
            SetDoublesTag(tif.get(), ModelTiepointTag, t.tie_points);
            SetDoublesTag(tif.get(), ModelPixelScaleTag, t.pixel_scale);
            ASSERT_EQ(TIFFWriteScanline(tif.get(), &pixel, 0, 0), 1);
        }
        const Result r = Check({path});
        EXPECT_EQ(r.out, path + ": ok\n") << r.err;
    }
}

TEST_F(ToolsCheck, KeyVersionIsRefusedForAKeyOfTheOtherVersion)
{
    const std::string in = dir_.file("in.tif"), out = dir_.file("out.tif");
    // This key exists only since GeoTIFF 1.1, so a 1.0 header cannot describe the file. The tool
    // must name the key and write nothing instead of dropping it.
    GeoTags t = Tags(With(UtmKeys(), {ProjRectifiedGridAngleGeoKey, kDouble, 1, 0}));
    t.double_params = {0.0};
    ASSERT_TRUE(WriteTiff(in, t));
    const Result r = Apply({"--key-version", "1.0", in, out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ProjRectifiedGridAngleGeoKey"), std::string::npos) << r.err;
    EXPECT_TRUE(ReadFile(out).empty());
    // Status 2 marks a command line that makes no sense, here an unknown version, an unknown
    // raster type and --fix together with -e. Status 1 above means a proper request that this file
    // does not allow.
    EXPECT_EQ(Apply({"--key-version", "2.0", in, out}).status, 2);
    EXPECT_EQ(Apply({"--raster-type", "corner", in, out}).status, 2);
    EXPECT_EQ(Apply({"--fix", "-e", "32633", in, out}).status, 2);
}

// Files with user-defined systems that orvoapply writes from a listing
// check ok.
TEST_F(ToolsCheck, UserDefinedSystemsWrittenByOrvoapplyCheckOk)
{
    const std::string listing = dir_.file("keys.txt");
    // The ASCII counts include the terminator: "Custom TM" has 9 characters and is listed as 10.
    // The keys supply what the cases above leave out for user-defined systems: citations, datum,
    // units and a projection method with its parameters.
    WriteFile(listing, "Geotiff_Information:\n"
                       "   Version: 1\n"
                       "   Key_Revision: 1.0\n"
                       "   Tagged_Information:\n"
                       "      ModelTiepointTag (2,3):\n"
                       "         0 0 0\n"
                       "         400000 6000000 0\n"
                       "      ModelPixelScaleTag (1,3):\n"
                       "         10 10 0\n"
                       "      End_Of_Tags.\n"
                       "   Keyed_Information:\n"
                       "      GTModelTypeGeoKey (Short,1): ModelTypeProjected\n"
                       "      GTRasterTypeGeoKey (Short,1): RasterPixelIsArea\n"
                       "      GTCitationGeoKey (Ascii,14): \"Custom TM GRS\"\n"
                       "      GeographicTypeGeoKey (Short,1): User-Defined\n"
                       "      GeogCitationGeoKey (Ascii,9): \"GRS 1980\"\n"
                       "      GeogGeodeticDatumGeoKey (Short,1): User-Defined\n"
                       "      GeogAngularUnitsGeoKey (Short,1): Angular_Degree\n"
                       "      GeogEllipsoidGeoKey (Short,1): Ellipse_GRS_1980\n"
                       "      GeogPrimeMeridianGeoKey (Short,1): PM_Greenwich\n"
                       "      ProjectedCSTypeGeoKey (Short,1): User-Defined\n"
                       "      PCSCitationGeoKey (Ascii,10): \"Custom TM\"\n"
                       "      ProjectionGeoKey (Short,1): User-Defined\n"
                       "      ProjCoordTransGeoKey (Short,1): CT_TransverseMercator\n"
                       "      ProjLinearUnitsGeoKey (Short,1): Linear_Meter\n"
                       "      ProjNatOriginLongGeoKey (Double,1): 15\n"
                       "      ProjNatOriginLatGeoKey (Double,1): 0\n"
                       "      ProjFalseEastingGeoKey (Double,1): 500000\n"
                       "      ProjFalseNorthingGeoKey (Double,1): 0\n"
                       "      ProjScaleAtNatOriginGeoKey (Double,1): 0.9996\n"
                       "      End_Of_Keys.\n"
                       "   End_Of_Geotiff.\n");
    const std::string out = dir_.file("custom.tif");
    // The sample supplies the image and the listing the GeoTIFF tags, so the findings depend on
    // the text above.
    const Result applied = Apply({"-c", kBundledTables, "-g", listing, kSampleTiff, out});
    ASSERT_EQ(applied.status, 0) << applied.err;
    const Result r = Check({out});
    EXPECT_EQ(r.out, out + ": ok\n") << r.err;
    EXPECT_EQ(r.status, 0);
}

// Files that orvoapply --crs writes check ok: coded and user-defined
// systems (an oblique projection among them, whose angle key needs the
// 1.1 header), a compound system and a geocentric one.
TEST_F(ToolsCheck, SystemsWrittenByCrsCheckOk)
{
    const char *const kSystems[] = {"EPSG:32633", "EPSG:4326",       "EPSG:2154",     "EPSG:27700",
                                    "EPSG:2056",  "EPSG:3031",       "EPSG:29872",    "EPSG:3078",
                                    "EPSG:4978",  "EPSG:32633+5773", "EPSG:4326+3855"};
    int n = 0;
    for (const char *system : kSystems) {
        // Each of the 11 systems is written twice, as a code and spelled out in keys. The second
        // form has to meet the requirements on user-defined systems, which the coded form does not
        // touch.
        for (const bool user_defined : {false, true}) {
            SCOPED_TRACE(std::string(system) + (user_defined ? " --user-defined" : ""));
            const std::string out = dir_.file("crs" + std::to_string(++n) + ".tif");
            std::vector<std::string> args = {"-c", kBundledTables, "--crs", system};
            if (user_defined)
                args.push_back("--user-defined");
            args.push_back(kSampleTiff);
            args.push_back(out);
            const Result applied = Apply(args);
            ASSERT_EQ(applied.status, 0) << applied.err;
            const Result r = Check({out});
            EXPECT_EQ(r.out, out + ": ok\n") << r.err;
        }
    }
}

// Units keys against the coded system: --fix keeps the system the
// library reads (the keys' units win), now written as user-defined.
TEST_F(ToolsCheck, FixOfUnitsKeepsTheSystemTheKeysGive)
{
    // The same three contradictions as in the table of cases, which shows that the repaired files
    // check ok. Here it is the meaning that must survive.
    const GeoTags cases[] = {Tags(With(UtmKeys(), {ProjLinearUnitsGeoKey, 0, 1, 9002})),
                             GeographicTags({{GeogAngularUnitsGeoKey, 0, 1, 9105}}),
                             Tags(With(UtmKeys(), {GeogAngularUnitsGeoKey, 0, 1, 9105}))};
    int n = 0;
    for (const GeoTags &tags : cases) {
        SCOPED_TRACE(n);
        const std::string in = dir_.file("units" + std::to_string(++n) + ".tif"),
                          out = dir_.file("units_fixed" + std::to_string(n) + ".tif");
        ASSERT_TRUE(WriteTiff(in, tags));
        ASSERT_EQ(Apply({"-c", kBundledTables, "--fix", in, out}).status, 0);
        const Result before = Info({"-c", kBundledTables, "--proj4", in});
        // Without this, two empty outputs would count as equal in the next line and the test would
        // prove nothing.
        EXPECT_FALSE(before.out.empty());
        EXPECT_EQ(Info({"-c", kBundledTables, "--proj4", out}).out, before.out);
        // The code cannot stay, since it implies the units that the key contradicts.
        EXPECT_NE(Info({"-n", out}).out.find("User-Defined"), std::string::npos);
    }
}

// --fix names what it cannot repair with the reason and writes nothing;
// a citation whose WKT PROJ cannot read is one such.
TEST_F(ToolsCheck, FixReportsWhatItCannotRepair)
{
    const std::string in = dir_.file("reserved.tif"), out = dir_.file("out.tif");
    ASSERT_TRUE(WriteTiff(in, Tags(UtmKeys(1, 1, 500))));
    const Result r = Check({in});
    EXPECT_NE(r.out.find("(not repairable: the keys do not say which code is meant)"),
              std::string::npos)
        << r.out;
    const Result fix = Apply({"-c", kBundledTables, "--fix", in, out});
    EXPECT_EQ(fix.status, 1);
    EXPECT_NE(fix.err.find("not repairable (the keys do not say which code is meant): error "
                           "ProjectedCRSGeoKey.reserved"),
              std::string::npos)
        << fix.err;
    EXPECT_TRUE(ReadFile(out).empty());

    // The truncated WKT again. The check still offers --fix for it, and only orvoapply, on trying
    // to read the text, finds that it cannot be used.
    GeoTags t = Tags(Without(UtmKeys(KvUserDefined), ProjectedCSTypeGeoKey));
    t.ascii_params = "ESRI PE String = PROJCS[\"WGS_1984_UTM_Zone_33N\"]|";
    t.key_directory[4 + 4 * 2 + 2] = static_cast<unsigned short>(t.ascii_params->size());
    ASSERT_TRUE(WriteTiff(in, t));
    EXPECT_NE(Check({in}).out.find("[repair: orvoapply --fix, or --crs @FILE with the text of "
                                   "GTCitationGeoKey (1026)]"),
              std::string::npos);
    const Result unread = Apply({"-c", kBundledTables, "--fix", in, out});
    EXPECT_EQ(unread.status, 1);
    EXPECT_NE(unread.err.find("PROJ reads no coordinate system from GTCitationGeoKey"),
              std::string::npos)
        << unread.err;
    // The output path is the same as for the reserved code above, so this also confirms that
    // neither run left a file.
    EXPECT_TRUE(ReadFile(out).empty());
}

TEST_F(ToolsCheck, LevelsExitStatusesAndDirectories)
{
    const std::string good = dir_.file("good.tif"), bad = dir_.file("bad.tif"),
                      plain = dir_.file("plain.tif");
    ASSERT_TRUE(WriteTiff(good, Tags(UtmKeys())));
    ASSERT_TRUE(WriteTiff(bad, Tags(UtmKeys(1, 7))));
    ASSERT_TRUE(WriteTiff(plain));
    // One good and one bad file: the bad one decides the status, but the good one still gets its
    // line, and gets it first.
    Result r = Check({good, bad});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.find(good + ": ok\n"), 0u) << r.out;
    EXPECT_NE(r.out.find(bad + ": error GTRasterTypeGeoKey.value: "), std::string::npos);
    r = Check({plain});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(plain + ": error GeoKeyDirectoryTag: no GeoTIFF tags"), std::string::npos)
        << r.out;
    r = Check({dir_.file("missing.tif")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find(": error TIFF: "), std::string::npos);
    // --check does not combine with another output form, so this is a usage error. An EPSG code in
    // place of a file, below, counts as a failed check instead.
    EXPECT_EQ(Check({"--proj4", good}).status, 2);
    EXPECT_EQ(Check({"EPSG:4326"}).status, 1);

    // --all: each directory with GeoTIFF tags, named.
    const std::string pages = dir_.file("pages.tif");
    {
        TiffPtr tif = OpenTiff(pages, "w");
        ASSERT_TRUE(tif);
        for (int page = 0; page < 3; ++page) {
            unsigned char pixel = 0;
            TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, 1);
            TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, 1);
            TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
            // Page 0 is sound, page 1 has no GeoTIFF tags and page 2 has raster type 7, so each
            // way of choosing directories below must give a different answer.
            if (page != 1) {
                const GeoTags t = Tags(UtmKeys(1, page == 0 ? 1 : 7));
                SetShortsTag(tif.get(), GeoKeyDirectoryTag, t.key_directory);
                SetAsciiTag(tif.get(), GeoAsciiParamsTag, *t.ascii_params);
                SetDoublesTag(tif.get(), ModelTiepointTag, t.tie_points);
                SetDoublesTag(tif.get(), ModelPixelScaleTag, t.pixel_scale);
            }
            TIFFWriteScanline(tif.get(), &pixel, 0, 0);
            // Closes the page and starts an empty directory, so every page has to set its image
            // tags again.
            TIFFWriteDirectory(tif.get());
        }
    }
    // Without an option only the first directory counts, and the error on the third one stays
    // unreported.
    r = Check({pages});
    EXPECT_EQ(r.out, pages + ": ok\n");
    r = Check({"--all", pages});
    EXPECT_EQ(r.status, 1);
    // Position 0 means that nothing is printed before it: neither the sound directory nor the one
    // without tags gets a line. Directories are numbered from 0.
    EXPECT_EQ(r.out.find(pages + ": directory 2: error GTRasterTypeGeoKey.value: "), 0u) << r.out;
    // Asked for by number, the page without tags is reported, although --all passes over it.
    r = Check({"--dir", "1", pages});
    EXPECT_NE(r.out.find("no GeoTIFF tags"), std::string::npos) << r.out;

    // A citation's control characters stay inside the finding's line.
    GeoTags t = Tags(UtmKeys(1, 1, 2154));
    // The newline replaces one space, so the text keeps its 22 characters and the entry's count
    // stays right. With code 2154 the citation is stale, which makes the tool quote it in a
    // finding.
    t.ascii_params = "WGS 84\n/ UTM zone 33N|";
    const std::string newline = dir_.file("newline.tif");
    ASSERT_TRUE(WriteTiff(newline, t));
    r = Check({"--json", newline});
    EXPECT_EQ(r.out.find("{\"schema\":\"orvoinfo/1\",\"file\":"), 0u) << r.out;
    // The stale citation is only a warning, so the result is still ok.
    EXPECT_NE(r.out.find("\"result\":\"ok\""), std::string::npos) << r.out;
}

} // namespace
