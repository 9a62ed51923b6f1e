// Writes the seed corpora of the fuzz targets from small fixtures:
//   fuzz_make_seeds OUTDIR      (OUTDIR/<target>/seed_<n> files)
// The committed corpora under fuzz/corpus were made with it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "orvo.h"

namespace {

// Builds each fuzz target's starting inputs and writes them as numbered files below one output
// directory. TIFF and listing seeds are partly made by calling the library itself, while the other
// binary inputs are packed by hand with Bytes, low byte first as ByteReader takes them. Each seed
// function ends in Save, which builds its paths from g_out, so main must set g_out before it calls
// any of them. The seed functions share no other state and write to different targets, so their
// order among themselves is free.
std::string g_out;

// Writes one seed and ends the program with status 1 if that fails, so a corpus is not left
// incomplete without notice. A fuzz_tiff_file seed is saved a second time under the same number
// for fuzz_geotiff_check; the nested call has another target name, so the recursion stops after
// one step.
void Save(const std::string &target, int n, const std::string &bytes)
{
    const std::string dir = g_out + "/" + target;
    // The mkdir results are ignored because the directories usually exist on a second run; a
    // directory that really cannot be made shows up as a failed write below. Parents of g_out are
    // not created.
    mkdir(g_out.c_str(), 0755);
    mkdir(dir.c_str(), 0755);
    if (!orvo_fuzz::WriteFile(dir + "/seed_" + std::to_string(n), bytes)) {
        std::fprintf(stderr, "cannot write %s\n", dir.c_str());
        std::exit(1);
    }
    // The check reads whole TIFF files too.
    if (target == "fuzz_tiff_file")
        Save("fuzz_geotiff_check", n, bytes);
}

// ---- TIFF files --------------------------------------------------------

struct KeyDef {
    int key;
    // Decides which of the next two fields MakeTiff reads: text for TYPE_ASCII, otherwise values.
    // A TYPE_SHORT key must have at least one value, since values[0] is read without a check.
    int type;
    std::vector<double> values; // SHORT: one value; DOUBLE: the values
    std::string text;           // ASCII
};

// Returns the bytes of a real 4 by 4 grey TIFF with the given keys and model tags. It writes a
// temporary file through libtiff and reads it back; an empty vector leaves its tag out, and no
// keys means no key directory.
std::string MakeTiff(const std::vector<KeyDef> &keys, const std::vector<double> &tie,
                     const std::vector<double> &scale, const std::vector<double> &matrix)
{
    char path[] = "/tmp/orvo-seed-XXXXXX";
    // mkstemp creates the file and replaces the X characters in path, so path must be a writable
    // array. The descriptor only reserves the name; libtiff opens the file again by name.
    const int fd = mkstemp(path);
    if (fd < 0)
        std::exit(1);
    // XTIFFOpen registers the GeoTIFF tags with libtiff first; without that the TIFFSetField calls
    // for the Model tags below would be refused.
    TIFF *tif = XTIFFOpen(path, "w");
    if (tif == nullptr)
        std::exit(1);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 4);
    // The array tags take a count of doubles and then a pointer, so one tie point is passed as 6,
    // not 1.
    if (!tie.empty())
        TIFFSetField(tif, ModelTiepointTag, static_cast<int>(tie.size()), tie.data());
    if (!scale.empty())
        TIFFSetField(tif, ModelPixelScaleTag, static_cast<int>(scale.size()), scale.data());
    if (!matrix.empty())
        TIFFSetField(tif, ModelTransformationTag, static_cast<int>(matrix.size()), matrix.data());
    if (!keys.empty()) {
        // Load is 0 because a new file has no tags to read; the handle starts empty and marked as
        // modified.
        ORVO *gt = ORVONewX(tif, 0);
        for (const KeyDef &k : keys) {
            // The value travels through a variable argument list, so its C type must match the key
            // type: int for a short, double for a single double, and a pointer for several
            // doubles. That is why the cast and the separate branches are needed.
            if (k.type == TYPE_SHORT)
                ORVOKeySet(gt, k.key, TYPE_SHORT, 1, static_cast<int>(k.values[0]));
            else if (k.type == TYPE_ASCII)
                ORVOKeySet(gt, k.key, TYPE_ASCII, 0, k.text.c_str());
            else if (k.values.size() == 1)
                ORVOKeySet(gt, k.key, TYPE_DOUBLE, 1, k.values[0]);
            else
                ORVOKeySet(gt, k.key, TYPE_DOUBLE, static_cast<int>(k.values.size()),
                           const_cast<double *>(k.values.data()));
        }
        // Puts the keys into the GeoTIFF tags of the open file. It has to run before XTIFFClose,
        // which writes the directory to disk, and ORVOFree does not close the file.
        ORVOWriteKeys(gt);
        ORVOFree(gt);
    }
    // One row is 4 pixels of one 8-bit sample, so 4 bytes. It is written four times, which fills
    // the single strip of 4 rows.
    unsigned char row[4] = {0, 64, 128, 255};
    for (int r = 0; r < 4; ++r)
        TIFFWriteScanline(tif, row, r, 0);
    // Closing flushes the directory, so the file is complete only after this line and must not be
    // read back earlier.
    XTIFFClose(tif);
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::remove(path);
    close(fd);
    return all.str();
}

