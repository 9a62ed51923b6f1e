// orvo-epsg-csv: writes the EPSG CSV tables that liborvo reads (pcs.csv,
// gcs.csv, datum.csv, ellipsoid.csv, prime_meridian.csv,
// unit_of_measure.csv, vertcs.csv, projop_wparm.csv) from PROJ's SQLite
// database.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "epsg_tables.h"
#include "output_dir.h"
#include "sqlite_db.h"

namespace orvo::tools {
namespace {

constexpr const char *kDefaultDatabase = "/usr/share/proj/proj.db";

void PrintUsage(std::FILE *to)
{
    std::fprintf(to,
                 "usage: orvo-epsg-csv [--proj-db PATH] OUTPUT_DIR\n"
                 "       orvo-epsg-csv [--proj-db PATH] --epsg-version\n"
                 "Writes the EPSG CSV tables read by liborvo into OUTPUT_DIR (created when\n"
                 "missing; other files in it are kept), from PROJ's database (default %s).\n"
                 "--epsg-version prints the EPSG version the database holds.\n",
                 kDefaultDatabase);
}

// After ParseOptions succeeds without help, exactly one of an output directory and version_only
// was given.
struct Options {
    std::string database = kDefaultDatabase;
    std::string output_dir;
    bool version_only = false;
};

// False on a usage error, after saying why.
bool ParseOptions(int argc, char **argv, Options &options, bool &help)
{
    help = false;
    bool have_output = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Help ends parsing at once, skipping later arguments and the closing checks: "--help
        // --bogus" prints the help, while "--bogus --help" is a usage error.
        if (arg == "--help" || arg == "-h") {
            help = true;
            return true;
        }
        if (arg == "--epsg-version") {
            options.version_only = true;
        } else if (arg == "--proj-db") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "orvo-epsg-csv: --proj-db needs a path\n");
                return false;
            }
            // Stepping i past the value keeps the loop from taking it for the output directory; a
            // repeated option replaces the earlier path.
            options.database = argv[++i];
        } else if (arg.substr(0, 10) == "--proj-db=") {
            // The prefix "--proj-db=" is 10 characters long, so "--proj-db=a.db" leaves "a.db".
            // Nothing after the equals sign gives an empty path, which the last check refuses.
            options.database = std::string(arg.substr(10));
        } else if (!arg.empty() && arg.front() == '-' && arg != "-") {
            std::fprintf(stderr, "orvo-epsg-csv: unknown option %s\n", argv[i]);
            return false;
        } else if (have_output) {
            std::fprintf(stderr, "orvo-epsg-csv: more than one output directory given\n");
            return false;
        } else {
            options.output_dir = argv[i];
            have_output = true;
        }
    }
    // The two flags must differ. Both false means neither a directory nor --epsg-version was
    // given, both true means they were combined; since they are equal here, have_output alone
    // picks the message.
    if (options.version_only == have_output) {
        std::fprintf(stderr, have_output
                                 ? "orvo-epsg-csv: --epsg-version takes no output directory\n"
                                 : "orvo-epsg-csv: no output directory given\n");
        return false;
    }
    if (options.database.empty()) {
        std::fprintf(stderr, "orvo-epsg-csv: empty database path\n");
        return false;
    }
    return true;
}

int Run(const Options &options)
{
    epsgcsv::SqliteDb db(options.database);
    // Read in both modes, but an empty version is an error only for --epsg-version; the table run
    // prints "(version unknown)" and goes on.
    const epsgcsv::EpsgVersion version = epsgcsv::ReadEpsgVersion(db);
    if (options.version_only) {
        if (version.version.empty())
            throw epsgcsv::DbError(options.database + ": the database names no EPSG version");
        std::printf("%s\n", version.version.c_str());
        return 0;
    }

    // Everything is read before anything is written, so a bad database
    // leaves no trace on disk.
    const std::vector<epsgcsv::CsvTable> tables = epsgcsv::MakeEpsgTables(db);
    // The texts are copied, not moved, because the summary below still needs each table's name and
    // size.
    std::vector<epsgcsv::OutputFile> files;
    files.reserve(tables.size());
    for (const auto &table : tables)
        files.push_back({table.file_name, table.text});
    // Throws on failure, so the summary is printed only after the files have been published.
    epsgcsv::PublishFiles(options.output_dir, files);

    std::printf("EPSG %s (%s) from %s into %s\n",
                version.version.empty() ? "(version unknown)" : version.version.c_str(),
                version.date.empty() ? "date unknown" : version.date.c_str(),
                options.database.c_str(), options.output_dir.c_str());
    for (const auto &table : tables) {
        std::printf("  %-20s %6zu rows, %8zu bytes\n", table.file_name.c_str(), table.row_count,
                    table.text.size());
        // Left-out codes are reported on standard output and do not change the exit status.
        for (const auto &key : table.left_out)
            std::printf("    left out: %s\n", key.c_str());
    }
    return 0;
}

} // namespace
} // namespace orvo::tools

using namespace orvo::tools;

// Exit status: 0 for success or requested help, 1 for a failure while running, 2 for a usage
// error, whose usage text goes to stderr.
int main(int argc, char **argv)
{
    Options options;
    bool help = false;
    if (!ParseOptions(argc, argv, options, help)) {
        PrintUsage(stderr);
        return 2;
    }
    if (help) {
        PrintUsage(stdout);
        return 0;
    }
    // DbError and OutputError both derive from std::exception through std::runtime_error, so this
    // one handler covers them.
    try {
        return Run(options);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "orvo-epsg-csv: %s\n", error.what());
        return 1;
    }
}
