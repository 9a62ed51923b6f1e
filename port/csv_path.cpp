// Where the EPSG CSV files are: the filename hook, the ORVO_CSV directory,
// or the first of a fixed list of directories that holds pcs.csv.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "orvo.h"
#include "port/vesk.h"

namespace {

constexpr std::size_t kPathBufferSize = 512;

// The last path built, per thread: each thread's result stays valid until
// its own next call.  The hook is one for the process.
thread_local char g_path_buffer[kPathBufferSize] = "";
std::atomic<orvoCSVFilenameHook> g_filename_hook{nullptr};

struct Probe {
    const char *probe;
    const char *pattern;
};

const Probe kProbes[] = {
    {"/usr/local/share/epsg/csv/pcs.csv", "/usr/local/share/epsg/csv/%s"},
    {"csv/pcs.csv", "csv/%s"},
    {"share/epsg_csv/pcs.csv", "share/epsg_csv/%s"},
    {"/usr/share/epsg_csv/pcs.csv", "/usr/share/epsg_csv/%s"},
};
const char kFallbackPattern[] = "/usr/local/share/epsg_csv/%s";

// Builds the path into the shared buffer.  A path that would not fit is
// refused rather than cut: a cut path could name another, existing file.
// The refused result is the empty path, which no open succeeds on.
const char *BuildPath(const char *pattern, const char *dir, const char *basename)
{
    int needed = dir != nullptr
                     ? std::snprintf(nullptr, 0, pattern, dir, basename)
                     : std::snprintf(nullptr, 0, pattern, basename);
    if (needed < 0 || static_cast<std::size_t>(needed) >= kPathBufferSize) {
        g_path_buffer[0] = '\0';
        return g_path_buffer;
    }
    if (dir != nullptr)
        vesk_Sprintf(g_path_buffer, kPathBufferSize, pattern, dir, basename);
    else
        vesk_Sprintf(g_path_buffer, kPathBufferSize, pattern, basename);
    return g_path_buffer;
}

} // namespace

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
        return BuildPath("%s/%s", dir, basename);

    for (const Probe &probe : kProbes) {
        if (FILE *fp = vesk_Open(probe.probe, "rt", 0)) {
            vesk_Close(fp, 0);
            return BuildPath(probe.pattern, nullptr, basename);
        }
    }
    return BuildPath(kFallbackPattern, nullptr, basename);
}

ORVO_API void orvoSetCSVFilenameHook(orvoCSVFilenameHook hook)
{
    g_filename_hook = hook;
}

} // extern "C"