void TiffSeeds()
{
    const std::vector<double> tie = {0, 0, 0, 450000, 4000000, 0};
    const std::vector<double> scale = {30, 30, 0};
    int n = 0;
    // A UTM zone by its EPSG code.
    Save("fuzz_tiff_file", n++,
         MakeTiff({{GTModelTypeGeoKey, TYPE_SHORT, {1}, ""},
                   {GTRasterTypeGeoKey, TYPE_SHORT, {1}, ""},
                   {GTCitationGeoKey, TYPE_ASCII, {}, "UTM 33N"},
                   {ProjectedCSTypeGeoKey, TYPE_SHORT, {32633}, ""}},
                  tie, scale, {}));
    // Geographic, placed by a matrix.
    Save("fuzz_tiff_file", n++,
         MakeTiff({{GTModelTypeGeoKey, TYPE_SHORT, {2}, ""},
                   {GeographicTypeGeoKey, TYPE_SHORT, {4326}, ""},
                   {GeogAngularUnitsGeoKey, TYPE_SHORT, {9102}, ""}},
                  {}, {}, {0.25, 0, 0, -10, 0, -0.25, 0, 50, 0, 0, 0, 0, 0, 0, 0, 1}));
    // User-defined transverse Mercator with its parameters.
    Save("fuzz_tiff_file", n++,
         MakeTiff({{GTModelTypeGeoKey, TYPE_SHORT, {1}, ""},
                   {ProjectedCSTypeGeoKey, TYPE_SHORT, {32767}, ""},
                   {ProjectionGeoKey, TYPE_SHORT, {32767}, ""},
                   {ProjCoordTransGeoKey, TYPE_SHORT, {CT_TransverseMercator}, ""},
                   {GeographicTypeGeoKey, TYPE_SHORT, {4267}, ""},
                   {ProjLinearUnitsGeoKey, TYPE_SHORT, {9003}, ""},
                   {ProjNatOriginLatGeoKey, TYPE_DOUBLE, {30.5}, ""},
                   {ProjNatOriginLongGeoKey, TYPE_DOUBLE, {-85.8333333}, ""},
                   {ProjScaleAtNatOriginGeoKey, TYPE_DOUBLE, {0.99996}, ""},
                   {ProjFalseEastingGeoKey, TYPE_DOUBLE, {500000}, ""},
                   {ProjFalseNorthingGeoKey, TYPE_DOUBLE, {0}, ""},
                   {PCSCitationGeoKey, TYPE_ASCII, {}, "Alabama \"East\"\\ | test"}},
                  tie, scale, {}));
    // State Plane by its projection code, with a user-defined datum.
    Save("fuzz_tiff_file", n++,
         MakeTiff({{GTModelTypeGeoKey, TYPE_SHORT, {1}, ""},
                   {ProjectedCSTypeGeoKey, TYPE_SHORT, {26711}, ""},
                   {ProjectionGeoKey, TYPE_SHORT, {16033}, ""},
                   {GeogGeodeticDatumGeoKey, TYPE_SHORT, {32767}, ""},
                   {GeogEllipsoidGeoKey, TYPE_SHORT, {7008}, ""},
                   {GeogSemiMajorAxisGeoKey, TYPE_DOUBLE, {6378206.4}, ""},
                   {GeogPrimeMeridianGeoKey, TYPE_SHORT, {8903}, ""},
                   {GeogPrimeMeridianLongGeoKey, TYPE_DOUBLE, {2.337229}, ""}},
                  tie, scale, {}));
    // No GeoTIFF tags at all.
    Save("fuzz_tiff_file", n++, MakeTiff({}, {}, {}, {}));
}

