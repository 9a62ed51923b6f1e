// Keys written from a definition: ORVOGetDefn reads the definition back,
// the exact PROJ.4 string is the same, and a definition that keys cannot
// carry is refused with the handle left as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/csv_tables_fixture.h"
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
// KvUserDefined, as ORVOGetDefn gives it for keys that state each part by
// its values: the parameter slots of the transformation under the key ids
// that its keys record (the slot defaults where the table gave none).
ORVODefn UserDefined(ORVODefn d)
{
    for (short *field :
         {&d.PCSCode, &d.GCSCode, &d.LinearUnitCode, &d.AngularUnitCode, &d.DatumCode, &d.PMCode,
          &d.EllipsoidCode, &d.ProjectionCode, &d.ProjMethodCode})
        *field = KvUserDefined;
    d.MapSys = ORVOProjToMapSys(KvUserDefined, &d.Zone);

    HandlePtr method = NewKeyHandle();
    ORVOKeySet(method.get(), ProjCoordTransGeoKey, TYPE_SHORT, 1, d.CTMethod);
    const ORVODefn layout = Normalize(method.get());
    if (layout.ParmCount == 0)
        return d; // no parameter keys: refused
    for (int slot = 0; slot < 10; ++slot) {
        const bool used = layout.ParmKeyIds[slot] != 0;
        d.ParmValues[slot] = !used                     ? 0.0
                             : d.ParmKeyIds[slot] != 0 ? d.ParmValues[slot]
                                                       : layout.ParmValues[slot];
        d.ParmKeyIds[slot] = layout.ParmKeyIds[slot];
    }
    return d;
}

// The text of every key of a handle, to see that a refusal changed nothing.
std::string Listing(ORVO *gt)
{
    std::string text;
    ORVOPrint(
        gt,
        [](const char *line, void *aux) {
            *static_cast<std::string *>(aux) += line;
            return 0;
        },
        &text);
    return text;
}

// The refusal's field: the error text up to its first colon.
std::string Reason(const std::string &error)
{
    const std::string head = "ORVOSetFromDefn: ";
    std::string text = error.rfind(head, 0) == 0 ? error.substr(head.size()) : error;
    return text;
}

struct Tally {
    int tried = 0, passed = 0;
    std::map<std::string, std::vector<int>> refused; // reason -> codes
    std::vector<std::string> failures;               // accepted, yet not read back

    void Print(const char *title) const
    {
        int refusals = 0;
        for (const auto &[reason, codes] : refused)
            refusals += static_cast<int>(codes.size());
        std::printf("%s: %d tried, %d passed, %d refused, %zu failed\n", title, tried, passed,
                    refusals, failures.size());
        for (const auto &[reason, codes] : refused) {
            std::printf("  refused %4zu: %s (EPSG:%d", codes.size(), reason.c_str(), codes[0]);
            for (size_t i = 1; i < codes.size() && i < 6; ++i)
                std::printf(", %d", codes[i]);
            std::printf("%s)\n", codes.size() > 6 ? ", ..." : "");
        }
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

// Writes the definition into a fresh handle and checks what comes back.
void RoundTrip(int code, const ORVODefn &defn, const std::string &exact, Tally &tally)
{
    ++tally.tried;
    HandlePtr gt = NewKeyHandle();
    ORVOKeySet(gt.get(), GTRasterTypeGeoKey, TYPE_SHORT, 1, RasterPixelIsArea);
    const std::string before = Listing(gt.get());
    g_error.clear();
    if (!ORVOSetFromDefn(gt.get(), &defn)) {
        tally.refused[Reason(g_error)].push_back(code);
        if (Listing(gt.get()) != before)
            tally.failures.push_back(std::to_string(code) + ": refused, yet the keys changed");
        return;
    }
    const std::string difference = Difference(Normalize(gt.get()), defn);
    if (!difference.empty()) {
        tally.failures.push_back(std::to_string(code) + ": " + difference);
        return;
    }
    if (!exact.empty() && Exact(gt.get()) != exact) {
        tally.failures.push_back(std::to_string(code) + ": " + Exact(gt.get()) + " / " + exact);
        return;
    }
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

TEST(SetFromDefn, RoundTripOverEveryCodeOfTheTables)
{
    const std::string dir = BundledTablesDir();
    if (dir.empty())
        GTEST_SKIP() << "no bundled EPSG tables";
    CsvTables tables(dir);
    Errors errors;
    Tally coded, user_defined;
    for (const char *table : {"pcs.csv", "gcs.csv"}) {
        const bool projected = std::strcmp(table, "pcs.csv") == 0;
        for (int code : Codes(dir, table)) {
            HandlePtr source = CodeKeys(code, projected);
            const ORVODefn defn = Normalize(source.get());
            RoundTrip(code, defn, Exact(source.get()), coded);
            RoundTrip(code, UserDefined(defn), "", user_defined);
        }
    }
    coded.Print("coded");
    user_defined.Print("every code cleared to user-defined");
    EXPECT_GT(coded.tried, 6000);
    EXPECT_EQ(coded.passed, coded.tried);
    EXPECT_TRUE(user_defined.failures.empty());
}

} // namespace
