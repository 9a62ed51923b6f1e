// Test fixtures for code that reads the EPSG tables:
//  - CsvTables: a temporary table directory made from small CSV texts and
//    installed as the CSV search path (filename hook) while it lives; with
//    no files it stands for a machine without tables.
//  - BundledTablesDir: the committed EPSG tables, or empty when absent.
//  - NewKeyHandle: an empty handle without a TIFF file, for ORVOKeySet.
#ifndef ORVO_TESTS_SUPPORT_CSV_TABLES_FIXTURE_H
#define ORVO_TESTS_SUPPORT_CSV_TABLES_FIXTURE_H

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include "orvo.h"
#include "support/tiff_fixture.h"

namespace orvo_test {

class CsvTables {
public:
    // Tables are looked up in dir (a new empty directory when none given).
    explicit CsvTables(std::string dir = {}) : dir_(std::move(dir))
    {
        if (dir_.empty())
            dir_ = temp_.path();
        orvoCSVDeaccess(nullptr);
        Dir() = dir_;
        orvoSetCSVFilenameHook(&Hook);
    }
    ~CsvTables()
    {
        orvoCSVDeaccess(nullptr);
        orvoSetCSVFilenameHook(nullptr);
    }
    CsvTables(const CsvTables &) = delete;
    CsvTables &operator=(const CsvTables &) = delete;

    // Writes (or replaces) one table file.
    void Write(std::string_view name, std::string_view text) const
    {
        std::ofstream out(dir_ + "/" + std::string(name), std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::string Path(std::string_view name) const { return dir_ + "/" + std::string(name); }

private:
    static std::string &Dir()
    {
        static std::string dir;
        return dir;
    }
    static const char *Hook(const char *basename)
    {
        static std::string path;
        path = Dir() + "/" + basename;
        return path.c_str();
    }

    TempDir temp_;
    std::string dir_;
};

// data/epsg_csv of the source tree when it holds pcs.csv, else "".
inline std::string BundledTablesDir()
{
    const std::string dir = std::string(ORVO_SOURCE_DIR) + "/data/epsg_csv";
    struct stat st;
    return stat((dir + "/pcs.csv").c_str(), &st) == 0 ? dir : std::string();
}

inline HandlePtr NewKeyHandle() { return HandlePtr(ORVONewX(nullptr, 0)); }

} // namespace orvo_test

#endif