// ---- raw key directories -------------------------------------------------

struct Bytes {
    std::string s;
    // Keeps only the low 8 bits of v, so a length above 255 would wrap. Returning the object lets
    // calls be chained.
    Bytes &u8(int v)
    {
        s.push_back(static_cast<char>(v));
        return *this;
    }
    // Low byte first, as ByteReader::u16 reads it: 32633 is 0x7F79 and goes out as 0x79, 0x7F.
    Bytes &u16(int v) { return u8(v & 0xff).u8((v >> 8) & 0xff); }
    // Copies the double in the host's byte order, which on a little-endian machine is the order
    // ByteReader::f64 expects.
    Bytes &f64(double v)
    {
        unsigned char b[8];
        std::memcpy(b, &v, 8);
        s.append(reinterpret_cast<char *>(b), 8);
        return *this;
    }
    // Adds neither a length nor a terminator; a caller that needs one writes it itself.
    Bytes &text(const std::string &t)
    {
        s += t;
        return *this;
    }
};

std::string Directory(int which, const std::vector<int> &shorts, const std::vector<double> &doubles,
                      const std::string &text, const std::string &ops)
{
    // The three counts come first, in a 7-byte header with the leading byte, so a reader can tell
    // where each part ends. The operations go last without a length and take whatever remains.
    Bytes b;
    b.u8(which).u16(static_cast<int>(shorts.size())).u16(static_cast<int>(doubles.size()));
    b.u16(static_cast<int>(text.size()));
    for (int v : shorts)
        b.u16(v);
    for (double d : doubles)
        b.f64(d);
    b.text(text).text(ops);
    return b.s;
}

// The shorts form a GeoKey directory: four header values, the last being the number of keys, then
// four values per key (id, location, count, value or offset). In the first seed the header and 6
// keys take 4 + 6 * 4 = 28 values, so the array 7, 8, 9 starts at offset 28, and the 8 characters
// "UTM 10N|" start at text offset 0.
void KeyDirectorySeeds()
{
    int n = 0;
    const std::string t = "key_directory";
    const std::string fuzz = "fuzz_" + t;
    // Short inline, short array, doubles and texts.
    Save(fuzz, n++,
         Directory(7, {1,    1, 0, 6,    1024, 0,     1, 1, 1025, 0,     1, 1,  1026, 34737, 8, 0,
                       2048, 0, 1, 4326, 3080, 34736, 2, 0, 4000, 34735, 3, 28, 7,    8,     9},
                   {1.5, -2.25}, "UTM 10N|abc|", ""));
    // Operations: set short, double array, text, delete, read, other type.
    Bytes ops;
    // Each operation is a two-byte key id, a byte that picks the operation, and its operands.
    // Their order matters: key 1024 is already in the directory when it is deleted, and 3081 has
    // been given three doubles before it is read.
    ops.u16(3072).u8(1).u8(1).u16(32633);
    ops.u16(3081).u8(2).u8(3).f64(1).f64(2).f64(3);
    ops.u16(1026).u8(3).u8(5).text("hello").u8(0);
    ops.u16(1024).u8(0);
    ops.u16(3081).u8(5).u16(1).u16(0);
    ops.u16(2050).u8(4).u8(TYPE_LONG).u8(1);
    Save(fuzz, n++, Directory(7, {1, 1, 0, 1, 1024, 0, 1, 1}, {}, "", ops.s));
    // A text key not ending in "|", one running past the text, a key at
    // exactly the end.
    Save(fuzz, n++,
         Directory(7, {1, 1, 2, 3, 1026, 34737, 3, 0, 2049, 34737, 20, 4, 3073, 34737, 1, 9}, {},
                   "abc|defg|", ""));
    // NumberOfKeys far beyond the entries; entries beyond the doubles.
    Save(fuzz, n++, Directory(3, {1, 1, 0, 400, 2057, 34736, 3, 900}, {6378137.0}, "", ""));
    // Empty handle built only by operations.
    Bytes ops2;
    // Sets keys 1024 to 1031 to the values 0 to 7, each operation taking 6 bytes.
    for (int k = 0; k < 8; ++k)
        ops2.u16(1024 + k).u8(1).u8(1).u16(k);
    ops2.u16(3082).u8(2).u8(1).f64(500000);
    Save(fuzz, n++, Directory(0, {}, {}, "", ops2.s));
}

