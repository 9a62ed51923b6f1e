// The EPSG tables shipped in data/epsg_csv, read through the library's own
// CSV layer: whole-file syntax, ascending keys, links between the tables
// and a few rows whose values the lookups depend on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "orvo.h"

namespace {

// Checks the shipped tables in two ways. read_table walks a file record by record, for the tests
// of shape, key order and cross-table codes. The fixture's field and orvoCSVScanFile fetch single
// codes through the keyed search, so that path is tested on the same data. Each test reads the
// tables it needs afresh, and TearDown drops what the keyed search has cached. The directory is
// fixed at compile time, and its closing slash matters because table_path only appends the file
// name.
const std::string kTableDir = ORVO_SOURCE_DIR "/data/epsg_csv/";

std::string table_path(const char *name) { return kTableDir + name; }

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser {
    void operator()(FILE *fp) const { std::fclose(fp); }
};

// The header is kept apart from the rows, so a column index found in header applies unchanged to
// every row of the same length.
struct Table {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};

// The whole file through orvoCSVReadParseLine, record by record.
Table read_table(const char *name)
{
    Table table;
    std::unique_ptr<FILE, FileCloser> fp(std::fopen(table_path(name).c_str(), "rb"));
    if (!fp) {
        // A function that returns a value cannot use ASSERT_*, so the failure is recorded here and
        // an empty table goes back. Callers stop on it themselves, through the header size or the
        // column check.
        ADD_FAILURE() << "cannot open " << table_path(name);
        return table;
    }
    bool first = true;
    // A null return ends the loop. Each list of fields belongs to this function, which copies the
    // strings out before destroying it.
    while (char **fields = orvoCSVReadParseLine(fp.get())) {
        std::vector<std::string> record;
        for (int i = 0; i < orvoCSLCount(fields); ++i)
            record.emplace_back(fields[i]);
        orvoCSLDestroy(fields);
        if (first)
            table.header = std::move(record);
        else
            table.rows.push_back(std::move(record));
        first = false;
    }
    orvoCPLReadLine(nullptr);
    return table;
}

class EpsgDataTest : public ::testing::Test {
protected:
    // A null name drops every cached table instead of one, so no test sees a table left open by
    // another.
    void TearDown() override { orvoCSVDeaccess(nullptr); }

