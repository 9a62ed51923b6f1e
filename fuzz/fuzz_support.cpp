/*
 * Supplies the fuzz targets with a TIFF read from a memory buffer, a file writer, shortened CSV
 * tables and a failure report. The libtiff callbacks get the MemoryTiff object back as their
 * client handle and share its read position. The tables are cut once per process into a temporary
 * directory, and a filename hook then points the library's lookups there. An exit handler removes
 * that directory.
 */
#include "fuzz_support.h"

#include <dirent.h>
#include <unistd.h>

#include <sanitizer/common_interface_defs.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace orvo_fuzz {

TIFF *MemoryTiff::Open()
{
    // Starts each open at the first byte, wherever an earlier one stopped. The object is the
    // client handle, so it must outlive the returned TIFF.
    pos_ = 0;
    // "m" keeps libtiff from mapping; the map callbacks refuse anyway.
    return XTIFFClientOpen("fuzz.tif", "rm", static_cast<thandle_t>(this), Read, Write, Seek, Close,
                           Size, Map, Unmap);
}

tmsize_t MemoryTiff::Read(thandle_t h, void *buf, tmsize_t n)
{
    auto *self = static_cast<MemoryTiff *>(h);
    // Seek may leave the position past the end; stopping here keeps the subtraction below from
    // wrapping.
    if (n <= 0 || self->pos_ >= self->size_)
        return 0;
    const uint64_t left = self->size_ - self->pos_;
    // A read across the end is cut short: with 10 bytes, position 8 and a request for 4, it copies
    // 2 and returns 2.
    const uint64_t take = static_cast<uint64_t>(n) < left ? static_cast<uint64_t>(n) : left;
    std::memcpy(buf, self->data_ + self->pos_, take);
    self->pos_ += take;
    return static_cast<tmsize_t>(take);
}

toff_t MemoryTiff::Seek(thandle_t h, toff_t off, int whence)
{
    auto *self = static_cast<MemoryTiff *>(h);
    uint64_t base = 0;
    if (whence == SEEK_CUR)
        base = self->pos_;
    else if (whence == SEEK_END)
        base = self->size_;
    // The sum is unsigned, so base 100 with an offset of 2^64 - 1 gives 99, which is refused with
    // the position unchanged.
    const uint64_t target = base + off;
    if (target < base) // wrapped around
        return static_cast<toff_t>(-1);
    self->pos_ = target;
    return self->pos_;
}

void SilenceLibtiff()
{
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
}

bool WriteFile(const std::string &path, const std::string &bytes)
{
    FILE *fp = std::fopen(path.c_str(), "wb");
    if (fp == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), fp) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; it also reports
    // errors from flushing buffered bytes.
    return std::fclose(fp) == 0 && ok;
}

namespace {

// Empty until SmallCsvDir has made the directory, which is how both functions know whether it
// exists.
std::string g_csv_dir;

void RemoveCsvDir()
{
    if (g_csv_dir.empty())
        return;
    // rmdir removes only an empty directory, so the files go first.
    if (DIR *d = opendir(g_csv_dir.c_str())) {
        while (dirent *e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                std::remove((g_csv_dir + "/" + name).c_str());
        }
        closedir(d);
    }
    rmdir(g_csv_dir.c_str());
}

// Codes the seed files and their neighbours use.
const std::set<int> &KeptCodes()
{
    static const std::set<int> codes = {
        // geographic systems, datums, ellipsoids, prime meridians
        4326,
        4267,
        4269,
        4258,
        4230,
        4277,
        4275,
        4807,
        4301,
        4322,
        6326,
        6267,
        6269,
        6258,
        6230,
        6277,
        6275,
        6807,
        6301,
        6322,
        7030,
        7008,
        7019,
        7022,
        7001,
        7004,
        7011,
        7043,
        7035,
        8901,
        8903,
        8902,
        8904,
        // units
        9001,
        9002,
        9003,
        9101,
        9102,
        9103,
        9104,
        9105,
        9106,
        9107,
        9108,
        9110,
        9122,
        9201,
        // projected systems and projections
        32633,
        32610,
        32733,
        32661,
        26711,
        26910,
        26717,
        2154,
        27700,
        3857,
        3395,
        3035,
        2193,
        28992,
        31467,
        27572,
        2056,
        3031,
        3413,
        5070,
        102100,
        16033,
        16010,
        16133,
        16110,
        19916,
        18035,
        15001,
        11702,
        19914,
        17529,
        18001,
    };
    return codes;
}

std::string CutTable(const std::string &text)
{
    std::istringstream in(text);
    std::string line, out;
    int index = 0;
    while (std::getline(in, line)) {
        // Keeps the header, the next 40 lines, and later lines whose leading number is a kept
        // code. A line starting "4326," gives 4326 and stays; one without a leading number gives
        // 0, which is not in the set.
        if (index == 0 || index <= 40 || KeptCodes().count(std::atoi(line.c_str())) != 0)
            out += line + "\n";
        ++index;
    }
    return out;
}

const char *SmallCsvPath(const char *basename)
{
    // Static so that the returned pointer outlives the call; the next call overwrites the text.
    static std::string path;
    path = SmallCsvDir() + "/" + (basename != nullptr ? basename : "");
    return path.c_str();
}

} // namespace

const std::string &SmallCsvDir()
{
    if (!g_csv_dir.empty())
        return g_csv_dir;
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/orvo-fuzz-csv-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, terminated copy.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    g_csv_dir = buf.data();
    std::atexit(RemoveCsvDir);

    const std::string source = ORVO_SOURCE_DIR "/data/epsg_csv";
    if (DIR *d = opendir(source.c_str())) {
        while (dirent *e = readdir(d)) {
            const std::string name = e->d_name;
            // The length test also keeps size() - 4 from wrapping on short names.
            if (name.size() < 5 || name.compare(name.size() - 4, 4, ".csv") != 0)
                continue;
            std::ifstream in(source + "/" + name, std::ios::binary);
            std::stringstream all;
            all << in.rdbuf();
            WriteFile(g_csv_dir + "/" + name, CutTable(all.str()));
        }
        closedir(d);
    }
    return g_csv_dir;
}

void Fail(const char *target, const char *what)
{
    char message[256];
    std::snprintf(message, sizeof message, "%s: %s", target, what);
    __sanitizer_report_error_summary(message);
    std::fprintf(stderr, "%s\n", message);
    // Aborting makes libFuzzer treat the input as a crash and keep it.
    std::abort();
}

void UseSmallCsvTables()
{
    // Cuts the tables during setup, not inside the first lookup.
    SmallCsvDir();
    orvoSetCSVFilenameHook(SmallCsvPath);
}

} // namespace orvo_fuzz