// ---- key listings --------------------------------------------------------

void ListingSeeds()
{
    const std::string fuzz = "fuzz_listing_import";
    // Mixes regular lines with awkward ones. The "abc" among the doubles is reported by ORVOImport
    // and stored as 0 while reading goes on, so the lines after it still count; Unknown-5000 is
    // read back as key 5000, with five values spread over two lines.
    const std::string listing =
        "Geotiff_Information:\n"
        "   Version: 1\n"
        "   Key_Revision: 1.0\n"
        "   Tagged_Information:\n"
        "      ModelTiepointTag (2,3):\n"
        "         0                        0                        0                        \n"
        "         450000                   4000000                  0                        \n"
        "      ModelPixelScaleTag (1,3):\n"
        "         30                       30                       0                        \n"
        "      ModelTransformationTag (4,4):\n"
        "         1 0 0 10\n         0 -1 0 20\n         0 0 0 0\n         0 0 0 1\n"
        "      End_Of_Tags.\n"
        "   Keyed_Information:\n"
        "      GTModelTypeGeoKey (Short,1): ModelTypeProjected\n"
        "      GTRasterTypeGeoKey (Short,1): RasterPixelIsArea\n"
        "      GTCitationGeoKey (Ascii,14): \"UTM \\\\ \\n \"x\"\"\n"
        "      ProjectedCSTypeGeoKey (Short,1): PCS_WGS84_UTM_zone_33N\n"
        "      ProjectionGeoKey (Short,1): Unknown-16033\n"
        "      ProjNatOriginLatGeoKey (Double,3): 1.5000000000000000e+00 -2 abc\n"
        "      Unknown-5000 (Short,5): 1          2          3\n"
        "                              4          5\n"
        "      GeogSemiMajorAxisGeoKey (Double,1): 6.3781370000000000e+06\n"
        "      End_Of_Keys.\n"
        "   End_Of_Geotiff.\n";
    // The leading byte is built with std::string(1, '\0') because a literal "\0" would convert to
    // an empty string and the byte would be lost. The next seed differs in this byte alone.
    Save(fuzz, 0, std::string(1, '\0') + listing);
    Save(fuzz, 1, std::string(1, '\1') + listing);
    // A listing made by the writer itself.
    ORVO *gt = ORVONewX(nullptr, 0);
    ORVOKeySet(gt, GTModelTypeGeoKey, TYPE_SHORT, 1, 2);
    ORVOKeySet(gt, GeographicTypeGeoKey, TYPE_SHORT, 1, 4326);
    // Quotes and percent signs in the text exercise the writer's quoting and would expose a text
    // used as a printf format.
    ORVOKeySet(gt, GeogCitationGeoKey, TYPE_ASCII, 0, "WGS 84 \"%s\" 100%");
    double three[3] = {1e-300, 1e300, -0.0};
    ORVOKeySet(gt, GeogInvFlatteningGeoKey, TYPE_DOUBLE, 3, three);
    orvo_fuzz::TagStore tags;
    // ORVOPrint also asks for the model tags, and this handle has no file. Install points it at an
    // empty store, which answers that each tag is absent; the store must outlive the print.
    tags.Install(gt);
    std::string printed;
    ORVOPrint(gt, orvo_fuzz::AppendText, &printed);
    ORVOFree(gt);
    Save(fuzz, 2, std::string(1, '\0') + printed);
}

