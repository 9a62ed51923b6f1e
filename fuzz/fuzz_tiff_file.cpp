// A whole TIFF file in memory, opened with XTIFFClientOpen, then the whole
// reading road: ORVONew, every key read, ORVOGetDefn, the PROJ.4 string,
// the definition report, the key listing, image/model conversions, and
// everything released.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "orvo.h"

namespace {

// Setup runs once per process, and after it each input is treated as a file of its own. The
// definition must be filled by ORVOGetDefn before the PROJ.4 and report steps read it, and the
// handle is freed before the TIFF it was built on is closed. The null stream is shared by all
// runs, so reports are formatted in full and then discarded.
FILE *g_null_stream = nullptr;

void ReadEveryKey(ORVO *gt)
{
    for (int i = 1; i <= gt->NumKeys; ++i) {
        const int key = gt->Keys[i].KeyId;
        int size = 0;
        const int count = ORVOKeyInfo(gt, key, &size, nullptr);
        if (count <= 0)
            continue;
        // A count of 0 in ORVOKeyGet asks for all values, so the buffer must hold the whole key:
        // three doubles need 24 bytes and get 25.
        std::vector<unsigned char> dest(static_cast<size_t>(count) * size + 1);
        ORVOKeyGet(gt, key, dest.data(), 0, 0);
    }
}

void Convert(ORVO *gt)
{
    const double points[][2] = {{0, 0}, {0.5, 0.5}, {100, -3}, {1e9, 1e9}};
    for (const auto &p : points) {
        double x = p[0], y = p[1];
        if (ORVOImageToPCS(gt, &x, &y))
            ORVOPCSToImage(gt, &x, &y);
        // Starts again from the original point, because a successful conversion overwrites x and y
        // in place.
        x = p[0], y = p[1];
        ORVOPCSToImage(gt, &x, &y);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    orvo_fuzz::SilenceLibtiff();
    orvo_fuzz::UseSmallCsvTables();
    g_null_stream = std::fopen("/dev/null", "w");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    orvo_fuzz::MemoryTiff file(data, size);
    TIFF *tif = file.Open();
    if (tif == nullptr)
        return 0;
    if (ORVO *gt = ORVONew(tif)) {
        ReadEveryKey(gt);
        ORVODefn defn;
        ORVOGetDefn(gt, &defn);
        if (char *proj4 = ORVOGetProj4Defn(&defn))
            std::free(proj4);
        ORVOPrintDefn(&defn, g_null_stream);
        std::string listing;
        ORVOPrint(gt, orvo_fuzz::AppendText, &listing);
        Convert(gt);
        ORVOFree(gt);
    }
    XTIFFClose(tif);
    return 0;
}