    // orvoCSVGetField on the table, keyed by its integer code.
    static std::string field(const char *name, const char *key_field, int code, const char *target)
    {
        const std::string path = table_path(name);
        // The result is copied into a std::string at once, so callers hold no pointer into the
        // library. An unknown code and an empty cell both give an empty string, so this helper
        // cannot tell them apart.
        return orvoCSVGetField(path.c_str(), key_field, std::to_string(code).c_str(),
                               CSVMatchInteger, target);
    }
};

struct TableShape {
    const char *file;
    const char *key_field;
    std::size_t field_count;
    // A zero-based index, unlike the count above. For pcs.csv, 5 of 8 leaves columns 6 and 7 for
    // the axis orientations.
    std::size_t deprecated; // the DEPRECATED column
};

// DEPRECATED ends every table but pcs.csv, which appends its axis
// orientations after it.
const TableShape kTables[] = {
    {"pcs.csv", "COORD_REF_SYS_CODE", 8, 5},
    {"gcs.csv", "COORD_REF_SYS_CODE", 6, 5},
    {"datum.csv", "DATUM_CODE", 5, 4},
    {"ellipsoid.csv", "ELLIPSOID_CODE", 7, 6},
    {"prime_meridian.csv", "PRIME_MERIDIAN_CODE", 5, 4},
    {"unit_of_measure.csv", "UOM_CODE", 6, 5},
    {"vertcs.csv", "COORD_REF_SYS_CODE", 6, 5},
    {"projop_wparm.csv", "COORD_OP_CODE", 25, 24},
};

TEST_F(EpsgDataTest, EveryTableReadsWholeWithAscendingKeys)
{
    for (const TableShape &shape : kTables) {
        SCOPED_TRACE(shape.file);
        const Table table = read_table(shape.file);
        // This has to stop the test, since the next checks index into the header. A file that
        // could not be opened has 0 columns and ends here too.
        ASSERT_EQ(table.header.size(), shape.field_count);
        EXPECT_EQ(table.header.front(), shape.key_field);
        const std::size_t deprecated = shape.deprecated;
        EXPECT_EQ(table.header[deprecated], "DEPRECATED");
        ASSERT_FALSE(table.rows.empty());
        // Starting from 0 makes the first key positive. The strict comparison below also refuses
        // duplicates: a second 4326 after 4326 fails. Text that is no number parses as 0 and fails
        // as well.
        long previous = 0;
        for (const auto &row : table.rows) {
            // A name with an unquoted comma would split into one field too many and show up here.
            // Past this check row[deprecated] is within range.
            ASSERT_EQ(row.size(), table.header.size()) << "row " << row.front();
            const long key = std::strtol(row.front().c_str(), nullptr, 10);
            EXPECT_GT(key, previous) << "row " << row.front();
            EXPECT_TRUE(row[deprecated] == "0" || row[deprecated] == "1") << "row " << row.front();
            previous = key;
        }
    }
}

// Every code that a lookup follows from one table to another is found there
// by the library's keyed search.
TEST_F(EpsgDataTest, CodesFoundInTheTablesTheyReferTo)
{
    struct Link {
        const char *from;
        // Owned text, because the PARAMETER_UOM_ names are built at run time and a plain pointer
        // to them would dangle.
        std::string column;
        const char *to;
    };
    std::vector<Link> links = {
        {"pcs.csv", "SOURCE_GEOGCRS_CODE", "gcs.csv"},
        {"pcs.csv", "COORD_OP_CODE", "projop_wparm.csv"},
        {"pcs.csv", "UOM_CODE", "unit_of_measure.csv"},
        {"gcs.csv", "DATUM_CODE", "datum.csv"},
        {"gcs.csv", "PRIME_MERIDIAN_CODE", "prime_meridian.csv"},
        {"gcs.csv", "UOM_CODE", "unit_of_measure.csv"},
        {"datum.csv", "ELLIPSOID_CODE", "ellipsoid.csv"},
        {"datum.csv", "PRIME_MERIDIAN_CODE", "prime_meridian.csv"},
        {"ellipsoid.csv", "UOM_CODE", "unit_of_measure.csv"},
        {"prime_meridian.csv", "UOM_CODE", "unit_of_measure.csv"},
        {"vertcs.csv", "UOM_CODE", "unit_of_measure.csv"},
    };
    for (int n = 1; n <= 7; ++n)
        links.push_back(
            {"projop_wparm.csv", "PARAMETER_UOM_" + std::to_string(n), "unit_of_measure.csv"});
    for (const Link &link : links) {
        SCOPED_TRACE(std::string(link.from) + " " + link.column + " -> " + link.to);
        const Table table = read_table(link.from);
        // Stays -1 when the header lacks the column or the file could not be read. The assertion
        // after the loop then ends the test before -1 is used as an index.
        int column = -1;
        for (std::size_t i = 0; i < table.header.size(); ++i)
            if (table.header[i] == link.column)
                column = static_cast<int>(i);
        ASSERT_GE(column, 0);
        const std::string target = table_path(link.to);
        for (const auto &row : table.rows) {
            const std::string &code = row[static_cast<std::size_t>(column)];
            // An empty cell refers to nothing, so a row may leave a reference column blank.
            if (code.empty())
                continue;
            // Column 0 is the key column of every target, which the shape test confirms by name.
            // For row 32633 of pcs.csv, UOM_CODE holds 9001, and 9001 must be found in
            // unit_of_measure.csv.
            EXPECT_NE(orvoCSVScanFile(target.c_str(), 0, code.c_str(), CSVMatchInteger), nullptr)
                << "row " << row.front() << " refers to " << code;
        }
    }
}

TEST_F(EpsgDataTest, KnownRows)
{
    struct Case {
        const char *file;
        const char *key_field;
        int code;
        const char *target;
        const char *expected;
    };
    // Several rows form one chain: 32633 names geographic system 4326, that names datum 6326, that
    // names ellipsoid 7030, whose axis is 6378137. Expected values are compared as text, so
    // 6378137.0 would fail. The empty ones matter too: 7030 gives an inverse flattening but no
    // minor axis, and 7008 the reverse, so a reader must handle either form.
    const Case cases[] = {
        {"pcs.csv", "COORD_REF_SYS_CODE", 32633, "COORD_REF_SYS_NAME", "WGS 84 / UTM zone 33N"},
        {"pcs.csv", "COORD_REF_SYS_CODE", 32633, "COORD_OP_CODE", "16033"},
        {"pcs.csv", "COORD_REF_SYS_CODE", 32633, "SOURCE_GEOGCRS_CODE", "4326"},
        {"pcs.csv", "COORD_REF_SYS_CODE", 32633, "UOM_CODE", "9001"},
        {"pcs.csv", "COORD_REF_SYS_CODE", 2228, "UOM_CODE", "9003"},
        {"pcs.csv", "COORD_REF_SYS_CODE", 27572, "SOURCE_GEOGCRS_CODE", "4807"},
        // A quoted name holding commas comes back whole.
        {"pcs.csv", "COORD_REF_SYS_CODE", 7535, "COORD_REF_SYS_NAME",
         "NAD83(2011) / WISCRS Calumet, Fond du Lac, Outagamie and Winnebago (m)"},
        {"pcs.csv", "COORD_REF_SYS_CODE", 7535, "COORD_OP_CODE", "7486"},
        // The geographic 3D base of a projected system.
        {"pcs.csv", "COORD_REF_SYS_CODE", 9895, "SOURCE_GEOGCRS_CODE", "9893"},
        {"gcs.csv", "COORD_REF_SYS_CODE", 9893, "DATUM_CODE", "6181"},
        {"gcs.csv", "COORD_REF_SYS_CODE", 4807, "PRIME_MERIDIAN_CODE", "8903"},
        {"gcs.csv", "COORD_REF_SYS_CODE", 4807, "UOM_CODE", "9105"},
        {"gcs.csv", "COORD_REF_SYS_CODE", 4326, "DATUM_CODE", "6326"},
        {"prime_meridian.csv", "PRIME_MERIDIAN_CODE", 8903, "GREENWICH_LONGITUDE", "2.5969213"},
        {"prime_meridian.csv", "PRIME_MERIDIAN_CODE", 8903, "UOM_CODE", "9105"},
        {"prime_meridian.csv", "PRIME_MERIDIAN_CODE", 8909, "GREENWICH_LONGITUDE", "-17.4"},
        {"datum.csv", "DATUM_CODE", 6326, "DATUM_NAME", "World Geodetic System 1984 ensemble"},
        {"datum.csv", "DATUM_CODE", 6326, "ELLIPSOID_CODE", "7030"},
        {"datum.csv", "DATUM_CODE", 6258, "ELLIPSOID_CODE", "7019"},
        {"ellipsoid.csv", "ELLIPSOID_CODE", 7030, "SEMI_MAJOR_AXIS", "6378137"},
        {"ellipsoid.csv", "ELLIPSOID_CODE", 7030, "SEMI_MINOR_AXIS", ""},
        {"ellipsoid.csv", "ELLIPSOID_CODE", 7030, "INV_FLATTENING", "298.257223563"},
        {"ellipsoid.csv", "ELLIPSOID_CODE", 7008, "SEMI_MINOR_AXIS", "6356583.8"},
        {"ellipsoid.csv", "ELLIPSOID_CODE", 7008, "INV_FLATTENING", ""},
        {"ellipsoid.csv", "ELLIPSOID_CODE", 7007, "UOM_CODE", "9005"},
        {"unit_of_measure.csv", "UOM_CODE", 9110, "FACTOR_B", ""},
        {"unit_of_measure.csv", "UOM_CODE", 9110, "FACTOR_C", ""},
        {"unit_of_measure.csv", "UOM_CODE", 9001, "UNIT_OF_MEAS_TYPE", "length"},
        {"vertcs.csv", "COORD_REF_SYS_CODE", 5703, "COORD_REF_SYS_NAME", "NAVD88 height"},
        {"vertcs.csv", "COORD_REF_SYS_CODE", 5703, "DATUM_CODE", "5103"},
        {"vertcs.csv", "COORD_REF_SYS_CODE", 5703, "DATUM_NAME",
         "North American Vertical Datum 1988"},
        {"vertcs.csv", "COORD_REF_SYS_CODE", 6360, "UOM_CODE", "9003"},
        {"projop_wparm.csv", "COORD_OP_CODE", 16033, "COORD_OP_METHOD_CODE", "9807"},
        {"projop_wparm.csv", "COORD_OP_CODE", 16033, "PARAMETER_CODE_2", "8802"},
        {"projop_wparm.csv", "COORD_OP_CODE", 16033, "PARAMETER_VALUE_2", "15"},
        {"projop_wparm.csv", "COORD_OP_CODE", 16033, "PARAMETER_VALUE_3", "0.9996"},
        {"projop_wparm.csv", "COORD_OP_CODE", 16033, "PARAMETER_VALUE_4", "500000"},
        {"projop_wparm.csv", "COORD_OP_CODE", 18082, "PARAMETER_VALUE_1", "52"},
        {"projop_wparm.csv", "COORD_OP_CODE", 18082, "PARAMETER_UOM_1", "9105"},
        // Packed sexagesimal values keep their digits.
        {"projop_wparm.csv", "COORD_OP_CODE", 3811, "PARAMETER_VALUE_1", "50.4752134"},
        {"projop_wparm.csv", "COORD_OP_CODE", 3811, "PARAMETER_UOM_1", "9110"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.code) + " " + c.target);
        EXPECT_EQ(field(c.file, c.key_field, c.code, c.target), c.expected);
    }
    // Codes no GeoKey can hold are not in the projected table.
    EXPECT_EQ(field("pcs.csv", "COORD_REF_SYS_CODE", 900913, "COORD_REF_SYS_NAME"), "");
}

// FACTOR_B / FACTOR_C is the database's own factor, to the last bit.
TEST_F(EpsgDataTest, UnitFactorsAreTheDatabaseDoubles)
{
    // atof turns an empty string into 0, so a missing row gives 0 / 0, a NaN. That equals nothing,
    // and the comparison fails instead of passing by accident.
    auto size = [this](int code) {
        return std::atof(field("unit_of_measure.csv", "UOM_CODE", code, "FACTOR_B").c_str()) /
               std::atof(field("unit_of_measure.csv", "UOM_CODE", code, "FACTOR_C").c_str());
    };
    // EXPECT_EQ on doubles allows no rounding slack. The literals here and for 9003 carry 17
    // significant digits, enough to name one exact double.
    EXPECT_EQ(size(9102), 0.017453292519943278);
    EXPECT_EQ(size(9003), 0.30480060960121924);
    // The quotient worked out here may differ from the table's in the last bits, so this check
    // allows a few units in the last place, while the line above pins the exact value.
    EXPECT_DOUBLE_EQ(size(9003), 1200.0 / 3937.0);
    EXPECT_EQ(size(9002), 0.3048);
    EXPECT_EQ(size(9001), 1.0);
}

} // namespace
