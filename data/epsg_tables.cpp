/*
 * Turns the EPSG rows of a PROJ database into CSV text held in memory. A static list pairs each
 * output file name with a header, a query and a largest allowed key, and MakeEpsgTables walks that
 * list inside one transaction. For each entry MakeTable runs the query, parses the first cell of
 * every row as an integer key, sets aside rows whose key is unusable, sorts the rest by number and
 * appends them after the header. ReadEpsgVersion is independent of this and only looks up two
 * metadata values.
 */
#include "epsg_tables.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <utility>

#include "csv_text.h"

namespace orvo::tools::epsgcsv {

namespace {

// One output table: its header and the query that gives its records, key
// column first.  Codes are written only where they are EPSG codes; a
// reference to another authority reads as empty.
struct TableQuery {
    const char *file_name;
    // One name per selected column, in the order of the select list. MakeTable writes header and
    // rows separately and does not compare their widths, so a change to one needs the same change
    // to the other.
    std::vector<const char *> header;
    const char *sql;
    // The limit itself is still allowed: with 32766, code 32766 is written and 32767 is reported
    // as left out.
    long long max_key; // larger codes are left out (16-bit GeoKey values)
};

// The unit of a coordinate system's axes: that of its first axis.
#define AXIS_UNIT(owner)                                                                           \
    "(SELECT a.uom_code FROM axis a"                                                               \
    " WHERE a.coordinate_system_auth_name = " owner ".coordinate_system_auth_name"                 \
    " AND a.coordinate_system_code = " owner ".coordinate_system_code"                             \
    " AND a.uom_auth_name = 'EPSG'"                                                                \
    " ORDER BY a.coordinate_system_order, a.code LIMIT 1)"

// The orientation text of a coordinate system's axis number n (0 first),
// as EPSG states it: "east", "north", "South along 90°E" and so on.
#define AXIS_ORIENTATION(owner, n)                                                                 \
    "(SELECT a.orientation FROM axis a"                                                            \
    " WHERE a.coordinate_system_auth_name = " owner ".coordinate_system_auth_name"                 \
    " AND a.coordinate_system_code = " owner ".coordinate_system_code"                             \
    " ORDER BY a.coordinate_system_order, a.code LIMIT 1 OFFSET " #n ")"

// The prefix is glued onto both column names, so it has to bring its table alias and its trailing
// underscore: "p.conversion_" expands to CASE WHEN p.conversion_auth_name = 'EPSG' THEN
// p.conversion_code END. With no ELSE, another or a null authority gives null, which AppendRecord
// writes as an empty field.
#define EPSG_CODE(prefix) "CASE WHEN " prefix "auth_name = 'EPSG' THEN " prefix "code END"

#define PARAMETER(n)                                                                               \
    ", " EPSG_CODE("param" #n "_") ", param" #n "_value"                                           \
                                   ", " EPSG_CODE("param" #n "_uom_")

const std::vector<TableQuery> &TableQueries()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid. Each query limits its rows to the EPSG authority, so the key column is selected
    // without EPSG_CODE. Datums are attached by LEFT JOIN, so a system with no matching datum
    // keeps its row and gets empty cells; an axis subquery that finds nothing also gives an empty
    // cell.
    static const std::vector<TableQuery> queries = {
        {"pcs.csv",
         {"COORD_REF_SYS_CODE", "COORD_REF_SYS_NAME", "UOM_CODE", "COORD_OP_CODE",
          "SOURCE_GEOGCRS_CODE", "DEPRECATED", "AXIS_1_ORIENTATION", "AXIS_2_ORIENTATION"},
         "SELECT p.code, p.name, " AXIS_UNIT("p") ", " EPSG_CODE("p.conversion_") ", " EPSG_CODE(
             "p.geodetic_crs_") ", p.deprecated, " AXIS_ORIENTATION("p",
                                                                    0) ", " AXIS_ORIENTATION("p",
                                                                                             1) " F"
                                                                                                "RO"
                                                                                                "M "
                                                                                                "pr"
                                                                                                "oj"
                                                                                                "ec"
                                                                                                "te"
                                                                                                "d_"
                                                                                                "cr"
                                                                                                "s "
                                                                                                "p "
                                                                                                "WH"
                                                                                                "ER"
                                                                                                "E "
                                                                                                "p."
                                                                                                "au"
                                                                                                "th"
                                                                                                "_n"
                                                                                                "am"
                                                                                                "e "
                                                                                                "= "
                                                                                                "'E"
                                                                                                "PS"
                                                                                                "G'"
                                                                                                " O"
                                                                                                "RD"
                                                                                                "ER"
                                                                                                " B"
                                                                                                "Y "
                                                                                                "p."
                                                                                                "co"
                                                                                                "d"
                                                                                                "e",
         32766},
        // Geographic 2D systems, and every other geodetic system that a
        // projected system is based on, so that each base can be found.
        {"gcs.csv",
         {"COORD_REF_SYS_CODE", "COORD_REF_SYS_NAME", "DATUM_CODE", "PRIME_MERIDIAN_CODE",
          "UOM_CODE", "DEPRECATED"},
         "SELECT g.code, g.name, " EPSG_CODE("g.datum_") ", " EPSG_CODE(
             "d.prime_meridian_") ", " AXIS_UNIT("g") ", g.deprecated"
                                                      " FROM geodetic_crs g LEFT JOIN "
                                                      "geodetic_datum d"
                                                      " ON d.auth_name = g.datum_auth_name AND "
                                                      "d.code = g.datum_code"
                                                      " WHERE g.auth_name = 'EPSG' AND (g.type = "
                                                      "'geographic 2D' OR EXISTS ("
                                                      "SELECT 1 FROM projected_crs p WHERE "
                                                      "p.auth_name = 'EPSG'"
                                                      " AND p.geodetic_crs_auth_name = g.auth_name "
                                                      "AND p.geodetic_crs_code = g.code))"
                                                      " ORDER BY g.code",
         INT_MAX},
        {"datum.csv",
         {"DATUM_CODE", "DATUM_NAME", "ELLIPSOID_CODE", "PRIME_MERIDIAN_CODE", "DEPRECATED"},
         "SELECT code, name, " EPSG_CODE("ellipsoid_") ", " EPSG_CODE(
             "prime_meridian_") ", deprecated FROM geodetic_datum WHERE auth_name = 'EPSG' ORDER "
                                "BY code",
         INT_MAX},
        {"ellipsoid.csv",
         {"ELLIPSOID_CODE", "ELLIPSOID_NAME", "SEMI_MAJOR_AXIS", "SEMI_MINOR_AXIS",
          "INV_FLATTENING", "UOM_CODE", "DEPRECATED"},
         "SELECT code, name, semi_major_axis, semi_minor_axis, inv_flattening, " EPSG_CODE(
             "uom_") ", deprecated FROM ellipsoid WHERE auth_name = 'EPSG' ORDER BY code",
         INT_MAX},
        {"prime_meridian.csv",
         {"PRIME_MERIDIAN_CODE", "PRIME_MERIDIAN_NAME", "GREENWICH_LONGITUDE", "UOM_CODE",
          "DEPRECATED"},
         "SELECT code, name, longitude, " EPSG_CODE(
             "uom_") ", deprecated FROM prime_meridian WHERE auth_name = 'EPSG' ORDER BY code",
         INT_MAX},
        // The database keeps one factor per unit: it becomes FACTOR_B over a
        // FACTOR_C of 1, so that B / C is exactly that double.
        {"unit_of_measure.csv",
         {"UOM_CODE", "UNIT_OF_MEAS_NAME", "UNIT_OF_MEAS_TYPE", "FACTOR_B", "FACTOR_C",
          "DEPRECATED"},
         "SELECT code, name, type, conv_factor,"
         " CASE WHEN conv_factor IS NOT NULL THEN 1 END, deprecated"
         " FROM unit_of_measure WHERE auth_name = 'EPSG' ORDER BY code",
         INT_MAX},
        // Vertical systems, with their datum's name: the keys name a
        // vertical system by its code alone.
        {"vertcs.csv",
         {"COORD_REF_SYS_CODE", "COORD_REF_SYS_NAME", "DATUM_CODE", "DATUM_NAME", "UOM_CODE",
          "DEPRECATED"},
         "SELECT v.code, v.name, " EPSG_CODE("v.datum_") ", d.name, " AXIS_UNIT(
             "v") ", v.deprecated"
                  " FROM vertical_crs v LEFT JOIN vertical_datum d"
                  " ON d.auth_name = v.datum_auth_name AND d.code = v.datum_code"
                  " WHERE v.auth_name = 'EPSG' ORDER BY v.code",
         32766},
        {"projop_wparm.csv",
         {"COORD_OP_CODE",     "COORD_OP_NAME",     "COORD_OP_METHOD_CODE", "PARAMETER_CODE_1",
          "PARAMETER_VALUE_1", "PARAMETER_UOM_1",   "PARAMETER_CODE_2",     "PARAMETER_VALUE_2",
          "PARAMETER_UOM_2",   "PARAMETER_CODE_3",  "PARAMETER_VALUE_3",    "PARAMETER_UOM_3",
          "PARAMETER_CODE_4",  "PARAMETER_VALUE_4", "PARAMETER_UOM_4",      "PARAMETER_CODE_5",
          "PARAMETER_VALUE_5", "PARAMETER_UOM_5",   "PARAMETER_CODE_6",     "PARAMETER_VALUE_6",
          "PARAMETER_UOM_6",   "PARAMETER_CODE_7",  "PARAMETER_VALUE_7",    "PARAMETER_UOM_7",
          "DEPRECATED"},
         "SELECT code, name, " EPSG_CODE("method_") PARAMETER(1) PARAMETER(2) PARAMETER(3)
             PARAMETER(4) PARAMETER(5) PARAMETER(6) PARAMETER(
                 7) ", deprecated FROM conversion_table WHERE auth_name = 'EPSG' ORDER BY code",
         INT_MAX},
    };
    return queries;
}

#undef AXIS_UNIT
#undef AXIS_ORIENTATION
#undef EPSG_CODE
#undef PARAMETER

// The integer value of a whole cell, or nothing when it is not one.
std::optional<long long> WholeInteger(const Cell &cell)
{
    // A null cell has no string to look into, so this test must come before the calls to data()
    // and size().
    if (!cell || cell->empty())
        return std::nullopt;
    long long value = 0;
    const char *first = cell->data();
    const char *last = first + cell->size();
    const auto result = std::from_chars(first, last, value);
    // Both tests are needed: the error code covers text without digits and values too large for
    // long long, the end pointer covers leftovers. "4326" is read to its end and accepted; "4326a"
    // gives 4326 but stops at the a, and "12.5" stops at the point, so both are refused.
    if (result.ec != std::errc() || result.ptr != last)
        return std::nullopt;
    return value;
}

// Rows with a usable key go to keyed and end up in the text; the others leave only a line in
// left_out with the reason. Throws DbError when nothing is kept, so a returned table has at least
// one record below its header.
CsvTable MakeTable(SqliteDb &db, const TableQuery &table_query)
{
    CsvTable table;
    table.file_name = table_query.file_name;

    // Each row travels with its parsed key so that the sort compares numbers. As text "10001"
    // would come before "4326"; as integers 4326 comes first. Rows with equal keys are all kept,
    // in the order the query gave them.
    std::vector<std::pair<long long, Row>> keyed;
    for (Row &row : db.Query(table_query.sql)) {
        const std::optional<long long> key = WholeInteger(row.front());
        const std::string shown = row.front().value_or("(null)");
        // The missing key is tested first because the comparisons dereference it. Zero and
        // negative codes are refused here, and the limit is tested next: in pcs.csv a key of 40000
        // is reported as "40000 (above 32766)".
        if (!key || *key < 1)
            table.left_out.push_back(shown + " (not a positive integer code)");
        else if (*key > table_query.max_key)
            table.left_out.push_back(shown + " (above " + std::to_string(table_query.max_key) +
                                     ")");
        else
            keyed.emplace_back(*key, std::move(row));
    }
    // This looks at kept rows, not rows returned, so a table whose keys were all refused fails in
    // the same way as one without rows.
    if (keyed.empty())
        throw DbError(db.Path() + ": no EPSG entries for " + table_query.file_name +
                      " (is this a PROJ database with the EPSG tables?)");
    // The query sorts already; sorting by the integer value here keeps the
    // ascending order that the readers' binary search needs, whatever the
    // database's collation did.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });

    std::vector<Cell> header(table_query.header.begin(), table_query.header.end());
    AppendRecord(table.text, header);
    for (const auto &entry : keyed)
        AppendRecord(table.text, entry.second);
    // Counts records only: the header line and the rows in left_out are not part of it.
    table.row_count = keyed.size();
    return table;
}

} // namespace

// A key that is absent from the metadata leaves its member empty and is not an error here; Run
// decides whether an empty version matters.
EpsgVersion ReadEpsgVersion(SqliteDb &db)
{
    EpsgVersion version;
    for (const Row &row : db.Query("SELECT key, value FROM metadata"
                                   " WHERE key IN ('EPSG.VERSION', 'EPSG.DATE') ORDER BY key")) {
        // The size is tested before the cells are indexed, and the cells before they are
        // dereferenced. A row with a null key or value is passed over, which leaves that member
        // empty.
        if (row.size() != 2 || !row[0] || !row[1])
            continue;
        // The WHERE clause lets just two keys through, so the else branch can only mean EPSG.DATE.
        // A further key in the query would need its own test here, or it would overwrite the date.
        if (*row[0] == "EPSG.VERSION")
            version.version = *row[1];
        else
            version.date = *row[1];
    }
    return version;
}

std::vector<CsvTable> MakeEpsgTables(SqliteDb &db)
{
    // A plain BEGIN in SQLite is deferred: the first SELECT takes the read lock, and the queries
    // after it see that same state until COMMIT. Without it a concurrent update between two
    // queries could leave pcs.csv naming a base system that gcs.csv lacks.
    db.Execute("BEGIN");
    std::vector<CsvTable> tables;
    // If one table throws, those made so far are dropped with the vector, so the caller gets the
    // full set or none.
    for (const TableQuery &table_query : TableQueries())
        tables.push_back(MakeTable(db, table_query));
    db.Execute("COMMIT");
    return tables;
}

} // namespace orvo::tools::epsgcsv
