// Keys written from a definition: ORVOGetDefn reads the definition back,
// the exact PROJ.4 string is the same, and a definition that keys cannot
// carry is refused with the handle left as it was.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/csv_tables_fixture.h"
#include "support/listing_text.h"
#include "support/table_codes.h"

namespace {

using orvo_test::BundledTablesDir;
using orvo_test::CsvTables;
using orvo_test::HandlePtr;
using orvo_test::NewKeyHandle;

// The last error of a refusal, caught instead of printed.
std::string g_error;
void KeepError(int, int, const char *message) { g_error = message; }

class Errors {
public:
    Errors()
    {
        g_error.clear();
        orvoCPLSetErrorHandler(KeepError);
    }
    ~Errors() { orvoCPLSetErrorHandler(nullptr); }
};

ORVODefn Normalize(ORVO *gt)
{
    ORVODefn d;
    ORVOGetDefn(gt, &d);
    return d;
}

std::string Exact(ORVO *gt)
{
    char *text = ORVOGetExactProj4Defn(gt);
    std::string result = text != nullptr ? text : "";
    std::free(text);
    return result;
}

// The first field where the two differ, "" when none.
std::string Difference(const ORVODefn &a, const ORVODefn &b)
{
    std::ostringstream out;
    auto code = [&](const char *name, long x, long y) {
        if (x != y && out.tellp() == 0)
            out << name << ": " << x << " / " << y;
    };
    auto value = [&](const std::string &name, double x, double y) {
        if (x != y && out.tellp() == 0)
            out << name << ": " << x << " / " << y;
    };
    code("ModelType", a.ModelType, b.ModelType);
    code("PCSCode", a.PCSCode, b.PCSCode);
    code("GCSCode", a.GCSCode, b.GCSCode);
    code("LinearUnitCode", a.LinearUnitCode, b.LinearUnitCode);
    value("LinearUnitToMeters", a.LinearUnitToMeters, b.LinearUnitToMeters);
    code("AngularUnitCode", a.AngularUnitCode, b.AngularUnitCode);
    value("AngularUnitToDegrees", a.AngularUnitToDegrees, b.AngularUnitToDegrees);
    code("DatumCode", a.DatumCode, b.DatumCode);
    code("PMCode", a.PMCode, b.PMCode);
    value("PMLongitude", a.PMLongitude, b.PMLongitude);
    code("EllipsoidCode", a.EllipsoidCode, b.EllipsoidCode);
    value("SemiMajorAxis", a.SemiMajorAxis, b.SemiMajorAxis);
    value("SemiMinorAxis", a.SemiMinorAxis, b.SemiMinorAxis);
    code("ProjectionCode", a.ProjectionCode, b.ProjectionCode);
    code("ProjMethodCode", a.ProjMethodCode, b.ProjMethodCode);
    code("CTMethod", a.CTMethod, b.CTMethod);
    code("ParmCount", a.ParmCount, b.ParmCount);
    for (int i = 0; i < 10; ++i) {
        value("ParmValues[" + std::to_string(i) + "]", a.ParmValues[i], b.ParmValues[i]);
        code("ParmKeyIds", a.ParmKeyIds[i], b.ParmKeyIds[i]);
    }
    code("MapSys", a.MapSys, b.MapSys);
    code("Zone", a.Zone, b.Zone);
    return out.str();
}

// The definition of the same system with every code replaced by
// KvUserDefined (but the units' codes with `keep_units`), as ORVOGetDefn
// gives it for keys that state each part by its values: the parameter
// slots of the transformation under the key ids that its keys record (the
// slot defaults where the table gave none), angles and lengths in the
// system's units as parameter keys hold them.
ORVODefn UserDefined(ORVODefn d, bool keep_units)
{
    for (short *field : {&d.PCSCode, &d.GCSCode, &d.DatumCode, &d.PMCode, &d.EllipsoidCode,
                         &d.ProjectionCode, &d.ProjMethodCode})
        *field = KvUserDefined;
    if (!keep_units)
        d.LinearUnitCode = d.AngularUnitCode = KvUserDefined;
    d.MapSys = ORVOProjToMapSys(KvUserDefined, &d.Zone);

    HandlePtr method = NewKeyHandle();
    ORVOKeySet(method.get(), ProjCoordTransGeoKey, TYPE_SHORT, 1, d.CTMethod);
    const ORVODefn layout = Normalize(method.get());
    if (layout.ParmCount == 0)
        return d; // no parameter keys: refused
    for (int slot = 0; slot < 10; ++slot) {
        const bool used = layout.ParmKeyIds[slot] != 0;
        double value = !used                     ? 0.0
                       : d.ParmKeyIds[slot] != 0 ? d.ParmValues[slot]
                                                 : layout.ParmValues[slot];
        if (used && d.ParmKeyIds[slot] != 0 && slot <= 3)
            value /= d.AngularUnitToDegrees;
        if (used && slot >= 5)
            value /= d.LinearUnitToMeters;
        d.ParmValues[slot] = value;
        d.ParmKeyIds[slot] = layout.ParmKeyIds[slot];
    }
    return d;
}

// The refusal's field: the error text up to its first colon.
std::string Reason(const std::string &error)
{
    const std::string head = "ORVOSetFromDefn: ";
    std::string text = error.rfind(head, 0) == 0 ? error.substr(head.size()) : error;
    return text;
}

// The options of a PROJ.4 string by name.
std::map<std::string, std::string> Options(const std::string &text)
{
    std::map<std::string, std::string> options;
    std::istringstream in(text);
    for (std::string item; in >> item;) {
        const size_t equals = item.find('=');
        options[item.substr(0, equals)] =
            equals == std::string::npos ? "" : item.substr(equals + 1);
    }
    return options;
}

std::string Shortest(double value)
{
    char text[400];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
    return std::string(text, end);
}

// The EPSG method that the exact string takes a GeoTIFF transformation
// given by keys for (0: a form of the transformation's own).
int KeysMethod(int ct)
{
    static const std::map<int, int> methods = {{1, 9807},  {3, 9815},  {7, 9804},  {8, 9802},
                                               {9, 9801},  {10, 9820}, {11, 9822}, {12, 9832},
                                               {16, 9809}, {17, 1028}, {18, 9806}, {22, 9818},
                                               {26, 9811}, {27, 9808}, {28, 9835}};
    const auto found = methods.find(ct);
    return found == methods.end() ? 0 : found->second;
}

// How the exact string of a system written by values compares with the
// string of its code.  The ellipsoid's name gives way to its axes; what
// the definition holds only through codes may differ: the EPSG method
// where the GeoTIFF transformation stands for another one of its family
// (Hotine variant A, Guam, polar stereographic variants), and axis
// directions that only the projected system's table row gives.
std::string CompareStrings(const std::string &got, const std::string &coded, const ORVODefn &d,
                           int coded_method)
{
    std::map<std::string, std::string> a = Options(got), b = Options(coded);
    if (b.count("+ellps") && a.count("+a")) {
        b.erase("+ellps");
        b["+a"] = Shortest(d.SemiMajorAxis);
        b["+b"] = Shortest(d.SemiMinorAxis);
    }
    if (a == b)
        return "same";
    std::set<std::string> differing;
    for (const auto *m : {&a, &b})
        for (const auto &[name, value] : *m)
            if (a.count(name) != b.count(name) || a[name] != b[name])
                differing.insert(name);
    if (coded_method != KeysMethod(d.CTMethod))
        return "method variant of the EPSG projection (" + std::to_string(coded_method) + ")";
    if (differing == std::set<std::string>{"+axis"})
        return "axis directions of the projected system's table row";
    return "";
}

struct Tally {
    int tried = 0, passed = 0;
    std::map<std::string, std::vector<int>> refused; // reason -> codes
    std::map<std::string, std::vector<int>> strings; // exact string comparison -> codes
    std::vector<std::string> failures;               // accepted, yet not read back