// ---- CSV tables ----------------------------------------------------------

std::string CsvInput(int criterion, int column, const std::string &value, const std::string &field,
                     const std::string &target, const std::string &table)
{
    Bytes b;
    // A column of -1 is stored as 255.
    b.u8(criterion).u8(column & 0xff);
    // Each of the three strings has a one-byte length before it, so it must stay below 256 bytes;
    // the table follows without a length and runs to the end.
    b.u8(static_cast<int>(value.size())).text(value);
    b.u8(static_cast<int>(field.size())).text(field);
    b.u8(static_cast<int>(target.size())).text(target);
    b.text(table);
    return b.s;
}

void CsvSeeds()
{
    const std::string fuzz = "fuzz_csv_table";
    // Codes ascend, with traps in between: doubled quotes, a CRLF line end, a blank line, a quoted
    // field that spans two lines, and code 4326 on two records.
    const std::string ascending = "COORD_REF_SYS_CODE,COORD_REF_SYS_NAME,UOM_CODE,\"REMARKS\"\n"
                                  "4267,NAD27,9122,\"a, \"\"quoted\"\" remark\"\n"
                                  "4269,NAD83,9122,\r\n"
                                  "\n"
                                  "4326,WGS 84,9122,\"spans\nlines\"\n"
                                  "4326,WGS 84 again,9122,\n";
    Save(fuzz, 0,
         CsvInput(CSVMatchInteger, 0, "4326", "coord_ref_sys_code", "UOM_CODE", ascending));
    Save(fuzz, 1,
         CsvInput(CSVMatchCaseless, 1, "nad83", "COORD_REF_SYS_NAME", "REMARKS", ascending));
    // Code 3 stands before 2, so a search that relies on ascending codes would miss 2. Some rows
    // have one field more than the header, and the last name reads as fo"ur once its doubled quote
    // is undone, which is the value seed 3 looks for.
    const std::string unordered = "CODE,NAME\n1,one\n3,three\n2,two,\n\"4\",\"fo\"\"ur\",\n";
    Save(fuzz, 2, CsvInput(CSVMatchInteger, 0, "2", "NAME", "CODE", unordered));
    Save(fuzz, 3, CsvInput(CSVMatchExact, 1, "fo\"ur", "name", "code", unordered));
    // The quote is never closed, so the field has no end before the input does.
    Save(fuzz, 4, CsvInput(CSVMatchExact, -1, "x", "", "", "a,b\n\"unclosed,\n"));
}

// ---- angles --------------------------------------------------------------

void AngleSeeds()
{
    const std::string fuzz = "fuzz_angles";
    // Unit 9110 is packed sexagesimal: 10.3015 means 10 degrees 30 minutes 15 seconds, or about
    // 10.504167 degrees. Other rows bring in a huge angle, a negative precision and a minus sign
    // on an angle of zero whole degrees.
    struct Seed {
        int unit;
        int precision;
        double angle;
        int axis;
        const char *text;
    } seeds[] = {
        {9110, 2, 10.3015, 0, "10.3015"},
        {9110, 2, -9.0754, 1, "-9.0754"},
        {9110, 0, 10.30155, 2, "10.301555555"},
        {9101, 5, 2.5, 0, "2.5"},
        {9105, 2, -0.5, 1, "200"},
        {9122, 2, 1e300, 3, "Long"},
        {9103, -3, -12.25, 0, "5400"},
        {9110, 2, 0.0, 1, "-0.30"},
    };
    int n = 0;
    for (const Seed &s : seeds) {
        Bytes b;
        // A 32-bit int goes out as two 16-bit halves, low half first, matching ByteReader::u32. A
        // precision of -3 becomes 0xFFFD and then 0xFFFF, which reads back as -3.
        b.u16(s.unit & 0xffff).u16((s.unit >> 16) & 0xffff);
        b.u16(s.precision & 0xffff).u16((s.precision >> 16) & 0xffff);
        b.f64(s.angle).u8(s.axis).text(s.text);
        Save(fuzz, n++, b.s);
    }
}

