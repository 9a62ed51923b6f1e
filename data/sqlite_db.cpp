/*
 * Opens an SQLite file read-only, runs constant statements and returns the rows as text cells. The
 * handle is opened in the constructor, shared by every call and closed in the destructor. Failed
 * calls go through Fail, which reads the message from that handle and so must run before anything
 * else uses it.
 */
#include "sqlite_db.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "csv_text.h"

namespace orvo::tools::epsgcsv {

namespace {

struct StatementCloser {
    void operator()(sqlite3_stmt *stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

Cell CellText(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL: return std::nullopt;
    case SQLITE_INTEGER: return std::to_string(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT: return FormatDouble(sqlite3_column_double(stmt, column));
    default: {
        // sqlite3_column_text comes first because it may convert the value, and the byte count is
        // that of the converted text. Using the count keeps embedded zero bytes.
        const unsigned char *text = sqlite3_column_text(stmt, column);
        const int size = sqlite3_column_bytes(stmt, column);
        return std::string(reinterpret_cast<const char *>(text), static_cast<std::size_t>(size));
    }
    }
}

} // namespace

SqliteDb::SqliteDb(const std::string &path) : path_(path)
{
    // SQLite would report a missing file only as "unable to open"; say
    // what is wrong in the user's terms.
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        throw DbError(path + ": cannot read the database: " + std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        throw DbError(path + ": not a database file");
    const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = path + ": cannot open the database: " +
                              (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
        // A failed open usually still leaves a handle to close, and the destructor does not run
        // when a constructor throws. The message is copied beforehand because it belongs to the
        // handle.
        sqlite3_close(db_);
        db_ = nullptr;
        throw DbError(message);
    }
}

SqliteDb::~SqliteDb() { sqlite3_close(db_); }

void SqliteDb::Fail(const char *what, const char *sql)
{
    std::string message = path_ + ": " + what + ": " + sqlite3_errmsg(db_);
    // The hint is added only when sql was passed, which Query does for a failed prepare, such as
    // on a table that does not exist.
    if (sqlite3_errcode(db_) == SQLITE_ERROR && sql)
        message += " (is this a PROJ database with the EPSG tables?)";
    throw DbError(message);
}

std::vector<Row> SqliteDb::Query(const char *sql)
{
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &raw, nullptr) != SQLITE_OK)
        Fail("cannot read the tables", sql);
    // Owned from here on, so the statement is finalized even when Fail throws in the loop.
    Statement stmt(raw);
    const int columns = sqlite3_column_count(stmt.get());
    std::vector<Row> rows;
    for (;;) {
        const int rc = sqlite3_step(stmt.get());
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            Fail("cannot read the tables", nullptr);
        Row row;
        row.reserve(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c)
            row.push_back(CellText(stmt.get(), c));
        rows.push_back(std::move(row));
    }
    return rows;
}

void SqliteDb::Execute(const char *sql)
{
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail("cannot read the database", nullptr);
}

} // namespace orvo::tools::epsgcsv
