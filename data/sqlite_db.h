// Read-only access to an SQLite database for the table generator: open,
// run one constant query, get every row as text cells.
#ifndef ORVO_DATA_SQLITE_DB_H
#define ORVO_DATA_SQLITE_DB_H

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;

namespace orvo::tools::epsgcsv {

// Any failure to open or read the database; what() is a full sentence
// fit for the user.
class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One result cell: null (no value) or its text.  Integers are written in
// decimal, reals as the shortest text that reads back to the same double,
// text as stored.
using Cell = std::optional<std::string>;
using Row = std::vector<Cell>;

class SqliteDb {
public:
    // Opens an existing file read-only; the path is used as a plain file
    // name (never as a URI).  Throws DbError when the file is missing,
    // unreadable or not an SQLite database.
    explicit SqliteDb(const std::string &path);
    ~SqliteDb();
    SqliteDb(const SqliteDb &) = delete;
    SqliteDb &operator=(const SqliteDb &) = delete;

    // Runs a statement made of constant text only (no outside input ever
    // goes into SQL) and returns all its rows.
    std::vector<Row> Query(const char *sql);
    // Runs a statement that returns no rows (BEGIN, COMMIT).
    void Execute(const char *sql);

    const std::string &Path() const { return path_; }

private:
    [[noreturn]] void Fail(const char *what, const char *sql);

    std::string path_;
    sqlite3 *db_ = nullptr;
};

} // namespace orvo::tools::epsgcsv

#endif
