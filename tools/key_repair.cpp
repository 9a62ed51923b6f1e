#include "key_repair.h"

#include <cstring>
#include <optional>
#include <string_view>

#include "proj_bridge.h"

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

std::string TakeName(char *name)
{
    std::string text = name != nullptr ? name : "";
    ORVOFreeMemory(name);
    return text;
}

// The names that a system written anew as user-defined is cited by:
// the coded system it replaces with the unit it is now in, else its parts'
// names from the tables.
struct SystemNames {
    std::string projected, geodetic;
};

SystemNames NamesOf(const ORVODefn &before, int drop)
{
    SystemNames names;
    std::string geodetic;
    if (before.GCSCode != KvUserDefined)
        geodetic = TakeName([&] {
            char *n = nullptr;
            ORVOGetGCSInfo(before.GCSCode, &n, nullptr, nullptr, nullptr);
            return n;
        }());
    if (geodetic.empty() && before.DatumCode != KvUserDefined) {
        char *n = nullptr;
        ORVOGetDatumInfo(before.DatumCode, &n, nullptr);
        geodetic = TakeName(n);
    }
    if (geodetic.empty())
        geodetic = "unnamed geodetic system";
    names.geodetic = geodetic;
    if ((drop & check::kDropGeodetic) != 0 && before.AngularUnitCode != KvUserDefined) {
        char *n = nullptr;
        ORVOGetUOMAngleInfo(before.AngularUnitCode, &n, nullptr);
        if (const std::string unit = TakeName(n); !unit.empty())
            names.geodetic += " (" + unit + ")";
    }
    std::string projected;
    if (before.PCSCode != KvUserDefined) {
        char *n = nullptr;
        ORVOGetPCSInfo(before.PCSCode, &n, nullptr, nullptr, nullptr);
        projected = TakeName(n);
    }
    if (projected.empty()) {
        char *n = nullptr;
        if (before.ProjectionCode != KvUserDefined)
            ORVOGetProjTRFInfo(before.ProjectionCode, &n, nullptr, nullptr);
        std::string projection = TakeName(n);
        if (projection.empty() && before.CTMethod != KvUserDefined) {
            const char *method = ORVOValueName(ProjCoordTransGeoKey, before.CTMethod);
            projection = method != nullptr ? method : "";
        }
        // Marked as user-defined: "WGS 84 / UTM zone 33N" alone would name
        // an EPSG system, which the keys do not code.
        projected = geodetic + " / " + (projection.empty() ? "unnamed projection" : projection) +
                    " (user-defined)";
    }
    if ((drop & check::kDropProjected) != 0 && before.LinearUnitCode != KvUserDefined) {
        char *n = nullptr;
        ORVOGetUOMLengthInfo(before.LinearUnitCode, &n, nullptr);
        if (const std::string unit = TakeName(n); !unit.empty())
            projected += " (" + unit + ")";
    }
    names.projected = projected;
    return names;
}

bool HasText(ORVO *gt, int key) { return ORVOKeyInfo(gt, key, nullptr, nullptr) > 1; }

// The system of the keys written anew through ORVOSetFromDefn from their
// own definition: with `model` (when not 0) as the model type, and the
// coded systems of `drop` written as user-defined in the units the keys
// give.  A user-defined system without a citation gets one of its names.
bool RewriteFromKeys(ORVO *gt, int model, int drop, const std::string &in_name)
{
    if (model != 0 && !ORVOKeySet(gt, GTModelTypeGeoKey, TYPE_SHORT, 1, model)) {
        Report(in_name, "cannot set GTModelTypeGeoKey");
        return false;
    }
    ORVODefn defn;
    ORVOGetDefn(gt, &defn);
    const SystemNames names = NamesOf(defn, drop);
    if ((drop & check::kDropProjected) != 0)
        defn.PCSCode = KvUserDefined;
    if ((drop & check::kDropGeodetic) != 0)
        defn.GCSCode = KvUserDefined;
    orvoCPLErrorReset();
    if (!ORVOSetFromDefn(gt, &defn)) {
        const char *why = orvoCPLGetLastErrorMsg();
        Report(in_name, std::string("--fix cannot write the coordinate system anew: ") +
                            (why != nullptr && *why ? why : "refused"));
        return false;
    }
    ORVODefn now;
    ORVOGetDefn(gt, &now);
    const bool cited = HasText(gt, GTCitationGeoKey);
    bool ok = true;
    if (now.ModelType == ModelTypeProjected && now.PCSCode == KvUserDefined && !cited &&
        !HasText(gt, PCSCitationGeoKey))
        ok = ORVOKeySet(gt, PCSCitationGeoKey, TYPE_ASCII, 0, names.projected.c_str());
    if (ok && now.GCSCode == KvUserDefined && !cited && !HasText(gt, GeogCitationGeoKey))
        ok = ORVOKeySet(gt, GeogCitationGeoKey, TYPE_ASCII, 0, names.geodetic.c_str());
    if (!ok)
        Report(in_name, "cannot set the citations of the system written anew");
    return ok;
}

