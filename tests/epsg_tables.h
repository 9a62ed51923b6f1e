// Helpers for the EPSG lookup tests: a private table directory under the
// test temp dir, pointed at by ORVO_CSV for the life of a fixture, and
// names taken over from the lookups.
#ifndef ORVO_TESTS_EPSG_TABLES_H
#define ORVO_TESTS_EPSG_TABLES_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "orvo.h"

namespace epsg_test {

namespace fs = std::filesystem;

// A directory of its own per test process: test programs run in parallel.
inline fs::path MakeTableDir()
{
    const char *root = std::getenv("ORVO_TEST_TMP");
    fs::path base = root != nullptr && *root != '\0' ? fs::path(root) : fs::temp_directory_path();
    fs::create_directories(base);
    std::string pattern = (base / "epsg-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        return {};
    return fs::path(buffer.data());
}

inline void WriteTable(const fs::path &dir, const std::string &name, const std::string &text)
{
    std::ofstream out(dir / name, std::ios::binary);
    out << text;
}

inline fs::path BundledTableDir() { return fs::path(ORVO_SOURCE_DIR) / "data" / "epsg_csv"; }

inline bool HaveBundledTables()
{
    return fs::exists(BundledTableDir() / "pcs.csv") && fs::exists(BundledTableDir() / "gcs.csv");
}

// Takes a name handed out by a lookup, releases it and resets the pointer
// so that the next lookup can be checked for writing none.
inline std::string TakeName(char *&name)
{
    std::string text = name != nullptr ? name : "(null)";
    _ORVOFree(name);
    name = nullptr;
    return text;
}

// Base of the fixtures: every test starts from an empty cache, no hook and
// ORVO_CSV naming `dir`, and leaves no table cached behind it.
class TableDirTest : public ::testing::Test {
protected:
    void UseDir(const fs::path &dir)
    {
        orvoCSVDeaccess(nullptr);
        orvoSetCSVFilenameHook(nullptr);
        setenv("ORVO_CSV", dir.c_str(), 1);
    }

    void TearDown() override
    {
        orvoCSVDeaccess(nullptr);
        orvoSetCSVFilenameHook(nullptr);
        unsetenv("ORVO_CSV");
        if (!own_dir_.empty()) {
            std::error_code ignored;
            fs::remove_all(own_dir_, ignored);
        }
    }

    // A new empty directory, removed after the test.
    const fs::path &OwnDir()
    {
        if (own_dir_.empty())
            own_dir_ = MakeTableDir();
        return own_dir_;
    }

private:
    fs::path own_dir_;
};

} // namespace epsg_test

#endif
