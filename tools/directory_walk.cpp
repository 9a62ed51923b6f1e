/*
 * Opens a TIFF once and steps through the chosen directories, building a new key handle for each
 * and passing it to the caller's callback. A failure in one directory is remembered in the status
 * but does not stop a walk over all of them.
 */
#include "directory_walk.h"

#include <algorithm>
#include <iterator>

#include "directory_check.h"
#include "tool_support.h"

namespace orvo::tools {

bool HasGeoTiffTags(ORVO *gt)
{
    if (gt == nullptr || gt->Methods.GetTag == nullptr)
        return false;
    const int tags[] = {GeoKeyDirectoryTag, ModelTiepointTag, ModelPixelScaleTag,
                        ModelTransformationTag};
    return std::any_of(std::begin(tags), std::end(tags), [gt](int tag) {
        int count = 0;
        void *values = nullptr;
        const bool found = gt->Methods.GetTag(gt->Tif, tag, &count, &values) != 0;
        // Only presence matters here, so the values are released at once; the pointer is still
        // null if the method set nothing.
        _ORVOFree(values);
        return found;
    });
}

int WalkDirectories(const std::string &path, const DirectoryChoice &choice,
                    const std::function<int(const DirectoryView &)> &report)
{
    TiffPtr tif = OpenTiffForReading(path, nullptr);
    if (!tif)
        return kExitFailure;
    const long first = choice.all ? 0 : choice.index;
    // A newly opened TIFF already stands at directory 0, so only another index needs a move.
    if (first != 0 && !TIFFSetDirectory(tif.get(), static_cast<tdir_t>(first))) {
        Report(path, "has no TIFF directory " + std::to_string(first));
        return kExitFailure;
    }
    int status = kExitOk;
    bool any_geotiff = false;
    for (long index = first;; ++index) {
        const std::string where = choice.all ? path + ": directory " + std::to_string(index) : path;
        HandlePtr gt(ORVONew(tif.get()));
        if (!gt) {
            Report(where, "cannot read the GeoTIFF key directory (unsupported "
                          "version or malformed entries)");
            status = kExitFailure;
        } else if (HasGeoTiffTags(gt.get())) {
            any_geotiff = true;
            // These warnings leave the status alone: a directory with odd tags can still be
            // reported successfully.
            for (const std::string &problem : CheckGeoTiffTags(gt.get())) {
                Warn(where, problem);
            }
            // The handle is released at the end of this iteration, so the callback must not keep
            // the view or its pointers.
            if (report({path, tif.get(), gt.get(), index, choice.all}) != kExitOk) {
                status = kExitFailure;
            }
        } else if (choice.all) {
            // In a full walk, directories without GeoTIFF tags still reach the callback, with a
            // null handle.
            if (report({path, tif.get(), nullptr, index, true}) != kExitOk) {
                status = kExitFailure;
            }
        }
        if (!choice.all)
            break;
        // The end of the chain reads as 0 without a message; a broken
        // link to the next directory comes with libtiff's error.
        const int errors = TiffErrorCount();
        if (!TIFFReadDirectory(tif.get())) {
            if (TiffErrorCount() != errors)
                status = kExitFailure;
            break;
        }
    }
    // Skipped after an earlier failure, so that this message is not added to it. A single chosen
    // directory without tags reaches no callback and ends here.
    if (!any_geotiff && status == kExitOk) {
        Report(path, "no GeoTIFF tags");
        status = kExitFailure;
    }
    return status;
}

} // namespace orvo::tools