// The text of a citation key, "" when it has none.
std::string CitationText(ORVO *gt, int key)
{
    int type = 0;
    const int count = ORVOKeyInfo(gt, key, nullptr, &type);
    if (count <= 0 || type != TYPE_ASCII)
        return "";
    std::string text(static_cast<size_t>(count), '\0');
    if (!ORVOKeyGet(gt, key, text.data(), 0, count))
        return "";
    text.resize(std::strlen(text.c_str()));
    return text;
}

// The system of a citation's WKT (an "ESRI PE String = " part, else the
// whole text) through the PROJ bridge, as --crs writes it; the caller
// checks the keys written against it.
bool RewriteFromCitation(ORVO *gt, int key, const std::string &in_name, RepairedTags &tags)
{
    std::string text = CitationText(gt, key);
    static constexpr std::string_view kEsri = "ESRI PE String = ";
    if (const size_t at = text.find(kEsri); at != std::string::npos) {
        const size_t start = at + kEsri.size();
        text = text.substr(start, text.find('|', start) - start);
    }
    const std::string label = check::KeyName11(key);
    CrsPtr crs(Bridge().CRSFromText(text.c_str()));
    if (!crs) {
        Report(in_name, "not repairable: PROJ reads no coordinate system from " + label + ": " +
                            Bridge().LastError());
        return false;
    }
    if (!Bridge().SetKeysFromCRS(gt, crs.get(), 0)) {
        Report(in_name, "not repairable: the system of " + label + ": " + Bridge().LastError());
        return false;
    }
    // The WKT is now in the keys; a citation the bridge did not rename
    // would keep it as a second, stale description.
    if (CitationText(gt, key).find_first_of('[') != std::string::npos &&
        !ORVOKeySet(gt, key, TYPE_ASCII, -1)) {
        Report(in_name, "cannot remove " + label);
        return false;
    }
    tags.crs.label = in_name + " (" + label + ")";
    tags.crs.crs = std::move(crs);
    return true;
}

} // namespace

bool CheckFixedFile(const std::string &path, long index, const std::string &out_name)
{
    TiffPtr written = OpenTiffForReading(path, nullptr);
    if (!written || !TIFFSetDirectory(written.get(), static_cast<tdir_t>(index))) {
        Report(out_name, "cannot read back the file written");
        return false;
    }
    const std::vector<check::Finding> left = check::CheckDirectory(written.get());
    for (const check::Finding &f : left) {
        Report(out_name, std::string("not written: --fix leaves ") + check::LevelName(f.level) +
                             " " + f.id + ": " + f.message);
    }
    return left.empty();
}

bool ApplyRepairs(TIFF *in, long index, const std::string &in_name, const Repairs &repairs,
                  ORVO *gt, RepairedTags &tags)
{
    if (!TIFFSetDirectory(in, static_cast<tdir_t>(index))) {
        Report(in_name, "cannot read TIFF directory " + std::to_string(index));
        return false;
    }
    const std::vector<check::Finding> findings = check::CheckDirectory(in);
    Repairs todo = repairs;
    bool system = false;
    int model = 0, drop = 0, citation_key = 0;
    if (repairs.fix) {
        bool all = true;
        for (const check::Finding &f : findings) {
            if (!check::Repairable(f)) {
                all = false;
                Report(in_name, std::string("not repairable") +
                                    (f.why.empty() ? "" : " (" + f.why + ")") + ": " +
                                    check::LevelName(f.level) + " " + f.id + ": " + f.message);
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
            case check::Repair::SystemFromKeys:
                system = true;
                if (f.value != 0)
                    model = f.value;
                break;
            case check::Repair::SystemInKeyUnits:
                system = true;
                drop |= f.value;
                break;
            case check::Repair::SystemFromCitation:
                if (citation_key == 0)
                    citation_key = f.value;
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
    // The citations first: the rewrite then replaces those that name the
    // system it replaces.
    if (citation_key != 0 && !RewriteFromCitation(gt, citation_key, in_name, tags))
        return false;
    if (citation_key == 0 && system && !RewriteFromKeys(gt, model, drop, in_name))
        return false;
    // A key of the system written anew may need the other header (the
    // rewrite sets 1.1 for a key of 1.1 alone).
    if (todo.key_version >= 0 && (system || citation_key != 0)) {
        const std::string needs = KeyNeedingOtherVersion(gt, todo.key_version);
        if (!needs.empty()) {
            Report(in_name, "--fix: the system written anew needs the other version: " + needs);
            return false;
        }
    }
    TIFFSetDirectory(in, 0);
    return true;
}

} // namespace orvo::tools
