// Copying TIFF directories with their image data, without recompression:
// every tag of the directory is carried over and strips or tiles are
// copied as raw bytes, in the same layout (blocks never written stay so).
// Used by orvoapply to rewrite a file's GeoTIFF tags.
#ifndef ORVO_TOOLS_TIFF_COPY_H
#define ORVO_TOOLS_TIFF_COPY_H

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "orvo.h"

namespace orvo::tools {

// What a copy changes in one directory.
struct DirectoryEdit {
    // Tags left out of the copy.
    std::set<uint32_t> drop_tags;
    // Runs after the tags were copied and before the image data; sets the
    // new tags on the output.  Returns false on failure.
    std::function<bool(TIFF *out)> add_tags;
    // Whether the edit also applies to the directory's SubIFDs (which are
    // otherwise copied unchanged).
    bool sub_directories_too = false;
};

// GeoKeyDirectoryTag, GeoDoubleParamsTag, GeoAsciiParamsTag.
extern const std::set<uint32_t> kGeoKeyTags;
// ModelPixelScaleTag, ModelTiepointTag, ModelTransformationTag and the
// older matrix tag 33920.
extern const std::set<uint32_t> kModelTags;

// The libtiff open mode that writes a new file with the same byte order
// and classic/BigTIFF format as `in`.
std::string OutputModeFor(TIFF *in);

// Copies the current directory of `in` (a file of in_size bytes, named
// in_name in messages) into the current directory of `out` and writes it
// with TIFFWriteDirectory, then its SubIFDs (written as SubIFDs of the
// copy).  `edit` may be null for an unchanged copy.  Nothing is left out
// silently: a tag or structure that cannot be copied (EXIF and GPS
// directories, SubIFDs that have SubIFDs of their own, tags libtiff cannot
// write, a tag of the directory's entries whose value libtiff does not
// hand out) fails the copy.  `in` should be opened without strip chopping
// (mode "c"), so that its strips are the file's.  Reports every problem and returns false on
// failure.  *visited_sub_directories, when given, tells whether `in` was
// moved to a SubIFD (the caller then returns it to its main chain).
bool CopyDirectory(TIFF *in, const std::string &in_name, std::uint64_t in_size, TIFF *out,
                   const DirectoryEdit *edit, bool *visited_sub_directories = nullptr);

} // namespace orvo::tools

#endif