// ---- PROJ.4 strings of the bridge's own inverse ------------------------

void InverseProjectionSeeds()
{
    const std::string fuzz = "fuzz_inverse_projection";
    // A planar point and the projection to invert it with. Some points are the false origin
    // itself, so the answer is known: 700000, 6600000 in the first lcc string is its x_0 and y_0
    // and must give latitude 46.5, longitude 3.
    struct Seed {
        double x, y;
        const char *text;
    } seeds[] = {
        {500000, 5000000,
         "+proj=tmerc +lat_0=0 +lon_0=15 +k=0.9996 +x_0=500000 +y_0=0 +ellps=WGS84 +units=m"},
        {-20000, -3000000,
         "+proj=tmerc +lat_0=-22 +lon_0=11 +k=1 +x_0=0 +y_0=0 +axis=wsu +a=6377483.865280419 "
         "+b=6356165.383245807 +to_meter=1.0000135965"},
        {700000, 6600000,
         "+proj=lcc +lat_0=46.5 +lon_0=3 +lat_1=49 +lat_2=44 +x_0=700000 +y_0=6600000 "
         "+ellps=GRS80 +units=m"},
        {1000, 2000,
         "+proj=lcc +lat_1=61.5 +lat_0=61.5 +lon_0=-48 +k_0=1 +x_0=0 +y_0=0 +axis=nwu "
         "+a=6378388 +b=6356911.9461279465 +units=us-ft"},
        {400000, 1e7, "+proj=utm +zone=33 +south +ellps=intl +no_defs"},
        {1e6, 4e6, "+proj=merc +lat_ts=-41 +lon_0=100 +x_0=0 +y_0=0 +ellps=WGS84 +units=m"},
        {-1e6, 2e6,
         "+proj=stere +lat_0=-90 +lat_ts=-71 +lon_0=0 +x_0=0 +y_0=0 +ellps=WGS84 +units=m"},
        {155000, 463000,
         "+proj=sterea +lat_0=52.15616055555555 +lon_0=5.3876388888888895 +k=0.9999079 "
         "+x_0=155000 +y_0=463000 +a=6377397.155 +b=6356078.962818189 +units=m"},
        {-1e6, 3e6,
         "+proj=aea +lat_0=23 +lon_0=-96 +lat_1=29.5 +lat_2=45.5 +x_0=0 +y_0=0 +ellps=GRS80 "
         "+units=m"},
        {4321000, 3210000,
         "+proj=laea +lat_0=52 +lon_0=10 +x_0=4321000 +y_0=3210000 +ellps=GRS80 +units=m"},
        {500000, 400000,
         "+proj=omerc +no_uoff +lat_0=4 +lonc=115 +alpha=53.315809949999995 "
         "+gamma=53.13010236111111 +k=0.99984 +x_0=0 +y_0=0 +ellps=GRS80 +units=m"},
    };
    int n = 0;
    // The two coordinates take the first 16 bytes and the string the rest. The temporary Bytes
    // lives until Save returns, so passing its s is valid.
    for (const Seed &s : seeds)
        Save(fuzz, n++, Bytes().f64(s.x).f64(s.y).text(s.text).s);
}

// ---- definitions --------------------------------------------------------

