#include "info_json.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "crs_text.h"
#include "definition_memo.h"
#include "directory_walk.h"
#include "epsg_code.h"
#include "geo_corners.h"
#include "tool_support.h"

namespace orvo::tools {
namespace {

using Json = nlohmann::ordered_json;

// A text from the file.  JSON texts are UTF-8: a text that is not keeps
// its bytes in a second member, `member`_hex, since the first one shows
// U+FFFD in place of each stray byte.
void SetText(Json &object, const std::string &member, const std::string &text)
{
    object[member] = text;
    try {
        (void)object[member].dump();
    } catch (const Json::type_error &) {
        static const char kDigits[] = "0123456789abcdef";
        std::string hex;
        for (unsigned char c : text) {
            hex += kDigits[c >> 4];
            hex += kDigits[c & 15];
        }
        object[member + "_hex"] = hex;
    }
}

// A name from the library's name tables, or null for a code they lack
// (the lookups then make "Unknown-CODE" or the plain number).
Json TableName(const char *name, int code)
{
    if (name == nullptr || std::strncmp(name, "Unknown-", 8) == 0 || std::to_string(code) == name) {
        return nullptr;
    }
    return name;
}

// Names of EPSG codes from the tables, looked up once per code in a run.
enum class Lookup {
    Pcs,
    Projection,
    Gcs,
    Datum,
    Ellipsoid,
    PrimeMeridian,
    LinearUnit,
    AngularUnit
};

Json EpsgName(Lookup kind, int code)
{
    static std::map<std::pair<Lookup, int>, Json> cache;
    if (code == KvUserDefined)
        return nullptr;
    auto [it, added] = cache.try_emplace({kind, code});
    if (!added)
        return it->second;
    char *name = nullptr;
    switch (kind) {
    case Lookup::Pcs: ORVOGetPCSInfo(code, &name, nullptr, nullptr, nullptr); break;
    case Lookup::Projection: ORVOGetProjTRFInfo(code, &name, nullptr, nullptr); break;
    case Lookup::Gcs: ORVOGetGCSInfo(code, &name, nullptr, nullptr, nullptr); break;
    case Lookup::Datum: ORVOGetDatumInfo(code, &name, nullptr); break;
    case Lookup::Ellipsoid: ORVOGetEllipsoidInfo(code, &name, nullptr, nullptr); break;
    case Lookup::PrimeMeridian: ORVOGetPMInfo(code, &name, nullptr); break;
    case Lookup::LinearUnit: ORVOGetUOMLengthInfo(code, &name, nullptr); break;
    case Lookup::AngularUnit: ORVOGetUOMAngleInfo(code, &name, nullptr); break;
    }
    if (name != nullptr) {
        Json text;
        SetText(text, "name", name);
        it->second = text["name"];
    }
    ORVOFreeMemory(name);
    return it->second;
}

Json Code(int code) { return code == KvUserDefined ? Json(nullptr) : Json(code); }

// {"code": ..., "name": ...} of one component of the definition.
Json Component(Lookup kind, int code)
{
    return Json{{"code", Code(code)}, {"name", EpsgName(kind, code)}};
}

// {"code": ..., "name": ...} of a value of a GeoTIFF key, named from the
// library's name tables.
Json CodedValue(int key, int code)
{
    if (code == KvUserDefined)
        return Json{{"code", nullptr}, {"name", nullptr}};
    return Json{{"code", code}, {"name", TableName(ORVOValueName(key, code), code)}};
}

const char *MapSystemName(int map_system)
{
    switch (map_system) {
    case MapSysUTMNorth: return "MapSysUTMNorth";
    case MapSysUTMSouth: return "MapSysUTMSouth";
    case MapSysStatePlane27: return "MapSysStatePlane27";
    case MapSysStatePlane83: return "MapSysStatePlane83";
    default: return nullptr;
    }
}

Json DefinitionJson(const ORVODefn &d)
{
    Json out;
    out["model_type"] = CodedValue(GTModelTypeGeoKey, d.ModelType);
    out["pcs"] = Component(Lookup::Pcs, d.PCSCode);
    out["projection"] = Component(Lookup::Projection, d.ProjectionCode);
    out["projection"]["method_code"] = Code(d.ProjMethodCode);
    out["coord_trans"] = CodedValue(ProjCoordTransGeoKey, d.CTMethod);
    Json parameters = Json::array();
    const int slots = d.ParmCount < 0 ? 0 : (d.ParmCount > 10 ? 10 : d.ParmCount);
    for (int slot = 0; slot < slots; ++slot) {
        const int key = d.ParmKeyIds[slot];
        if (key == 0)
            continue;
        parameters.push_back({{"slot", slot},
                              {"key_id", key},
                              {"key", ORVOKeyName(key)},
                              {"value", d.ParmValues[slot]}});
    }
    out["parameters"] = std::move(parameters);
    out["gcs"] = Component(Lookup::Gcs, d.GCSCode);
    out["datum"] = Component(Lookup::Datum, d.DatumCode);
    out["ellipsoid"] = Component(Lookup::Ellipsoid, d.EllipsoidCode);
    out["ellipsoid"]["semi_major"] = d.SemiMajorAxis;
    out["ellipsoid"]["semi_minor"] = d.SemiMinorAxis;
    out["prime_meridian"] = Component(Lookup::PrimeMeridian, d.PMCode);
    out["prime_meridian"]["longitude"] = d.PMLongitude;
    out["linear_unit"] = Component(Lookup::LinearUnit, d.LinearUnitCode);
    out["linear_unit"]["to_meters"] = d.LinearUnitToMeters;
    out["angular_unit"] = Component(Lookup::AngularUnit, d.AngularUnitCode);
    out["angular_unit"]["to_degrees"] = d.AngularUnitToDegrees;
    const char *map_system = MapSystemName(d.MapSys);
    out["map_system"] = {{"code", map_system != nullptr ? Json(d.MapSys) : Json(nullptr)},
                         {"name", map_system != nullptr ? Json(map_system) : Json(nullptr)},
                         {"zone", map_system != nullptr ? Json(d.Zone) : Json(nullptr)}};
    // The tables the name lookups loaded stay: the next file's
    // normalization uses them and releases them at its end.
    return out;
}

Json KeyJson(ORVO *gt, int key)
{
    int type = 0, size = 0;
    const int count = ORVOKeyInfo(gt, key, &size, &type);
    Json out{
        {"id", key}, {"name", ORVOKeyName(key)}, {"type", ORVOTypeName(type)}, {"count", count}};
    // Values are copied only into buffers of the size the record says.
    const bool known_type = type > 0 && type < 12 && size == TagTypeSize[type];
    if (count <= 0 || !known_type)
        return out;
    switch (type) {
    case TYPE_SHORT: {
        std::vector<unsigned short> values(static_cast<size_t>(count));
        const int got = ORVOKeyGet(gt, key, values.data(), 0, count);
        values.resize(static_cast<size_t>(got > 0 ? got : 0));
        out["values"] = values;
        if (values.size() == 1) {
            Json name = TableName(ORVOValueName(key, values[0]), values[0]);
            if (!name.is_null())
                out["value_name"] = std::move(name);
        }
        break;
    }
    case TYPE_DOUBLE: {
        std::vector<double> values(static_cast<size_t>(count));
        const int got = ORVOKeyGet(gt, key, values.data(), 0, count);
        values.resize(static_cast<size_t>(got > 0 ? got : 0));
        out["values"] = values;
        break;
    }
    case TYPE_ASCII: {
        std::string text(static_cast<size_t>(count), '\0');
        const int got = ORVOKeyGet(gt, key, text.data(), 0, count);
        // The last copied byte is the text's terminator.
        text.resize(got > 0 ? static_cast<size_t>(got) - 1 : 0);
        SetText(out, "text", text);
        break;
    }
    default: break;
    }
    return out;
}

Json ModelTagsJson(ORVO *gt)
{
    Json out = Json::object();
    for (int tag : {ModelTiepointTag, ModelPixelScaleTag, ModelTransformationTag}) {
        int count = 0;
        void *values = nullptr;
        if (!gt->Methods.GetTag(gt->Tif, tag, &count, &values))
            continue;
        const auto *doubles = static_cast<const double *>(values);
        out[ORVOTagName(tag)] = doubles != nullptr && count > 0
                                    ? std::vector<double>(doubles, doubles + count)
                                    : std::vector<double>();
        _ORVOFree(values);
    }
    return out;
}

Json OrNull(bool present, double value) { return present ? Json(value) : Json(nullptr); }

Json CornersJson(const Corners &corners)
{
    if (!corners.has_model)
        return nullptr;
    Json out;
    const bool any_lonlat = !corners.lonlat_system.empty();
    out["lonlat_system"] = any_lonlat ? Json(corners.lonlat_system) : Json(nullptr);
    out["lonlat_source"] = any_lonlat ? Json(corners.lonlat_source) : Json(nullptr);
    if (!corners.lonlat_problem.empty())
        out["lonlat_problem"] = corners.lonlat_problem;
    for (const Corner &c : corners.points) {
        out[c.key] = {{"pixel", c.pixel},
                      {"line", c.line},
                      {"x", c.x},
                      {"y", c.y},
                      {"lon", OrNull(c.has_lonlat, c.lon)},
                      {"lat", OrNull(c.has_lonlat, c.lat)}};
    }
    return out;
}

Json DirectoryJson(const DirectoryView &dir)
{
    uint32_t width = 0, height = 0;
    TIFFGetField(dir.tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(dir.tif, TIFFTAG_IMAGELENGTH, &height);
    Json out{
        {"index", dir.index}, {"width", width}, {"height", height}, {"geotiff", dir.gt != nullptr}};
    if (dir.gt == nullptr)
        return out;

    int versions[3] = {0, 0, 0};
    ORVODirectoryInfo(dir.gt, versions, nullptr);
    out["key_directory"] = {
        {"version", versions[0]}, {"key_revision", versions[1]}, {"minor_revision", versions[2]}};
    out["model_tags"] = ModelTagsJson(dir.gt);
    Json keys = Json::array();
    for (int i = 1; i <= dir.gt->NumKeys; ++i) {
        keys.push_back(KeyJson(dir.gt, dir.gt->Keys[i].KeyId));
    }
    out["keys"] = std::move(keys);

    const Definition &def = DefinitionOf(dir.gt);
    out["definition"] = DefinitionJson(def.defn);
    out["proj4"] = def.proj4;
    Corners corners = ImageCorners(dir.gt, dir.tif);
    AddLonLat(corners, def.defn, def.proj4);
    out["corners"] = CornersJson(corners);
    return out;
}

void PrintLine(const Json &object)
{
    const std::string line = object.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
}

} // namespace

int PrintJsonOfFile(const std::string &path, const DirectoryChoice &choice)
{
    Json directories = Json::array();
    bool any_geotiff = false;
    const int status = WalkDirectories(path, choice, [&](const DirectoryView &dir) {
        any_geotiff = any_geotiff || dir.gt != nullptr;
        directories.push_back(DirectoryJson(dir));
        return kExitOk;
    });
    if (any_geotiff) {
        Json object{{"schema", kJsonSchemaId}};
        SetText(object, "file", path);
        object["directories"] = std::move(directories);
        PrintLine(object);
    }
    return status;
}

int PrintJsonOfCode(int code)
{
    CodeDefinition def;
    if (!DefinitionOfCode(code, def))
        return kExitFailure;
    Json object{{"schema", kJsonSchemaId}, {"code", CodeLabel(code)}};
    object["definition"] = DefinitionJson(def.defn);
    object["proj4"] = def.proj4;
    PrintLine(object);
    return kExitOk;
}

} // namespace orvo::tools
