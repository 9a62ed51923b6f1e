// A whole TIFF file through the GeoTIFF 1.1 check of orvoinfo --check: its
// GeoTIFF tags and key entries read, the stored types taken from the
// directory's own bytes, every rule applied to every directory, and the
// repair of each finding named.  The check reads the file through its
// descriptor, so the input is written to a file first.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "check/geotiff_check.h"
#include "fuzz_support.h"
#include "orvo.h"

namespace {

std::string g_path;

bool WriteInput(const uint8_t *data, size_t size)
{
    const int fd = open(g_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    return done == size;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    orvo_fuzz::SilenceLibtiff();
    orvo_fuzz::UseSmallCsvTables();
    const char *tmp = std::getenv("TMPDIR");
    g_path = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/fuzz_geotiff_check_" +
             std::to_string(getpid()) + ".tif";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!WriteInput(data, size))
        return 0;
    TIFF *tif = XTIFFOpen(g_path.c_str(), "rm");
    if (tif == nullptr)
        return 0;
    // A few directories are enough to reach every rule; a chain that loops
    // is libtiff's to stop.
    for (int directory = 0; directory < 4; ++directory) {
        if (orvo::check::HasAnyGeoTiffTag(tif)) {
            for (const orvo::check::Finding &f : orvo::check::CheckDirectory(tif)) {
                (void)orvo::check::RepairCommand(f);
                (void)orvo::check::Repairable(f);
            }
        }
        if (!TIFFReadDirectory(tif))
            break;
    }
    XTIFFClose(tif);
    return 0;
}