    static void PrintCodes(const char *what, const std::string &reason,
                           const std::vector<int> &codes)
    {
        std::printf("  %s %4zu: %s (EPSG:%d", what, codes.size(), reason.c_str(), codes[0]);
        for (size_t i = 1; i < codes.size() && i < 6; ++i)
            std::printf(", %d", codes[i]);
        std::printf("%s)\n", codes.size() > 6 ? ", ..." : "");
    }
    void Print(const char *title) const
    {
        int refusals = 0;
        for (const auto &[reason, codes] : refused)
            refusals += static_cast<int>(codes.size());
        std::printf("%s: %d tried, %d passed, %d refused, %zu failed\n", title, tried, passed,
                    refusals, failures.size());
        for (const auto &[reason, codes] : refused)
            PrintCodes("refused", reason, codes);
        for (const auto &[result, codes] : strings)
            PrintCodes("exact string", result, codes);
        for (size_t i = 0; i < failures.size() && i < 20; ++i)
            std::printf("  failed: %s\n", failures[i].c_str());
    }
};

// The keys of an EPSG code, as orvoapply --epsg writes them.
HandlePtr CodeKeys(int code, bool projected)
{
    HandlePtr gt = NewKeyHandle();
    ORVOKeySet(gt.get(), GTModelTypeGeoKey, TYPE_SHORT, 1,
               projected ? ModelTypeProjected : ModelTypeGeographic);
    ORVOKeySet(gt.get(), projected ? ProjectedCSTypeGeoKey : GeographicTypeGeoKey, TYPE_SHORT, 1,
               code);
    return gt;
}

// Writes the definition into a handle that holds another key and checks
// what comes back: the definition itself, and the exact string of the
// code (the same for a coded definition, else as CompareStrings judges).
void RoundTrip(int code, const ORVODefn &defn, const ORVODefn &coded_defn,
               const std::string &coded_string, bool coded, Tally &tally)
{
    ++tally.tried;
    HandlePtr gt = NewKeyHandle();
    ORVOKeySet(gt.get(), GTRasterTypeGeoKey, TYPE_SHORT, 1, RasterPixelIsArea);
    const std::string before = orvo_test::PrintListing(gt.get());
    g_error.clear();
    if (!ORVOSetFromDefn(gt.get(), &defn)) {
        tally.refused[Reason(g_error)].push_back(code);
        if (orvo_test::PrintListing(gt.get()) != before)
            tally.failures.push_back(std::to_string(code) + ": refused, yet the keys changed");
        return;
    }
    const std::string difference = Difference(Normalize(gt.get()), defn);
    if (!difference.empty()) {
        tally.failures.push_back(std::to_string(code) + ": " + difference);
        return;
    }
    const std::string exact = Exact(gt.get());
    const std::string result =
        coded ? (exact == coded_string ? "same" : "")
              : CompareStrings(exact, coded_string, defn, coded_defn.ProjMethodCode);
    if (result.empty()) {
        tally.failures.push_back(std::to_string(code) + ": " + exact + " / " + coded_string);
        return;
    }
    tally.strings[result].push_back(code);
    ++tally.passed;
}

// The tables' projected and geographic codes that are short codes.
std::vector<int> Codes(const std::string &dir, const char *table)
{
    std::vector<int> codes;
    for (int code : orvo_test::TableCodes(dir + "/" + table))
        if (code > 0 && code < KvUserDefined)
            codes.push_back(code);
    return codes;
}

// Every projected and geographic code of the tables, written from its
// definition three ways: by its code, with every code cleared to
// user-defined (only the values state each part), and the same with the
// units' codes kept.  Refusals are counted by reason; the only reasons
// are what keys cannot carry.
TEST(SetFromDefn, RoundTripOverEveryCodeOfTheTables)
{
    const std::string dir = BundledTablesDir();
    if (dir.empty())
        GTEST_SKIP() << "no bundled EPSG tables";
    CsvTables tables(dir);
    Errors errors;
    Tally coded, user_defined, coded_units;
    for (const char *table : {"pcs.csv", "gcs.csv"}) {
        const bool projected = std::strcmp(table, "pcs.csv") == 0;
        for (int code : Codes(dir, table)) {
            HandlePtr source = CodeKeys(code, projected);
            const ORVODefn defn = Normalize(source.get());
            const std::string exact = Exact(source.get());
            RoundTrip(code, defn, defn, exact, true, coded);
            RoundTrip(code, UserDefined(defn, false), defn, exact, false, user_defined);
            RoundTrip(code, UserDefined(defn, true), defn, exact, false, coded_units);
        }
    }
    coded.Print("coded");
    user_defined.Print("every code cleared to user-defined");
    coded_units.Print("every code but the units' cleared to user-defined");
    EXPECT_GT(coded.tried, 6000);
    EXPECT_EQ(coded.passed, coded.tried);
    for (const Tally *tally : {&user_defined, &coded_units}) {
        EXPECT_TRUE(tally->failures.empty());
        for (const auto &[reason, codes] : tally->refused) {
            const bool known =
                reason.rfind("LinearUnitToMeters: a linear unit without", 0) == 0 ||
                reason.rfind("AngularUnitToDegrees: an angular unit without", 0) == 0 ||
                reason.find("needs a GeoTIFF coordinate transformation") != std::string::npos ||
                reason.find("reads no parameter keys") != std::string::npos;
            EXPECT_TRUE(known) << reason;
        }
    }
}

// The definition of an empty handle, the starting point of a record.
ORVODefn Empty()
{
    HandlePtr gt = NewKeyHandle();
    return Normalize(gt.get());
}

// A transverse Mercator on the Clarke 1880 (IGN) axes, with the Paris
// meridian, in grads and US survey feet: every part by its values, but
// the two units by their codes.
ORVODefn UserDefinedTM()
{
    ORVODefn d = Empty();
    d.ModelType = ModelTypeProjected;
    d.LinearUnitCode = 9003;
    ORVOGetUOMLengthInfo(9003, nullptr, &d.LinearUnitToMeters);
    d.AngularUnitCode = 9105;
    ORVOGetUOMAngleInfo(9105, nullptr, &d.AngularUnitToDegrees);
    d.PMLongitude = 2.33722917;
    d.SemiMajorAxis = 6378249.2;
    d.SemiMinorAxis = 6356515.0;
    d.CTMethod = CT_TransverseMercator;
    d.ParmCount = 7;
    const double values[7] = {52.0, 1.5, 0, 0, 0.99987742, 1968503.937, 0.0};
    const int keys[7] = {3081, 3080, 0, 0, 3092, 3082, 3083};
    for (int i = 0; i < 7; ++i) {
        d.ParmValues[i] = values[i];
        d.ParmKeyIds[i] = keys[i];
    }
    return d;
}

// A file's keys: a UTM system with its citations, a user-defined
// parameter key, the raster type and a vertical system.
HandlePtr UTMKeys()
{
    HandlePtr gt = CodeKeys(32633, true);
    ORVO *keys = gt.get();
    ORVOKeySet(keys, GTRasterTypeGeoKey, TYPE_SHORT, 1, RasterPixelIsPoint);
    ORVOKeySet(keys, GTCitationGeoKey, TYPE_ASCII, 0, "WGS 84 / UTM zone 33N");
    ORVOKeySet(keys, PCSCitationGeoKey, TYPE_ASCII, 0, "WGS 84 / UTM zone 33N");
    ORVOKeySet(keys, GeogCitationGeoKey, TYPE_ASCII, 0, "WGS 84");
    ORVOKeySet(keys, ProjFalseNorthingGeoKey, TYPE_DOUBLE, 1, 0.0);
    ORVOKeySet(keys, VerticalCSTypeGeoKey, TYPE_SHORT, 1, 5703);
    ORVOKeySet(keys, VerticalCitationGeoKey, TYPE_ASCII, 0, "NAVD88 height");
    return gt;
}

// The key lines of a listing.
std::string KeyLines(ORVO *gt)
{
    const std::string listing = orvo_test::PrintListing(gt);
    const size_t start = listing.find("   Keyed_Information:\n");
    const size_t end = listing.find("      End_Of_Keys.");
    const size_t head = std::strlen("   Keyed_Information:\n");
    return listing.substr(start + head, end - start - head);
}

TEST(SetFromDefn, CodeReplacesTheSystemKeysOnly)
{
    const std::string dir = BundledTablesDir();
    if (dir.empty())
        GTEST_SKIP() << "no bundled EPSG tables";
    CsvTables tables(dir);
    HandlePtr gt = UTMKeys();
    HandlePtr lambert = CodeKeys(2154, true);
    const ORVODefn defn = Normalize(lambert.get());
    ASSERT_EQ(ORVOSetFromDefn(gt.get(), &defn), 1);
    EXPECT_EQ(KeyLines(gt.get()), "      GTModelTypeGeoKey (Short,1): ModelTypeProjected\n"
                                  "      GTRasterTypeGeoKey (Short,1): RasterPixelIsPoint\n"
                                  "      GTCitationGeoKey (Ascii,22): \"RGF93 v1 / Lambert-93\"\n"
                                  "      GeogCitationGeoKey (Ascii,9): \"RGF93 v1\"\n"
                                  "      ProjectedCSTypeGeoKey (Short,1): Unknown-2154\n"
                                  "      PCSCitationGeoKey (Ascii,22): \"RGF93 v1 / Lambert-93\"\n"
                                  "      VerticalCSTypeGeoKey (Short,1): Unknown-5703\n"
                                  "      VerticalCitationGeoKey (Ascii,14): \"NAVD88 height\"\n");
    EXPECT_EQ(Difference(Normalize(gt.get()), defn), "");
    EXPECT_EQ(Exact(gt.get()), Exact(lambert.get()));
    EXPECT_NE(gt->Flags & FlagModified, 0);

    // A geographic system leaves no projected keys and no PCS citation.
    HandlePtr etrs = CodeKeys(4258, false);
    const ORVODefn geographic = Normalize(etrs.get());
    ASSERT_EQ(ORVOSetFromDefn(gt.get(), &geographic), 1);
    EXPECT_EQ(KeyLines(gt.get()), "      GTModelTypeGeoKey (Short,1): ModelTypeGeographic\n"
                                  "      GTRasterTypeGeoKey (Short,1): RasterPixelIsPoint\n"
                                  "      GTCitationGeoKey (Ascii,7): \"ETRS89\"\n"
                                  "      GeographicTypeGeoKey (Short,1): GCS_EUREF89\n"
                                  "      GeogCitationGeoKey (Ascii,7): \"ETRS89\"\n"
                                  "      VerticalCSTypeGeoKey (Short,1): Unknown-5703\n"
                                  "      VerticalCitationGeoKey (Ascii,14): \"NAVD88 height\"\n");
}

// A system without codes is stated by its values, each in the key that
// ORVOGetDefn reads it from; the citations of the old system go, as the
// new one has no name in the tables.
TEST(SetFromDefn, UserDefinedSystemIsWrittenByItsValues)
{
    const std::string dir = BundledTablesDir();
    if (dir.empty())
        GTEST_SKIP() << "no bundled EPSG tables";
    CsvTables tables(dir);
    HandlePtr gt = UTMKeys();
    const ORVODefn defn = UserDefinedTM();
    ASSERT_EQ(ORVOSetFromDefn(gt.get(), &defn), 1) << orvoCPLGetLastErrorMsg();
    EXPECT_EQ(Difference(Normalize(gt.get()), defn), "");
    EXPECT_EQ(KeyLines(gt.get()),
              "      GTModelTypeGeoKey (Short,1): ModelTypeProjected\n"
              "      GTRasterTypeGeoKey (Short,1): RasterPixelIsPoint\n"
              "      GeographicTypeGeoKey (Short,1): User-Defined\n"
              "      GeogGeodeticDatumGeoKey (Short,1): User-Defined\n"
              "      GeogPrimeMeridianGeoKey (Short,1): User-Defined\n"
              "      GeogLinearUnitsGeoKey (Short,1): Linear_Meter\n"
              "      GeogAngularUnitsGeoKey (Short,1): Angular_Grad\n"
              "      GeogEllipsoidGeoKey (Short,1): User-Defined\n"
              "      GeogSemiMajorAxisGeoKey (Double,1): 6.3782492000000002e+06   \n"
              "      GeogSemiMinorAxisGeoKey (Double,1): 6.3565150000000000e+06   \n"
              "      GeogPrimeMeridianLongGeoKey (Double,1): 2.5969213000000027e+00   \n"
              "      ProjectedCSTypeGeoKey (Short,1): User-Defined\n"
              "      ProjectionGeoKey (Short,1): User-Defined\n"
              "      ProjCoordTransGeoKey (Short,1): CT_TransverseMercator\n"
              "      ProjLinearUnitsGeoKey (Short,1): Linear_Foot_US_Survey\n"
              "      ProjNatOriginLongGeoKey (Double,1): 1.5000000000000000e+00   \n"
              "      ProjNatOriginLatGeoKey (Double,1): 5.2000000000000000e+01   \n"
              "      ProjFalseEastingGeoKey (Double,1): 1.9685039369999999e+06   \n"
              "      ProjFalseNorthingGeoKey (Double,1): 0.0000000000000000e+00   \n"
              "      ProjScaleAtNatOriginGeoKey (Double,1): 9.9987742000000002e-01   \n"
              "      VerticalCSTypeGeoKey (Short,1): Unknown-5703\n"
              "      VerticalCitationGeoKey (Ascii,14): \"NAVD88 height\"\n");
    // Parameters in grads and US survey feet, the prime meridian in
    // degrees: the string has them in degrees and metres.
    EXPECT_EQ(Exact(gt.get()), "+proj=tmerc +lat_0=46.799999999999955 +lon_0=1.3499999999999988 "
                               "+k=0.99987742 +x_0=600001.2000000001 +y_0=0 +a=6378249.2 "
                               "+b=6356515 +pm=2.33722917 +units=us-ft");
}

// A user-defined projected system on a coded projection and geographic
// system: the codes carry those parts, no parameter key restates them.
TEST(SetFromDefn, UserDefinedSystemOnCodedParts)
{
    const std::string dir = BundledTablesDir();
    if (dir.empty())
        GTEST_SKIP() << "no bundled EPSG tables";
    CsvTables tables(dir);
    HandlePtr utm = CodeKeys(32633, true);
    ORVODefn defn = Normalize(utm.get());
    defn.PCSCode = KvUserDefined;
    HandlePtr gt = NewKeyHandle();
    ASSERT_EQ(ORVOSetFromDefn(gt.get(), &defn), 1) << orvoCPLGetLastErrorMsg();
    EXPECT_EQ(Difference(Normalize(gt.get()), defn), "");
    EXPECT_EQ(KeyLines(gt.get()), "      GTModelTypeGeoKey (Short,1): ModelTypeProjected\n"
                                  "      GeographicTypeGeoKey (Short,1): GCS_WGS_84\n"
                                  "      ProjectedCSTypeGeoKey (Short,1): User-Defined\n"
                                  "      ProjectionGeoKey (Short,1): Proj_UTM_zone_33N\n"
                                  "      ProjLinearUnitsGeoKey (Short,1): Linear_Meter\n");
    EXPECT_EQ(Exact(gt.get()), Exact(utm.get()));
}

// A definition that keys cannot carry is refused with the field named,
// and the handle keeps every key as it was.
// An oblique projection written by its values needs
// ProjRectifiedGridAngleGeoKey, which only GeoTIFF 1.1 defines: the header
// becomes 1.1, unless a vertical code of 1.0 alone forbids it; a system
// without the key leaves the header as it was.
TEST(SetFromDefn, KeyOfGeoTiff11GetsItsHeader)
{
    const std::string dir = BundledTablesDir();
    if (dir.empty())
        GTEST_SKIP() << "no bundled EPSG tables";
    CsvTables tables(dir);
    Errors errors;
    HandlePtr michigan = CodeKeys(3078, true);
    ORVODefn oblique = Normalize(michigan.get());
    ASSERT_EQ(oblique.CTMethod, CT_ObliqueMercator);
    oblique.PCSCode = KvUserDefined;
    oblique.ProjectionCode = KvUserDefined;
    oblique.ProjMethodCode = KvUserDefined;
    oblique.MapSys = KvUserDefined;
    oblique.Zone = KvUserDefined;
    const auto minor = [](ORVO *gt) {
        int versions[3] = {0, 0, 0};
        ORVODirectoryInfo(gt, versions, nullptr);
        return versions[2];
    };

    HandlePtr gt = NewKeyHandle();
    ASSERT_EQ(minor(gt.get()), 0);
    ASSERT_EQ(ORVOSetFromDefn(gt.get(), &oblique), 1) << g_error;
    EXPECT_EQ(ORVOKeyInfo(gt.get(), ProjRectifiedGridAngleGeoKey, nullptr, nullptr), 1);
    EXPECT_EQ(minor(gt.get()), 1);
    EXPECT_EQ(Difference(Normalize(gt.get()), oblique), "");

    HandlePtr utm = NewKeyHandle();
    const ORVODefn coded = Normalize(CodeKeys(32633, true).get());
    ASSERT_EQ(ORVOSetFromDefn(utm.get(), &coded), 1) << g_error;
    EXPECT_EQ(minor(utm.get()), 0);

    HandlePtr ellipsoidal = NewKeyHandle();
    ORVOKeySet(ellipsoidal.get(), VerticalCSTypeGeoKey, TYPE_SHORT, 1, 5030);
    const std::string before = orvo_test::PrintListing(ellipsoidal.get());
    g_error.clear();
    EXPECT_EQ(ORVOSetFromDefn(ellipsoidal.get(), &oblique), 0);
    EXPECT_EQ(g_error.rfind("ORVOSetFromDefn: ProjRectifiedGridAngleGeoKey: ", 0), 0u) << g_error;
    EXPECT_EQ(orvo_test::PrintListing(ellipsoidal.get()), before);
    EXPECT_EQ(minor(ellipsoidal.get()), 0);
}

TEST(SetFromDefn, RefusalNamesTheFieldAndChangesNothing)
{
    const std::string dir = BundledTablesDir();
    if (dir.empty())
        GTEST_SKIP() << "no bundled EPSG tables";
    CsvTables tables(dir);
    Errors errors;
    HandlePtr lambert = CodeKeys(2154, true);
    const ORVODefn coded = Normalize(lambert.get());
    struct Case {
        const char *field;
        ORVODefn defn;
    } cases[] = {
        {"LinearUnitToMeters", UserDefinedTM()},
        {"AngularUnitToDegrees", UserDefinedTM()},
        {"SemiMajorAxis", UserDefinedTM()},
        {"ModelType", UserDefinedTM()},
        {"ParmCount", UserDefinedTM()},
        {"ParmKeyIds[4]", UserDefinedTM()},
        {"ProjectionCode", coded},
        {"Zone", coded},
        {"ProjMethodCode", UserDefinedTM()},
        {"PMLongitude", coded},
    };
    cases[0].defn.LinearUnitCode = KvUserDefined;
    cases[1].defn.AngularUnitCode = KvUserDefined;
    cases[2].defn.SemiMajorAxis = std::nan("");
    cases[3].defn.ModelType = 7;
    cases[4].defn.CTMethod = KvUserDefined;
    cases[5].defn.ParmKeyIds[4] = ProjScaleAtCenterGeoKey;
    cases[6].defn.ProjectionCode = 16033; // not the projection of 2154
    cases[7].defn.Zone = 31;
    cases[8].defn.ProjMethodCode = 9807;
    cases[9].defn.PMLongitude = 2.33722917; // the tables' Greenwich is at 0
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        HandlePtr gt = UTMKeys();
        gt->Flags &= ~FlagModified;
        const std::string before = orvo_test::PrintListing(gt.get());
        g_error.clear();
        EXPECT_EQ(ORVOSetFromDefn(gt.get(), &c.defn), 0);
        EXPECT_EQ(g_error.rfind(std::string("ORVOSetFromDefn: ") + c.field + ": ", 0), 0u)
            << g_error;
        EXPECT_EQ(orvo_test::PrintListing(gt.get()), before);
        EXPECT_EQ(gt->Flags & FlagModified, 0);
    }
    HandlePtr gt = UTMKeys();
    EXPECT_EQ(ORVOSetFromDefn(gt.get(), nullptr), 0);
    EXPECT_EQ(ORVOSetFromDefn(nullptr, &coded), 0);
    EXPECT_EQ(ORVOUpdateCitations(gt.get(), nullptr), 0);
}

} // namespace
