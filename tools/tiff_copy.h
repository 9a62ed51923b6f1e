// Copying TIFF directories with their image data, without recompression:
// every tag libtiff knows is carried over and strips or tiles are copied
// as raw bytes.  Used by orvoapply to rewrite a file's GeoTIFF tags.
#ifndef ORVO_TOOLS_TIFF_COPY_H
#define ORVO_TOOLS_TIFF_COPY_H

#include <cstdint>
#include <functional>
#include <string>

#include "orvo.h"

namespace orvo_tools {

// What a copy changes in one directory.
struct DirectoryEdit {
    // Leave out GeoKeyDirectoryTag, GeoDoubleParamsTag, GeoAsciiParamsTag.
    bool drop_geokeys = false;
    // Leave out ModelPixelScaleTag, ModelTiepointTag,
    // ModelTransformationTag and the older matrix tag 33920.
    bool drop_model_tags = false;
    // Runs after the tags were copied and before the image data; sets the
    // new tags on the output.  Returns false on failure.
    std::function<bool(TIFF *out)> add_tags;
};

// The libtiff open mode that writes a new file with the same byte order
// and classic/BigTIFF format as `in`.
std::string OutputModeFor(TIFF *in);

// Copies the current directory of `in` (a file of in_size bytes, named
// in_name in messages) into the current directory of `out` and writes it
// with TIFFWriteDirectory.  `edit` may be null for an unchanged copy.
// Reports every problem and returns false on failure.
bool CopyDirectory(TIFF *in, const std::string &in_name, std::uint64_t in_size,
                   TIFF *out, const DirectoryEdit *edit);

} // namespace orvo_tools

#endif
