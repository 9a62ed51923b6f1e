// The orvoinfo --json objects (docs/orvoinfo.schema.json): one TIFF
// directory's keys, model tags, normalized definition, exact PROJ.4 string
// and corners with longitude/latitude; the object of a file around its
// directories; the object of an EPSG code.  orvoinfo and the Python
// package both print these texts, so their JSON is the same.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "proj/bridge_context.h"
#include "proj/bridge_internal.h"

namespace orvo::proj {
namespace {

using Json = nlohmann::ordered_json;

// The "schema" member of every object; its number changes only when a
// member is renamed, removed or changes its meaning.
constexpr const char *kJsonSchemaId = "orvoinfo/1";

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

// Names of EPSG codes from the tables, looked up once per code in each
// thread (the names of a code never change within a process's tables).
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
    thread_local std::map<std::pair<Lookup, int>, Json> cache;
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

// PROJ's system of a definition with the reason when there is none; the
// systems each thread read, by model type, code and PROJ.4 string (an
// ORVOProjCRS belongs to the thread that made it).  A few hundred are
// kept, the least recently used dropped first, so that a run over many
// systems keeps its memory bounded.
struct CrsEntry {
    std::string key;
    std::unique_ptr<ORVOProjCRS, void (*)(ORVOProjCRS *)> crs{nullptr, ORVOProjCRSFree};
    std::string problem;
};

// What besides the definition makes the system of the keys: the
// vertical keys and a citation the system is taken from.
std::string OtherSystemKeys(ORVO *gt)
{
    std::string key;
    for (int id : {VerticalCSTypeGeoKey, VerticalUnitsGeoKey}) {
        unsigned short value = 0;
        key += std::to_string(ORVOKeyGet(gt, id, &value, 0, 1) == 1 ? value : 0) + "|";
    }
    int citation = 0;
    return key + CitationCrsText(gt, &citation);
}

const CrsEntry &CrsOf(ORVO *gt, const ORVODefn &defn, const std::string &proj4)
{
    constexpr size_t kKept = 256;
    thread_local std::list<CrsEntry> order; // most recently used first
    thread_local std::unordered_map<std::string, std::list<CrsEntry>::iterator> index;
    const int code = defn.ModelType == ModelTypeGeographic ? defn.GCSCode : defn.PCSCode;
    std::string key = std::to_string(defn.ModelType) + "|" + std::to_string(code) + "|" + proj4 +
                      "|" + OtherSystemKeys(gt);
    if (auto it = index.find(key); it != index.end()) {
        order.splice(order.begin(), order, it->second);
        return order.front();
    }
    if (order.size() >= kKept) {
        index.erase(order.back().key);
        order.pop_back();
    }
    order.emplace_front();
    CrsEntry &entry = order.front();
    entry.key = key;
    entry.crs.reset(ORVOProjCRSOfKeys(gt, &defn, proj4.c_str()));
    if (!entry.crs)
        entry.problem = LastError();
    index.emplace(std::move(key), order.begin());
    return entry;
}

Json Text(const char *text) { return text != nullptr ? Json(text) : Json(nullptr); }

// The vertical system of the keys; null when they have none.
Json VerticalJson(ORVO *gt)
{
    ORVOVerticalDefn v;
    if (!ORVOGetVerticalDefn(gt, &v))
        return nullptr;
    Json out{
        {"code", Code(v.VertCSCode)},
        {"name", Text(v.Name)},
        {"in_tables", v.InTables != 0},
        {"datum", {{"code", Code(v.VertDatumCode)}, {"name", Text(v.DatumName)}}},
        {"unit",
         {{"code", Code(v.VertUnitCode)},
          {"name", Text(v.UnitName)},
          {"to_meters", v.VertUnitToMeters > 0.0 ? Json(v.VertUnitToMeters) : Json(nullptr)}}}};
    ORVOFreeVerticalDefn(&v);
    return out;
}

std::string Dump(const Json &object)
{
    return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json OrNull(bool present, double value) { return present ? Json(value) : Json(nullptr); }

const char *const kCornerNames[5] = {"upper_left", "lower_left", "upper_right", "lower_right",
                                     "center"};

// The corners in model coordinates and longitude/latitude: of the
// system named `system` (none when ""), read from `source`.
// lonlat_z, when not null, is a geocentric system's Z.
Json CornersJson(const ORVOProjCorner points[5], const std::string &system,
                 const std::string &source, const std::string &problem, Json lonlat_z = nullptr)
{
    Json out;
    out["lonlat_system"] = system.empty() ? Json(nullptr) : Json(system);
    out["lonlat_source"] = system.empty() ? Json(nullptr) : Json(source);
    if (!problem.empty())
        out["lonlat_problem"] = problem;
    if (!lonlat_z.is_null())
        out["lonlat_z"] = std::move(lonlat_z);
    for (int i = 0; i < 5; ++i) {
        const ORVOProjCorner &c = points[i];
        out[kCornerNames[i]] = {{"pixel", c.pixel},
                                {"line", c.line},
                                {"x", c.x},
                                {"y", c.y},
                                {"lon", OrNull(c.has_lonlat != 0, c.lon)},
                                {"lat", OrNull(c.has_lonlat != 0, c.lat)}};
    }
    return out;
}

// The corners through PROJ's reading of the whole system of the keys.
Json CornersOfCrsJson(ORVO *gt, TIFF *tif, const CrsEntry &crs)
{
    ORVOProjCorner points[5];
    ORVOProjImageCorners(gt, tif, nullptr, points);
    std::string problem = crs.problem, system, source;
    if (crs.crs) {
        ORVOProjImageCorners(gt, tif, crs.crs.get(), points);
        problem = LastError();
        system = ORVOProjCRSLonLatSystem(crs.crs.get());
        if (!system.empty())
            source = ORVOProjCRSSource(crs.crs.get());
    }
    Json lonlat_z;
    if (crs.crs && ORVOProjCRSGeocentric(crs.crs.get())) {
        double z = 0.0;
        const bool tie_point = ORVOProjTiePointZ(gt, &z) != 0;
        lonlat_z = {{"z", z}, {"from", tie_point ? "tie point" : "none (Z 0)"}};
    }
    Json out = CornersJson(points, system, source, problem, std::move(lonlat_z));
    return out;
}

struct TableBatch {
    TableBatch() { ORVOBeginCSVBatch(); }
    ~TableBatch() { ORVOEndCSVBatch(); }
    TableBatch(const TableBatch &) = delete;
    TableBatch &operator=(const TableBatch &) = delete;
};

Json DirectoryJson(ORVO *gt, TIFF *tif, long index, const ORVODefn *given_defn,
                   const char *given_proj4)
{
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    Json out{{"index", index}, {"width", width}, {"height", height}, {"geotiff", gt != nullptr}};
    if (gt == nullptr)
        return out;

    int versions[3] = {0, 0, 0};
    ORVODirectoryInfo(gt, versions, nullptr);
    out["key_directory"] = {
        {"version", versions[0]}, {"key_revision", versions[1]}, {"minor_revision", versions[2]}};
    out["model_tags"] = ModelTagsJson(gt);
    Json keys = Json::array();
    for (int i = 1; i <= gt->NumKeys; ++i) {
        keys.push_back(KeyJson(gt, gt->Keys[i].KeyId));
    }
    out["keys"] = std::move(keys);

    ORVODefn defn{};
    std::string proj4;
    {
        // One table batch for both normalizations and the name lookups:
        // the tables are checked against their files once per directory.
        const TableBatch batch;
        if (given_defn != nullptr && given_proj4 != nullptr) {
            defn = *given_defn;
            proj4 = given_proj4;
        } else {
            proj4 = DefinitionAndExactProj4(gt, &defn);
        }
        out["definition"] = DefinitionJson(defn);
        out["vertical"] = VerticalJson(gt);
    }
    // The system is read only when there are corners it must convert
    // (those the inverse of the string's projection cannot), or a
    // citation to read it from (which alone gives the PROJ.4 string).
    ORVOProjCorner points[5];
    const bool corners = ORVOProjImageCorners(gt, tif, nullptr, points) != 0;
    std::string system;
    const bool from_string = corners && CornersToLonLat(gt, defn, proj4, points, &system) > 0;
    const std::string string_problem = from_string ? LastError() : std::string();
    const bool citation = ORVOProjCitationCRSKey(gt) != 0;
    const CrsEntry *crs =
        (corners && !from_string) || citation || defn.ModelType == ModelTypeGeocentric
            ? &CrsOf(gt, defn, proj4)
            : nullptr;
    const char *crs_proj4 = crs != nullptr && crs->crs ? ORVOProjCRSProj4(crs->crs.get()) : "";
    out["crs_source"] = citation ? "citation" : "keys";
    if (citation)
        out["crs_citation_key"] = ORVOKeyName(ORVOProjCitationCRSKey(gt));
    out["proj4"] = *crs_proj4 != '\0' ? std::string(crs_proj4) : proj4;
    if (!corners)
        out["corners"] = nullptr;
    else if (from_string)
        out["corners"] = CornersJson(points, system, proj4, string_problem);
    else
        out["corners"] = CornersOfCrsJson(gt, tif, *crs);
    return out;
}

// libtiff's first error about a file, kept by the handler of that file's
// open (not the process's handler: the opens of other threads, and the
// host's own, report as they always do).
struct TiffMessages {
    std::string path;
    std::string first_error;
};

int KeepFirstError(TIFF * /*tif*/, void *user_data, const char * /*module*/, const char *fmt,
                   va_list ap)
{
    auto *messages = static_cast<TiffMessages *>(user_data);
    if (messages->first_error.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, fmt, ap);
        std::string_view message(text);
        // libtiff often starts with the file's name, which the report has.
        const std::string &path = messages->path;
        if (message.size() > path.size() + 2 && message.substr(0, path.size()) == path &&
            message.substr(path.size(), 2) == ": ")
            message.remove_prefix(path.size() + 2);
        messages->first_error = message;
    }
    return 1;
}

int DropWarning(TIFF * /*tif*/, void * /*user_data*/, const char * /*module*/, const char * /*fmt*/,
                va_list /*ap*/)
{
    return 1;
}

// The key directory of a file's directory and its TIFF file, released
// in that order; the messages outlive both.
struct OpenDirectory {
    TiffMessages messages;
    TIFF *tif = nullptr;
    ORVO *gt = nullptr;
    ~OpenDirectory()
    {
        ORVOFree(gt);
        if (tif != nullptr)
            XTIFFClose(tif);
    }
};

// Opens directory `index` of the file for reading; the reason, when it
// cannot, in *problem.  Only regular files are opened, opening never
// waits (a FIFO), and the file is not memory-mapped (one that shrinks
// while it is read must not fault the process).
bool OpenForReading(const char *path, long index, OpenDirectory &open_dir, std::string *problem)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *problem = std::strerror(errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        *problem = std::strerror(errno);
        close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *problem = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        close(fd);
        return false;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // libtiff owns the descriptor once the open succeeds.  Its messages
    // about this file go to the file's own handlers.
    open_dir.messages.path = path;
    XTIFFInitialize();
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    if (options == nullptr) {
        close(fd);
        *problem = "out of memory";
        return false;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options, KeepFirstError, &open_dir.messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options, DropWarning, nullptr);
    open_dir.tif = TIFFFdOpenExt(fd, path, "rm", options);
    TIFFOpenOptionsFree(options);
    if (open_dir.tif == nullptr) {
        close(fd);
        *problem = "not a TIFF file";
        return false;
    }
    if (index < 0 || index > 65535 ||
        (index != 0 && !TIFFSetDirectory(open_dir.tif, static_cast<tdir_t>(index)))) {
        *problem = "has no TIFF directory " + std::to_string(index);
        return false;
    }
    open_dir.gt = ORVONew(open_dir.tif);
    if (open_dir.gt == nullptr) {
        *problem = "cannot read the GeoTIFF key directory (unsupported version or malformed "
                   "entries)";
        return false;
    }
    if (!ORVOProjHasGeoTIFFTags(open_dir.gt)) {
        *problem = "no GeoTIFF tags";
        return false;
    }
    return true;
}

std::string FileJson(const char *file, const char *const *directories, int count)
{
    Json head{{"schema", kJsonSchemaId}};
    SetText(head, "file", file);
    // The directories' texts are JSON already: they are put in as they
    // are, after the members of the head.
    std::string text = Dump(head);
    text.pop_back();
    text += ",\"directories\":[";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ',';
        text += directories[i] != nullptr ? directories[i] : "null";
    }
    text += "]}";
    return text;
}

// A new text for the caller (released with ORVOProjFree).
char *Give(const std::string &text)
{
    char *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (copy == nullptr) {
        SetError("out of memory");
        return nullptr;
    }
    std::memcpy(copy, text.data(), text.size() + 1);
    return copy;
}

// Runs make, turning any exception into null and a message: none
// crosses the C interface.
template <typename Make>
char *Guarded(Make make)
{
    try {
        return Give(make());
    } catch (const std::bad_alloc &) {
        SetError("out of memory");
    } catch (const std::exception &e) {
        SetError(std::string("cannot make the JSON text: ") + e.what());
    }
    return nullptr;
}

} // namespace
} // namespace orvo::proj

