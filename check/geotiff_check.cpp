/*
 * Runs the check of one directory and turns findings into the commands that repair them.
 * CheckDirectory reads the tags and keys once into a GeoDirectory; the tag rules and then the key
 * rules add to one Findings list, whose order is the order of the result. RepairCommand maps a
 * repair and its value to text, and Repairable asks only whether that text is empty, so a repair
 * without a command here counts as not repairable.
 */
#include "check/geotiff_check.h"

#include <array>

#include "check/check_internal.h"

namespace orvo::check {

bool HasAnyGeoTiffTag(TIFF *tif)
{
    static constexpr std::array<int, 6> kTags = {GeoKeyDirectoryTag, GeoDoubleParamsTag,
                                                 GeoAsciiParamsTag,  ModelTiepointTag,
                                                 ModelPixelScaleTag, ModelTransformationTag};
    ORVOTIFFMethods methods;
    _ORVOSetDefaultTIFF(&methods);
    for (int tag : kTags) {
        int count = 0;
        void *values = nullptr;
        const int found = methods.GetTag(tif, tag, &count, &values);
        // Freed before the result is tested, so that the early return leaks nothing.
        _ORVOFree(values);
        if (found)
            return true;
    }
    // A tag libtiff could not take in its stored type is still there.
    return !ReadStoredTags(tif).empty();
}

std::vector<Finding> CheckDirectory(TIFF *tif)
{
    const GeoDirectory dir = ReadGeoDirectory(tif);
    Findings out;
    CheckTags(dir, out);
    CheckKeys(dir, out);
    return out.Take();
}

const char *LevelName(Level level) { return level == Level::Error ? "error" : "warning"; }

std::string RepairCommand(const Finding &finding)
{
    switch (finding.repair) {
    case Repair::RasterType:
        // Any value but 2 gives area, which is also what CheckRasterType proposes.
        return std::string("orvoapply --raster-type ") + (finding.value == 2 ? "point" : "area");
    case Repair::FixCitations: return "orvoapply --fix-citations";
    case Repair::KeyVersion:
        return std::string("orvoapply --key-version ") + (finding.value == 1 ? "1.1" : "1.0");
    case Repair::SetModelType:
        return "orvoapply --set GTModelTypeGeoKey=" + std::to_string(finding.value);
    case Repair::Rewrite:
    case Repair::SystemFromKeys:
    case Repair::SystemInKeyUnits: return "orvoapply --fix";
    case Repair::SystemFromCitation:
        return "orvoapply --fix, or --crs @FILE with the text of " + KeyLabel(finding.value);
    case Repair::None: break;
    }
    return "";
}

bool Repairable(const Finding &finding) { return !RepairCommand(finding).empty(); }

} // namespace orvo::check
