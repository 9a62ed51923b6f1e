#include "tool_support.h"

#include "proj_bridge.h"

#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <new>
#include <utility>

namespace orvo::tools {
namespace {

const char *g_program = "orvo";
std::string g_current_file;
// Names of the files libtiff has open, by the client handle that its
// messages carry (the descriptor, for files opened with XTIFFFdOpen).
std::map<thandle_t, std::string> g_open_files;
int g_tiff_errors = 0;
int g_warnings = 0;
int g_data_loss = 0;
std::string g_tables_dir;
std::string g_tables_source; // how the directory was chosen, for messages
// The first table a lookup could not open, since it was last reported or
// forgotten: each argument of a tool is judged by its own lookups.
std::string g_missing_table;

// libtiff often repeats the file name at the start of its message, or
// passes it as the module; both are dropped so that the file appears once.
const std::string &FileOf(thandle_t handle)
{
    auto it = g_open_files.find(handle);
    return it != g_open_files.end() ? it->second : g_current_file;
}

std::string TiffReason(const std::string &file, const char *module, const char *fmt, va_list ap)
{
    char text[1024];
    std::vsnprintf(text, sizeof text, fmt, ap);
    std::string_view message(text);
    if (!file.empty() && message.size() > file.size() + 1 &&
        message.substr(0, file.size()) == file && message.substr(file.size(), 2) == ": ") {
        message.remove_prefix(file.size() + 2);
    }
    std::string reason;
    if (module != nullptr && *module != '\0' && file != module) {
        reason += module;
        reason += ": ";
    }
    reason += message;
    return reason;
}

void TiffError(thandle_t handle, const char *module, const char *fmt, va_list ap)
{
    ++g_tiff_errors;
    const std::string &file = FileOf(handle);
    Report(file, TiffReason(file, module, fmt, ap));
}

// libtiff warnings after which every value of the file is still there.
bool LosesNothing(const char *fmt)
{
    static const char *const kHarmless[] = {
        "Invalid TIFF directory; tags are not sorted in ascending order",
        "Nonstandard tile",
    };
    for (const char *text : kHarmless) {
        if (std::strstr(fmt, text) != nullptr)
            return true;
    }
    return false;
}

void TiffWarning(thandle_t handle, const char *module, const char *fmt, va_list ap)
{
    // Private tags are normal in GeoTIFF files and are carried over as
    // they are; libtiff's note that it met one is noise here.
    if (std::strncmp(fmt, "Unknown field with tag", 22) == 0)
        return;
    if (!LosesNothing(fmt))
        ++g_data_loss;
    const std::string &file = FileOf(handle);
    Warn(file, TiffReason(file, module, fmt, ap));
}

void LibraryError(int /*eclass*/, int /*errnum*/, const char *msg)
{
    Report(g_current_file, msg != nullptr ? msg : "error");
}

// What the library makes of the table at path: it takes only a regular
// file that opens for reading and begins with a header line naming its
// fields.
struct TableCheck {
    bool usable = false;
    std::string problem; // why not, when something of that name is there
};

TableCheck CheckTable(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return {false, errno == ENOENT ? "" : std::strerror(errno)};
    if (S_ISDIR(st.st_mode))
        return {false, "a directory, not a table file"};
    if (!S_ISREG(st.st_mode))
        return {false, "not a regular file"};
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {false, std::strerror(errno)};
    // The header: anything but blanks before the first line end.
    TableCheck check{false, st.st_size == 0 ? "the file is empty" : "no header line"};
    char block[512];
    bool line_end = false;
    ssize_t got = 0;
    while (!line_end && (got = read(fd, block, sizeof block)) > 0) {
        for (ssize_t i = 0; i < got && !line_end; ++i) {
            if (block[i] == '\n' || block[i] == '\r') {
                line_end = true;
            } else if (block[i] != ' ' && block[i] != '\t') {
                check = {true, ""};
                line_end = true;
            }
        }
    }
    if (got < 0)
        check = {false, std::strerror(errno)};
    close(fd);
    return check;
}

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Every table path goes through here, so a lookup that needs a missing
// table is noted.  Override tables are optional, the datum table may be
// the older gdal_datum.csv, and tables made before vertcs.csv lack it (a
// vertical code is then one the tables do not hold).  Each name is worked
// out once: the library asks for a path on every table lookup.
struct TableName {
    std::string path;
    // For a table that is needed and cannot be used: what is noted, the
    // path and, for a file that is there, why the library refuses it.
    std::string missing;
};
std::map<std::string, TableName, std::less<>> g_table_names;

const char *TablePath(const char *basename)
{
    const std::string_view base = basename != nullptr ? basename : "";
    auto it = g_table_names.find(base);
    if (it == g_table_names.end()) {
        std::string path = g_tables_dir + "/" + std::string(base);
        const bool optional =
            EndsWith(base, ".override.csv") || base == "gdal_datum.csv" || base == "vertcs.csv" ||
            (base == "datum.csv" && CheckTable(g_tables_dir + "/gdal_datum.csv").usable);
        std::string missing;
        if (!optional) {
            const TableCheck check = CheckTable(path);
            if (!check.usable)
                missing = check.problem.empty() ? path : path + ": " + check.problem;
        }
        it =
            g_table_names.emplace(std::string(base), TableName{std::move(path), std::move(missing)})
                .first;
    }
    const TableName &name = it->second;
    if (!name.missing.empty())
        NoteMissingTable(name.missing);
    return name.path.c_str();
}

std::string DirectoryOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

void InitTool(const char *program)
{
    g_program = program;
    // Only the handlers that learn which file a message is about.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandlerExt(TiffError);
    TIFFSetWarningHandlerExt(TiffWarning);
    orvoCPLSetErrorHandler(LibraryError);
    XTIFFInitialize();
}

const char *ProgramName() { return g_program; }

void SetCurrentFile(std::string_view file) { g_current_file.assign(file); }

void Report(std::string_view file, std::string_view message)
{
    std::string line = g_program;
    line += ": ";
    if (!file.empty()) {
        line += file;
        line += ": ";
    }
    line += message;
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    line += '\n';
    std::fflush(stdout);
    std::fputs(line.c_str(), stderr);
}

int TiffErrorCount() { return g_tiff_errors; }

void Warn(std::string_view file, std::string_view message)
{
    ++g_warnings;
    Report(file, "warning: " + std::string(message));
}

void Note(std::string_view file, std::string_view message)
{
    Report(file, "note: " + std::string(message));
}

int WarningCount() { return g_warnings; }

int DataLossCount() { return g_data_loss; }

int UsageError(std::string_view message)
{
    std::fprintf(stderr, "%s: %.*s\nTry '%s --help' for more information.\n", g_program,
                 static_cast<int>(message.size()), message.data(), g_program);
    return kExitUsage;
}

int OptionError(int c, char **argv)
{
    const char *arg = optind > 0 ? argv[optind - 1] : "";
    std::string option;
    if (std::strncmp(arg, "--", 2) == 0) {
        option = arg;
        const size_t eq = option.find('=');
        if (eq != std::string::npos)
            option.resize(eq);
    } else if (optopt != 0) {
        option = std::string("-") + static_cast<char>(optopt);
    } else {
        option = arg;
    }
    return UsageError(c == ':' ? "option '" + option + "' requires an argument"
                               : "unknown option '" + option + "'");
}

std::optional<long> ParseInteger(std::string_view text, long min, long max)
{
    long value = 0;
    const char *first = text.data();
    const char *last = text.data() + text.size();
    if (first != last && *first == '+')
        ++first;
    auto [end, ec] = std::from_chars(first, last, value);
    if (text.empty() || ec != std::errc() || end != last || value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

bool SetUpTables(const std::string &dir)
{
    if (dir.empty()) {
        // The library's own choice, asked for once; the hook then stands in
        // for the search so that missing tables are noted.
        orvoSetCSVFilenameHook(nullptr);
        g_tables_dir = DirectoryOf(orvoCSVFilename("pcs.csv"));
        g_table_names.clear();
        const char *env = std::getenv("ORVO_CSV");
        if (env != nullptr) {
            g_tables_source = std::string("ORVO_CSV=") + env;
        } else {
            g_tables_source = "";
            for (int i = 0; orvoCSVSearchDirectory(i) != nullptr; ++i) {
                if (i > 0)
                    g_tables_source += ", ";
                g_tables_source += orvoCSVSearchDirectory(i);
            }
        }
        orvoSetCSVFilenameHook(TablePath);
        return true;
    }
    struct stat st;
    if (stat(dir.c_str(), &st) != 0) {
        Report(dir, std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        Report(dir, "not a directory");
        return false;
    }
    if (access(dir.c_str(), R_OK | X_OK) != 0) {
        Report(dir, std::strerror(errno));
        return false;
    }
    g_tables_dir = dir;
    g_table_names.clear();
    while (g_tables_dir.size() > 1 && g_tables_dir.back() == '/') {
        g_tables_dir.pop_back();
    }
    g_tables_source = "--csv " + dir;
    orvoSetCSVFilenameHook(TablePath);
    return true;
}

bool ReportMissingTables(std::string_view file)
{
    const std::string missing = TakeMissingTable();
    if (missing.empty())
        return false;
    Report(file, "cannot open the EPSG table " + missing + " (tables looked for in: " +
                     g_tables_source + "); name the tables directory with --csv DIR or ORVO_CSV");
    return true;
}

std::string TakeMissingTable() { return std::exchange(g_missing_table, std::string()); }

void NoteMissingTable(const std::string &path)
{
    if (g_missing_table.empty())
        g_missing_table = path;
}

void TiffCloser::operator()(TIFF *tif) const
{
    const thandle_t handle = TIFFClientdata(tif);
    XTIFFClose(tif);
    g_open_files.erase(handle);
}

TiffPtr OpenTiffDescriptor(int fd, const std::string &name, const char *mode)
{
    const thandle_t handle = reinterpret_cast<thandle_t>(static_cast<intptr_t>(fd));
    g_open_files[handle] = name;
    TIFF *tif = XTIFFFdOpen(fd, name.c_str(), mode);
    if (tif == nullptr)
        g_open_files.erase(handle);
    return TiffPtr(tif);
}

TiffPtr OpenTiffForReading(const std::string &path, std::uint64_t *size)
{
    SetCurrentFile(path);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Report(path, std::strerror(errno));
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        Report(path, std::strerror(errno));
        close(fd);
        return nullptr;
    }
    if (S_ISDIR(st.st_mode)) {
        Report(path, std::strerror(EISDIR));
        close(fd);
        return nullptr;
    }
    if (size != nullptr)
        *size = static_cast<std::uint64_t>(st.st_size);
    // libtiff owns the descriptor once the open succeeds and closes it in
    // XTIFFClose; a failed open leaves it to us.
    const int errors_before = g_tiff_errors;
    TiffPtr tif = OpenTiffDescriptor(fd, path, "rmc");
    if (!tif) {
        if (g_tiff_errors == errors_before)
            Report(path, "not a TIFF file");
        close(fd);
    }
    return tif;
}

void PrintVersion() { std::printf("%s %s\n", g_program, ORVO_VERSION_STRING); }

int RunMain(int (*main)(int, char **), int argc, char **argv)
{
    // The messages are written without allocating: memory may be short.
    try {
        return main(argc, argv);
    } catch (const std::bad_alloc &) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: out of memory\n", g_program);
    } catch (const BridgeUnavailable &e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: %s\n", g_program, e.what());
    } catch (const std::exception &e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: internal error: %s\n", g_program, e.what());
    }
    return kExitFailure;
}

} // namespace orvo::tools