using namespace orvo::proj;

extern "C" {

ORVO_PROJ_API int ORVOProjHasGeoTIFFTags(ORVO *gt)
{
    if (gt == nullptr || gt->Methods.GetTag == nullptr)
        return 0;
    for (int tag :
         {GeoKeyDirectoryTag, ModelTiepointTag, ModelPixelScaleTag, ModelTransformationTag}) {
        int count = 0;
        void *values = nullptr;
        if (gt->Methods.GetTag(gt->Tif, tag, &count, &values)) {
            _ORVOFree(values);
            return 1;
        }
    }
    return 0;
}

ORVO_PROJ_API char *ORVOProjDirectoryJSON(ORVO *gt, TIFF *tif, long index, const ORVODefn *defn,
                                          const char *proj4)
{
    if (tif == nullptr) {
        SetError("no TIFF file");
        return nullptr;
    }
    return Guarded([&] { return Dump(DirectoryJson(gt, tif, index, defn, proj4)); });
}

ORVO_PROJ_API char *ORVOProjFileJSON(const char *file, const char *const *directories, int count)
{
    if (file == nullptr || count < 0 || (count > 0 && directories == nullptr)) {
        SetError("no file name or directories");
        return nullptr;
    }
    return Guarded([&] { return FileJson(file, directories, count); });
}

ORVO_PROJ_API char *ORVOProjInfoJSON(const char *path, long directory)
{
    if (path == nullptr) {
        SetError("no file name");
        return nullptr;
    }
    OpenDirectory open_dir;
    std::string problem;
    if (!OpenForReading(path, directory, open_dir, &problem)) {
        const std::string &tiff = open_dir.messages.first_error;
        SetError(std::string(path) + ": " + problem + (tiff.empty() ? "" : " (" + tiff + ")"));
        return nullptr;
    }
    return Guarded([&] {
        const std::string dir =
            Dump(DirectoryJson(open_dir.gt, open_dir.tif, directory, nullptr, nullptr));
        const char *texts[1] = {dir.c_str()};
        return FileJson(path, texts, 1);
    });
}

ORVO_PROJ_API char *ORVOProjInfoJSONLines(const char *const *paths, int count, long directory)
{
    if (count < 0 || (count > 0 && paths == nullptr)) {
        SetError("no paths");
        return nullptr;
    }
    return Guarded([&] {
        std::string lines;
        for (int i = 0; i < count; ++i) {
            const char *path = paths[i] != nullptr ? paths[i] : "";
            char *text = ORVOProjInfoJSON(path, directory);
            if (text != nullptr) {
                lines += text;
                ORVOProjFree(text);
            } else {
                if (LastError() == "out of memory")
                    throw std::bad_alloc();
                Json row{{"schema", kJsonSchemaId}};
                SetText(row, "file", path);
                SetText(row, "error", LastError());
                lines += Dump(row);
            }
            lines += '\n';
        }
        return lines;
    });
}

ORVO_PROJ_API char *ORVOProjCodeJSON(const char *label, const ORVODefn *defn, const char *proj4)
{
    if (label == nullptr || defn == nullptr || proj4 == nullptr) {
        SetError("no code, definition or PROJ.4 string");
        return nullptr;
    }
    return Guarded([&] {
        Json object{{"schema", kJsonSchemaId}, {"code", label}};
        object["definition"] = DefinitionJson(*defn);
        object["proj4"] = proj4;
        return Dump(object);
    });
}

} // extern "C"
