// The name tables: sizes, the common head, and the rows where order and
// aliases decide what a code prints as.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "names/name_tables.h"
#include "orvo.h"

using namespace orvo::names;

namespace {

// Reads the name tables row by row and through NameForCode and CodeForName, to pin their sizes,
// order and spelling. kTables drives the checks that apply to each listed table, while the later
// tests pin chosen rows. A table ends with a row of code -1 and null name, and the loops depend on
// that row to stop. NameForCode answers with the first row that holds a code, so moving rows can
// change what is printed; CodeForName finds a name on whichever row it stands.
struct TableSize {
    const char *name;
    const NameTableEntry *table;
    int rows;
    bool has_head;
};

// Counts include the four head rows but not the closing row, so CommonValueNames, which is the
// head alone, has 4 and PlainNumberTable has 0. Adding or removing a row in a table means changing
// its count here.
const TableSize kTables[] = {
    {"KeyNameTable", KeyNameTable, 117, false},
    {"TypeNameTable", TypeNameTable, 11, false},
    {"TagNameTable", TagNameTable, 4, false},
    {"CommonValueNames", CommonValueNames, 4, true},
    {"PlainNumberTable", PlainNumberTable, 0, false},
    {"ModelTypeNames", ModelTypeNames, 10, true},
    {"RasterTypeNames", RasterTypeNames, 6, true},
    {"DataInterpretationNames", DataInterpretationNames, 8, true},
    {"AccuracyTypeNames", AccuracyTypeNames, 6, true},
    {"VerticalAccuracyTypeNames", VerticalAccuracyTypeNames, 6, true},
    {"SphericalAccuracyTypeNames", SphericalAccuracyTypeNames, 6, true},
    {"UnitNames", UnitNames, 30, true},
    {"CoordTransNames", CoordTransNames, 42, true},
    {"VertDatumNames", VertDatumNames, 5, true},
    {"GCSNames", GCSNames, 180, true},
    {"DatumNames", DatumNames, 163, true},
    {"EllipsoidNames", EllipsoidNames, 39, true},
    {"PrimeMeridianNames", PrimeMeridianNames, 15, true},
    {"PCSNames", PCSNames, 1266, true},
    {"ProjectionNames", ProjectionNames, 429, true},
    {"VertCSNames", VertCSNames, 42, true},
};

TEST(NameTables, RowCountsHeadsAndTerminators)
{
    for (const TableSize &t : kTables) {
        SCOPED_TRACE(t.name);
        // Stops the test on a wrong count, because the lines below index up to t.rows and could
        // otherwise read past the end of the table.
        ASSERT_EQ(RowCount(t.table), t.rows);
        EXPECT_EQ(t.table[t.rows].name, nullptr);
        for (int i = 0; i < t.rows; ++i)
            ASSERT_NE(t.table[i].name, nullptr) << "row " << i;
        // Order matters in the head: "Undefined" must precede "KvUndefined" for code 0 to print as
        // the former, and likewise for 32767. The Kv spellings remain readable as names.
        if (t.has_head) {
            EXPECT_EQ(t.table[0].code, 0);
            EXPECT_STREQ(t.table[0].name, "Undefined");
            EXPECT_EQ(t.table[1].code, 32767);
            EXPECT_STREQ(t.table[1].name, "User-Defined");
            EXPECT_EQ(t.table[2].code, 0);
            EXPECT_STREQ(t.table[2].name, "KvUndefined");
            EXPECT_EQ(t.table[3].code, 32767);
            EXPECT_STREQ(t.table[3].name, "KvUserDefined");
        }
    }
}

// No name appears twice in a table, so the code lookup of every name
// finds its own row's code: the tables read back what they print.
TEST(NameTables, EveryNameIsUniqueWithinItsTable)
{
    for (const TableSize &t : kTables) {
        SCOPED_TRACE(t.name);
        std::set<std::string> seen;
        for (int i = 0; i < t.rows; ++i) {
            // insert reports false when the name is already in the set, which marks a repeated
            // name.
            EXPECT_TRUE(seen.insert(t.table[i].name).second) << t.table[i].name;
            EXPECT_EQ(CodeForName(t.table, t.table[i].name), t.table[i].code);
        }
    }
}

// Only PCSNames holds a code on two rows among the long lists.
TEST(NameTables, LongListsOtherThanPCSHaveOneRowPerCode)
{
    for (const NameTableEntry *table :
         {GCSNames, DatumNames, EllipsoidNames, PrimeMeridianNames, ProjectionNames, VertCSNames}) {
        std::set<int> codes;
        // Starts at 4 to pass over the common head, where 0 and 32767 each stand on two rows by
        // design.
        for (int i = 4; table[i].code != -1; ++i)
            EXPECT_TRUE(codes.insert(table[i].code).second) << table[i].name;
    }
}

// Ties a name and its code to one position, so an inserted or moved row is noticed even when
// lookups still succeed.
struct Row {
    const NameTableEntry *table;
    int index; // row position, the common head counted
    int code;
    const char *name;
};

// First, last and order-telling rows, and the ends of expanded runs.
TEST(NameTables, TellingRows)
{
    // Index 4 is the first row after the head and the row count less one is the last, as 179 for
    // the 180 rows of GCSNames. Datum 6317 stands before 6001, so DatumNames is not sorted by
    // code.
    const Row rows[] = {
        {KeyNameTable, 0, 1024, "GTModelTypeGeoKey"},
        {KeyNameTable, 116, 34008, "HeritageResolution"},
        {GCSNames, 4, 4001, "GCSE_Airy1830"},
        {GCSNames, 179, 4902, "GCS_NDG_Paris"},
        {DatumNames, 4, 6317, "Datum_Dealul_Piscului_1970"},
        {DatumNames, 5, 6001, "DatumE_Airy1830"},
        {DatumNames, 162, 6902, "Datum_Nord_de_Guerre"},
        {EllipsoidNames, 38, 7035, "Ellipse_Sphere"},
        {PrimeMeridianNames, 14, 8911, "PM_Stockholm"},
        {PCSNames, 4, 3053, "PCS_Hjorsey_1955_Lambert"},
        {PCSNames, 1265, 19926, "PCS_PULKOVO_ROS4270"},
        {ProjectionNames, 4, 19926, "Proj_Stereo_70"},
        {ProjectionNames, 428, 19912, "Proj_RSO_Borneo"},
        {VertCSNames, 41, 5106, "VertCS_Caspian_Sea"},
        {CoordTransNames, 41, 27, "CT_TransvMercator_SouthOriented"},
        {UnitNames, 29, 9108, "Angular_DMS_Hemisphere"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.table[r.index].code, r.code);
        EXPECT_STREQ(r.table[r.index].name, r.name);
    }
}

TEST(NameTables, ExpandedRunsNameEveryCode)
{
    // The offset from code to zone belongs to each run and cannot be guessed from another: 32631
    // is zone 31, 28492 is 32N and 18037 is Argentina 7. 102640 does not fit in 16 bits, so table
    // codes need a wider type.
    struct Case {
        const NameTableEntry *table;
        int code;
        const char *name;
    } cases[] = {
        {PCSNames, 32601, "PCS_WGS84_UTM_zone_1N"},
        {PCSNames, 32631, "PCS_WGS84_UTM_zone_31N"},
        {PCSNames, 32660, "PCS_WGS84_UTM_zone_60N"},
        {PCSNames, 32760, "PCS_WGS84_UTM_zone_60S"},
        {PCSNames, 26703, "PCS_NAD27_UTM_zone_3N"},
        {PCSNames, 26722, "PCS_NAD27_UTM_zone_22N"},
        {PCSNames, 28404, "PCS_Pulkovo_Gauss_zone_4"},
        {PCSNames, 28492, "PCS_Pulkovo_Gauss_32N"},
        {PCSNames, 20248, "PCS_AGD66_AMG_zone_48"},
        {PCSNames, 102640, "PCS_NAD83_Ft_Alaska_zone_10"},
        {ProjectionNames, 15914, "Proj_BLM_14N_feet"},
        {ProjectionNames, 15917, "Proj_BLM_17N_feet"},
        {ProjectionNames, 16101, "Proj_UTM_zone_1S"},
        {ProjectionNames, 16200, "Proj_Gauss_Kruger_zone_0"},
        {ProjectionNames, 18037, "Proj_Argentina_7"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(NameForCode(c.table, c.code), c.name) << c.code;
}

TEST(NameTables, PCSAliasesKeepTheFirstRowsName)
{
    // Each code has two rows, and both names must read back to it, but only the first is printed.
    // For 2177 that is zone_6, though zone_7 is accepted as input.
    struct Alias {
        int code;
        const char *first;
        const char *second;
    } aliases[] = {
        {2177, "PCS_ETRS89_Poland_CS2000_zone_6", "PCS_ETRS89_Poland_CS2000_zone_7"},
        {2857, "PCS_NAD83_HARN_West_Virginia_N", "PCS_NAD83_Ft_West_Virginia_N"},
        {2284, "PCS_NAD83_Ft_Virginia_South", "PCS_NAD83_Ft_West_Virginia_S"},
        {26774, "PCS_NAD27_BLM_14N_feet", "PCS_NAD27_Indiana_West"},
        {26775, "PCS_NAD27_BLM_15N_feet", "PCS_NAD27_Iowa_North"},
        {26776, "PCS_NAD27_BLM_16N_feet", "PCS_NAD27_Iowa_South"},
        {26777, "PCS_NAD27_BLM_17N_feet", "PCS_NAD27_Kansas_North"},
    };
    std::set<int> aliased;
    for (const Alias &a : aliases) {
        EXPECT_STREQ(NameForCode(PCSNames, a.code), a.first);
        EXPECT_EQ(CodeForName(PCSNames, a.first), a.code);
        EXPECT_EQ(CodeForName(PCSNames, a.second), a.code);
        aliased.insert(a.code);
    }
    // Those seven are the only codes on two rows.
    std::set<int> codes;
    std::set<int> repeated;
    int high = 0;
    for (int i = 4; PCSNames[i].code != -1; ++i) {
        // A failed insert means that an earlier row already holds this code.
        if (!codes.insert(PCSNames[i].code).second)
            repeated.insert(PCSNames[i].code);
        // Counts rows, not distinct codes, that lie above the signed 16-bit range.
        if (PCSNames[i].code > 32767)
            ++high;
    }
    // Comparing the sets catches both a new duplicate and the loss of a listed alias.
    EXPECT_EQ(repeated, aliased);
    EXPECT_EQ(high, 14);
}

// The year and the underscore differ between the tables: 1960 for the datum, 1940 for the other
// two, and Krassowsky_1940 only for the ellipsoid. Making the spellings alike would change printed
// names and the names that can be read back.
TEST(NameTables, KrassowskyNamesDifferByTable)
{
    EXPECT_STREQ(NameForCode(DatumNames, 6024), "DatumE_Krassowsky1960");
    EXPECT_STREQ(NameForCode(GCSNames, 4024), "GCSE_Krassowsky1940");
    EXPECT_STREQ(NameForCode(EllipsoidNames, 7024), "Ellipse_Krassowsky_1940");
}

} // namespace