void DefinitionSeeds()
{
    const std::string fuzz = "fuzz_set_from_defn";
    // A UTM file with its citations, written over by codes and by a
    // definition whose codes were cleared.
    auto old_keys = [](Bytes &b) {
        // Number of keys that follow; it must change with the list below.
        b.u8(4);
        b.u16(GTRasterTypeGeoKey).u16(RasterPixelIsPoint);
        // The length 21 is that of the text and must be kept in step with it. The text names
        // system 32633, set on the next line, so ORVOSetFromDefn treats it as a citation of the
        // replaced system.
        b.u16(GTCitationGeoKey).u16(21).text("WGS 84 / UTM zone 33N");
        b.u16(ProjectedCSTypeGeoKey).u16(32633);
        // A vertical key is outside the ranges ORVOSetFromDefn removes, so it should survive the
        // change.
        b.u16(VerticalCSTypeGeoKey).u16(5703);
    };
    Bytes coded;
    coded.u8(1).u16(2154);
    old_keys(coded);
    Save(fuzz, 0, coded.s);
    Bytes geographic;
    geographic.u8(2).u16(4258);
    old_keys(geographic);
    Save(fuzz, 1, geographic.s);
    // PCSCode, GCSCode, DatumCode, PMCode, EllipsoidCode, ProjectionCode,
    // ProjMethodCode cleared, then MapSys and Zone worked out again.
    Bytes cleared;
    cleared.u8(1).u16(32633);
    old_keys(cleared);
    // Each edit is a field number followed by its new value, here 32767 for a missing code.
    for (int field : {1, 2, 5, 6, 7, 8, 9})
        cleared.u8(field).u16(KvUserDefined);
    // Stands after the loop because MapSys and Zone follow from ProjectionCode, which the loop has
    // just cleared.
    cleared.u8(37);
    Save(fuzz, 2, cleared.s);
    // A user-defined unit of another size (refused).
    Bytes unit = cleared;
    // Keys cannot carry a unit size without a code: such a unit counts as the metre, so 0.3048
    // would not come back from ORVOGetDefn.
    unit.u8(3).u16(KvUserDefined).u8(11).f64(0.3048);
    Save(fuzz, 3, unit.s);
}

// ---- JSON text to pickle data ---------------------------------------------

void PickleOfJsonSeeds()
{
    const std::string fuzz = "fuzz_pickle_of_json";
    // A row as orvoinfo --json prints it, and texts of every other form.
    Save(fuzz, 0,
         "{\"schema\":\"orvoinfo/1\",\"file\":\"a.tif\",\"directories\":[{\"index\":0,"
         "\"keys\":[{\"id\":1024,\"name\":\"GTModelTypeGeoKey\",\"values\":[1]}],"
         "\"corners\":{\"x\":400000.0,\"lon\":-178.27203296031024},\"vertical\":null}]}\n"
         "{\"schema\":\"orvoinfo/1\",\"file\":\"b.tif\",\"error\":\"b.tif: not a TIFF file\"}\n");
    // Has every short escape, a surrogate pair, lone surrogates of both kinds, then raw bytes: a
    // valid two-byte UTF-8 character and a surrogate encoded as three bytes, which UTF-8 does not
    // allow.
    Save(fuzz, 1,
         "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\\ud800x\\udc00 "
         "\xc3\xa9\xed\xa0\x80\"\n");
    // Numbers sit at the edges of integer widths: 255 and 256, one below the 32-bit minimum, and 2
    // to the power 64. 5e-324 is the smallest positive double, while 1e400 is beyond the largest.
    Save(fuzz, 2,
         "[0,255,256,65536,-1,-2147483649,18446744073709551616,-0.0,1e308,5e-324,"
         "1e400,-1e-400,true,false,null,[],{},[[{}]]]\n");
    // Repeats the name "a" in one object, then adds a CRLF, an empty line and 01, which JSON's
    // grammar does not accept as a number.
    Save(fuzz, 3, " { \"a\" : 1 , \"a\" : [ 2 ] }\r\n\n01\n");
}

} // namespace

int main(int argc, char **argv)
{
    // Exactly one argument is accepted; anything else returns 2, which tells a usage error apart
    // from the status 1 of a failed write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    g_out = argv[1];
    orvo_fuzz::SilenceLibtiff();
    TiffSeeds();
    KeyDirectorySeeds();
    ListingSeeds();
    CsvSeeds();
    AngleSeeds();
    InverseProjectionSeeds();
    DefinitionSeeds();
    PickleOfJsonSeeds();
    return 0;
}
