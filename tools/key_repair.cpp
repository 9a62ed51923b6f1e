#include "key_repair.h"

#include <optional>

#include "check/geotiff_check.h"
#include "tool_support.h"

namespace orvo::tools {
namespace {

std::optional<std::vector<double>> ModelTag(TIFF *in, int tag)
{
    ORVOTIFFMethods methods;
    _ORVOSetDefaultTIFF(&methods);
    int count = 0;
    void *values = nullptr;
    if (!methods.GetTag(in, tag, &count, &values) || values == nullptr) {
        _ORVOFree(values);
        return std::nullopt;
    }
    const auto *v = static_cast<const double *>(values);
    std::vector<double> out(v, v + (count > 0 ? count : 0));
    _ORVOFree(values);
    return out;
}

// Moves the raster-to-model mapping by half a pixel so that each pixel
// keeps its ground position when the raster type switches: under
// PixelIsPoint a raster position names a pixel's centre, under
// PixelIsArea its upper left corner, so M_point(i, j) = M_area(i + 1/2,
// j + 1/2).  `sign` is +1 from area to point, -1 back.
void ShiftHalfPixel(TIFF *in, double sign, RepairedTags &tags)
{
    const double h = 0.5 * sign;
    if (std::optional<std::vector<double>> m = ModelTag(in, ModelTransformationTag)) {
        if (m->size() >= 12) {
            std::vector<double> &v = *m;
            for (int row = 0; row < 3; ++row)
                v[4 * row + 3] += h * (v[4 * row] + v[4 * row + 1]);
            tags.values[ModelTransformationTag] = v;
            tags.replaced.insert(ModelTransformationTag);
        }
    }
    std::optional<std::vector<double>> ties = ModelTag(in, ModelTiepointTag);
    if (!ties)
        return;
    const std::optional<std::vector<double>> scale = ModelTag(in, ModelPixelScaleTag);
    std::vector<double> &t = *ties;
    for (size_t i = 0; i + 5 < t.size(); i += 6) {
        if (scale && scale->size() >= 2) {
            // With a pixel scale the tie point keeps its raster position
            // and its model position moves by half a pixel.
            t[i + 3] += h * (*scale)[0];
            t[i + 4] -= h * (*scale)[1];
        } else {
            t[i] -= h;
            t[i + 1] -= h;
        }
    }
    tags.values[ModelTiepointTag] = t;
    tags.replaced.insert(ModelTiepointTag);
}

std::optional<int> ShortKey(ORVO *gt, int key)
{
    int type = 0;
    unsigned short value = 0;
    if (ORVOKeyInfo(gt, key, nullptr, &type) != 1 || type != TYPE_SHORT ||
        ORVOKeyGet(gt, key, &value, 0, 1) != 1) {
        return std::nullopt;
    }
    return value;
}

bool SetRasterType(TIFF *in, ORVO *gt, int raster_type, RepairedTags &tags)
{
    const std::optional<int> now = ShortKey(gt, GTRasterTypeGeoKey);
    if (now == raster_type)
        return true;
    // Only a valid raster type says where the tie points stand; a missing
    // or invalid one is read as PixelIsArea, as readers take it.
    const int from = now == RasterPixelIsPoint ? RasterPixelIsPoint : RasterPixelIsArea;
    if (from != raster_type)
        ShiftHalfPixel(in, raster_type == RasterPixelIsPoint ? 1.0 : -1.0, tags);
    return ORVOKeySet(gt, GTRasterTypeGeoKey, TYPE_SHORT, 1, raster_type) != 0;
}

// A key the file holds that the other GeoTIFF version does not define,
// or "".
std::string KeyNeedingOtherVersion(ORVO *gt, int minor)
{
    if (minor == 0 && ORVOKeyInfo(gt, ProjRectifiedGridAngleGeoKey, nullptr, nullptr) > 0)
        return "ProjRectifiedGridAngleGeoKey (3096) is defined by GeoTIFF 1.1 only";
    const std::optional<int> vertical = ShortKey(gt, VerticalCSTypeGeoKey);
    if (minor == 1 && vertical && *vertical >= 5001 && *vertical <= 5033) {
        return "VerticalGeoKey (4096) " + std::to_string(*vertical) +
               " is one of GeoTIFF 1.0's ellipsoid height codes, which 1.1 does not define";
    }
    return "";
}

} // namespace

bool ApplyRepairs(TIFF *in, long index, const std::string &in_name, const Repairs &repairs,
                  ORVO *gt, RepairedTags &tags)
{
    if (!TIFFSetDirectory(in, static_cast<tdir_t>(index))) {
        Report(in_name, "cannot read TIFF directory " + std::to_string(index));
        return false;
    }
    const std::vector<check::Finding> findings = check::CheckDirectory(in);
    Repairs todo = repairs;
    if (repairs.fix) {
        bool all = true;
        for (const check::Finding &f : findings) {
            if (!check::Repairable(f)) {
                all = false;
                const char *why = f.repair == check::Repair::SystemRewrite
                                      ? "not repairable yet (the coordinate system must be "
                                        "written anew)"
                                      : "not repairable";
                Report(in_name, std::string(why) + ": " + check::LevelName(f.level) + " " + f.id +
                                    ": " + f.message);
                continue;
            }
            switch (f.repair) {
            case check::Repair::RasterType:
                if (todo.raster_type == 0)
                    todo.raster_type = f.value;
                break;
            case check::Repair::FixCitations: todo.fix_citations = true; break;
            case check::Repair::KeyVersion:
                if (todo.key_version < 0)
                    todo.key_version = f.value;
                break;
            case check::Repair::SetModelType:
                if (!ORVOKeySet(gt, GTModelTypeGeoKey, TYPE_SHORT, 1, f.value)) {
                    Report(in_name, "cannot set GTModelTypeGeoKey");
                    return false;
                }
                break;
            default: break; // the directory is written anew in any case
            }
        }
        if (!all) {
            Report(in_name, "--fix: nothing written");
            return false;
        }
    }
    if (todo.key_version >= 0) {
        const std::string needs = KeyNeedingOtherVersion(gt, todo.key_version);
        if (!needs.empty()) {
            Report(in_name, std::string("--key-version ") + (todo.key_version ? "1.1" : "1.0") +
                                " refused: " + needs);
            return false;
        }
        if (!ORVOSetKeyRevision(gt, 1, todo.key_version)) {
            Report(in_name, "cannot set the key directory revision");
            return false;
        }
    }
    if (todo.raster_type != 0 && !SetRasterType(in, gt, todo.raster_type, tags)) {
        Report(in_name, "cannot set GTRasterTypeGeoKey");
        return false;
    }
    if (todo.fix_citations) {
        for (const check::Finding &f : findings) {
            if (f.repair == check::Repair::FixCitations &&
                !ORVOKeySet(gt, f.value, TYPE_ASCII, 0, f.text.c_str())) {
                Report(in_name, "cannot set " + check::KeyName11(f.value));
                return false;
            }
        }
    }
    TIFFSetDirectory(in, 0);
    return true;
}

} // namespace orvo::tools
