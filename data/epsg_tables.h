// The eight EPSG tables the library reads, made from a PROJ database.
#ifndef ORVO_DATA_EPSG_TABLES_H
#define ORVO_DATA_EPSG_TABLES_H

#include <string>
#include <vector>

#include "sqlite_db.h"

namespace orvo::tools::epsgcsv {

struct CsvTable {
    std::string file_name; // "pcs.csv", ...
    std::string text;      // header and records, ready to be written
    std::size_t row_count = 0;
    std::vector<std::string> left_out; // key texts not written, with why
};

struct EpsgVersion {
    std::string version; // "v10.076"; empty when the database does not say
    std::string date;    // "2022-08-31"
};

EpsgVersion ReadEpsgVersion(SqliteDb &db);

// Reads every table in one read transaction, so that all of them come from
// the same state of the database.  Throws DbError when a table is missing
// or holds no EPSG entry at all.
std::vector<CsvTable> MakeEpsgTables(SqliteDb &db);

} // namespace orvo::tools::epsgcsv

#endif
