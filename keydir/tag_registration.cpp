// Registration of the seven GeoTIFF tags with libtiff, and the open/close
// wrappers that make sure it happened before a file is opened.
#include <mutex>

#include "orvo.h"

namespace orvo::keydir {
namespace {

// TIFFFieldInfo wants writable name pointers; the names are never changed.
char kPixelScaleName[] = "GeoPixelScale";
char kIntergraphName[] = "Intergraph TransformationMatrix";
char kMatrixName[] = "GeoTransformationMatrix";
char kTiePointsName[] = "GeoTiePoints";
char kKeyDirectoryName[] = "GeoKeyDirectory";
char kDoubleParamsName[] = "GeoDoubleParams";
char kAsciiParamsName[] = "GeoASCIIParams";

const TIFFFieldInfo kGeoFieldInfo[] = {
    {ModelPixelScaleTag, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, kPixelScaleName},
    {IntergraphMatrixTag, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, kIntergraphName},
    {ModelTransformationTag, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, kMatrixName},
    {ModelTiepointTag, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, kTiePointsName},
    {GeoKeyDirectoryTag, -1, -1, TIFF_SHORT, FIELD_CUSTOM, 1, 1, kKeyDirectoryName},
    {GeoDoubleParamsTag, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, kDoubleParamsName},
    {GeoAsciiParamsTag, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, kAsciiParamsName},
};

// Process-wide.  The extender is installed exactly once, also when several
// threads make their first open at the same moment: installing it twice
// would chain it to itself, and every later open would recurse without
// end.  PreviousTagExtender is written once, before any open that could
// call the extender.
std::once_flag InstallOnce;
TIFFExtendProc PreviousTagExtender = nullptr;

void GeoTagExtender(TIFF *tif)
{
    TIFFMergeFieldInfo(tif, kGeoFieldInfo,
                       static_cast<uint32_t>(sizeof kGeoFieldInfo / sizeof kGeoFieldInfo[0]));
    // Extenders installed earlier by other code keep working.
    if (PreviousTagExtender != nullptr)
        PreviousTagExtender(tif);
}

void InstallExtender() noexcept
{
    // No exception can come out: the callable does not throw, and a
    // failure of the underlying once-primitive ends the process.
    std::call_once(InstallOnce, [] { PreviousTagExtender = TIFFSetTagExtender(GeoTagExtender); });
}

} // namespace
} // namespace orvo::keydir

using namespace orvo::keydir;

extern "C" {

ORVO_API void XTIFFInitialize(void) { InstallExtender(); }

ORVO_API TIFF *XTIFFOpen(const char *name, const char *mode)
{
    InstallExtender();
    return TIFFOpen(name, mode);
}

ORVO_API TIFF *XTIFFFdOpen(int fd, const char *name, const char *mode)
{
    InstallExtender();
    return TIFFFdOpen(fd, name, mode);
}

ORVO_API TIFF *XTIFFClientOpen(const char *name, const char *mode, thandle_t thehandle,
                               TIFFReadWriteProc readproc, TIFFReadWriteProc writeproc,
                               TIFFSeekProc seekproc, TIFFCloseProc closeproc,
                               TIFFSizeProc sizeproc, TIFFMapFileProc mapproc,
                               TIFFUnmapFileProc unmapproc)
{
    InstallExtender();
    return TIFFClientOpen(name, mode, thehandle, readproc, writeproc, seekproc, closeproc, sizeproc,
                          mapproc, unmapproc);
}

ORVO_API void XTIFFClose(TIFF *tif)
{
    // Older libtiff releases crash on a null handle; newer ones ignore it.
    if (tif != nullptr)
        TIFFClose(tif);
}

} // extern "C"
