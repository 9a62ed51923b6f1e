// Where the EPSG CSV files are: the filename hook, the ORVO_CSV directory,
// or the first directory of the search list that holds pcs.csv: the
// library's own tables (installed with it, or in the tree it was built
// from), then a fixed list of places.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orvo.h"
#include "port/csv.h"
#include "port/csv_search.h"

namespace orvo::port {
namespace {

constexpr std::size_t kPathBufferSize = 512;

// Whether every component of a path (between its slashes) is a name: none
// is empty, "." or "..".
bool NamesOnly(std::string_view path)
{
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t stop = path.find('/', start);
        if (stop == std::string_view::npos)
            stop = path.size();
        const std::string_view part = path.substr(start, stop - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = stop + 1;
    }
    return true;
}

// The tables directory of the library file at library (an absolute path
// of names only) and relative (leading ".." components, then names only),
// as std::filesystem's lexically normal form of the directory joined with
// relative gives it, without its cost at every start: each leading ".."
// takes the last name of the directory away (none above the root).
// False for any other form, left to std::filesystem.
bool PlainTablesDirectory(std::string_view library, std::string_view relative, std::string *dir)
{
    if (library.size() < 2 || library[0] != '/' || !NamesOnly(library.substr(1)))
        return false;
    std::string_view parent = library.substr(0, library.rfind('/'));
    constexpr std::string_view kUp = "../";
    while (relative.substr(0, kUp.size()) == kUp) {
        relative.remove_prefix(kUp.size());
        parent = parent.substr(0, parent.empty() ? 0 : parent.rfind('/'));
    }
    if (relative.empty() || !NamesOnly(relative))
        return false;
    *dir = std::string(parent) + "/" + std::string(relative);
    return true;
}

// The last path built, per thread: each thread's result stays valid until
// its own next call.  The hook is one for the process.
thread_local char g_path_buffer[kPathBufferSize] = "";
std::atomic<orvoCSVFilenameHook> g_filename_hook{nullptr};

// The definition calls and table batches the thread is inside, and the
// tables directory the search list gave within them (null: not probed
// yet).
thread_local int t_call_depth = 0;
thread_local const char *t_probed_directory = nullptr;

// The fixed places, probed after the library's own tables, and the one
// taken when no place holds pcs.csv.
const char *const kFixedDirectories[] = {
    "/usr/local/share/epsg/csv",
    "csv",
    "share/epsg_csv",
    "/usr/share/epsg_csv",
};
const char kFallbackDirectory[] = "/usr/local/share/epsg_csv";

#ifdef ORVO_TABLES_FROM_LIBDIR
// The library's own tables directory beside the library file, absolute.
// The loader may have found the file through a relative LD_LIBRARY_PATH
// entry, which names it only from the working directory of that moment:
// so it is worked out while the library loads (see kLibraryTablesAtLoad),
// before the program can change directory.  Empty when unknown.
const std::string &LibraryTablesDirectory()
{
    static const std::string dir = [] {
        Dl_info info;
        if (dladdr(reinterpret_cast<void *>(&orvoCSVFilename), &info) == 0 ||
            info.dli_fname == nullptr) {
            return std::string();
        }
        return TablesDirectoryBeside(info.dli_fname, ORVO_TABLES_FROM_LIBDIR);
    }();
    return dir;
}
const bool kLibraryTablesAtLoad = !LibraryTablesDirectory().empty();
#endif

// The library's own table directories, in the order they are probed: the
// tables directory of the prefix the library was installed to (found from
// where the library file is, so an install with another --prefix or a
// moved tree still finds them; then the configured prefix), and the tables
// of the source tree it was built from, for programs run from the build
// tree.  Worked out once; only the tests replace it.
std::vector<std::string> DefaultOwnDirectories()
{
    std::vector<std::string> dirs;
    auto add = [&dirs](const std::string &dir) {
        if (!dir.empty() && std::find(dirs.begin(), dirs.end(), dir) == dirs.end())
            dirs.push_back(dir);
    };
#ifdef ORVO_TABLES_FROM_LIBDIR
    add(LibraryTablesDirectory());
#endif
#ifdef ORVO_INSTALL_TABLES_DIR
    add(ORVO_INSTALL_TABLES_DIR);
#endif
#ifdef ORVO_BUILD_TABLES_DIR
    add(ORVO_BUILD_TABLES_DIR);
#endif
    return dirs;
}

std::vector<std::string> &OwnDirectories()
{
    static std::vector<std::string> dirs = DefaultOwnDirectories();
    return dirs;
}

// Whether dir/pcs.csv is a table the library could open: a regular file
// that the process may read, as opening it for reading would tell.  Asked
// without opening it: every probe of every definition call would otherwise
// take a file descriptor, and the threads of a process share one table of
// those under one lock (eight threads reading files spent a quarter of
// their time waiting on it).  Nor does it need a free descriptor, so a
// process that has used up its descriptors still finds its tables.
bool HoldsTables(const char *dir)
{
    const std::string probe = std::string(dir) + "/pcs.csv";
    struct stat status;
    return ::stat(probe.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           ::faccessat(AT_FDCWD, probe.c_str(), R_OK, AT_EACCESS) == 0;
}

// The first directory of the search list that holds pcs.csv, else the
// fallback.  The texts live as long as the library.
const char *ProbeTablesDirectory()
{
    for (const std::string &dir : OwnDirectories()) {
        if (HoldsTables(dir.c_str()))
            return dir.c_str();
    }
    for (const char *dir : kFixedDirectories) {
        if (HoldsTables(dir))
            return dir;
    }
    return kFallbackDirectory;
}

// Builds "dir/basename" into the calling thread's buffer (every table
// lookup comes here, so no formatting call).  A path that would not fit is
// refused rather than cut: a cut path could name another, existing file.
// The refused result is the empty path, which no open succeeds on.
const char *BuildPath(const char *dir, const char *basename)
{
    const std::size_t dir_length = std::strlen(dir);
    const std::size_t base_length = std::strlen(basename);
    if (dir_length + 1 + base_length >= kPathBufferSize) {
        g_path_buffer[0] = '\0';
        return g_path_buffer;
    }
    std::memcpy(g_path_buffer, dir, dir_length);
    g_path_buffer[dir_length] = '/';
    std::memcpy(g_path_buffer + dir_length + 1, basename, base_length + 1);
    return g_path_buffer;
}

} // namespace
} // namespace orvo::port

using namespace orvo::port;

extern "C" {

ORVO_API const char *orvoCSVFilename(const char *basename)
{
    if (basename == nullptr)
        basename = "";

    // The hook's result is handed on as it is (it never passes through the
    // shared buffer); only a null result becomes the empty path, so that
    // callers always get a text.
    if (orvoCSVFilenameHook hook = g_filename_hook.load()) {
        const char *path = hook(basename);
        return path != nullptr ? path : "";
    }

    if (const char *dir = std::getenv("ORVO_CSV"))
        return BuildPath(dir, basename);

    if (t_call_depth > 0 && t_probed_directory != nullptr)
        return BuildPath(t_probed_directory, basename);
    const char *found = ProbeTablesDirectory();
    if (t_call_depth > 0)
        t_probed_directory = found;
    return BuildPath(found, basename);
}

ORVO_API const char *orvoCSVSearchDirectory(int index)
{
    const std::vector<std::string> &own = OwnDirectories();
    if (index < 0)
        return nullptr;
    if (static_cast<std::size_t>(index) < own.size())
        return own[index].c_str();
    const std::size_t fixed = static_cast<std::size_t>(index) - own.size();
    if (fixed < std::size(kFixedDirectories))
        return kFixedDirectories[fixed];
    return fixed == std::size(kFixedDirectories) ? kFallbackDirectory : nullptr;
}

ORVO_API void orvoSetCSVFilenameHook(orvoCSVFilenameHook hook) { g_filename_hook = hook; }

} // extern "C"

namespace orvo::port {

std::string TablesDirectoryBeside(const char *library, const char *relative)
{
    if (std::strchr(library, '/') == nullptr)
        return std::string();
    if (std::string plain; PlainTablesDirectory(library, relative, &plain))
        return plain;
    const std::filesystem::path file(library);
    std::error_code error;
    const std::filesystem::path absolute =
        std::filesystem::absolute(file.parent_path() / relative, error);
    return error ? std::string() : absolute.lexically_normal().string();
}

std::vector<std::string> OwnTableDirectories() { return OwnDirectories(); }

void SetOwnTableDirectories(std::vector<std::string> dirs) { OwnDirectories() = std::move(dirs); }

void CSVEnterCall() { ++t_call_depth; }

void CSVLeaveCall()
{
    if (t_call_depth > 0 && --t_call_depth == 0)
        t_probed_directory = nullptr;
}

bool CSVInsideCall() { return t_call_depth > 0; }

CSVCallScope::CSVCallScope() { CSVEnterCall(); }

CSVCallScope::~CSVCallScope()
{
    CSVReleaseAfterCall();
    CSVLeaveCall();
}

} // namespace orvo::port
