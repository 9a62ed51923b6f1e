// The orvoinfo --json objects (docs/orvoinfo.schema.json): one TIFF
// directory's keys, model tags, normalized definition, exact PROJ.4 string
// and corners with longitude/latitude; the object of a file around its
// directories; the object of an EPSG code.  orvoinfo and the Python
// package both print these texts, so their JSON is the same.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <list>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "proj/bridge_context.h"
#include "proj/bridge_internal.h"
#include "proj/json_writer.h"

namespace orvo::proj {
namespace {

// The "schema" member of every object; its number changes only when a
// member is renamed, removed or changes its meaning.
constexpr const char *kJsonSchemaId = "orvoinfo/1";

// Whether name is one of the library's name tables, not one the lookups
// make for a code they lack ("Unknown-CODE" or the plain number).
bool IsTableName(const char *name, int code)
{
    char number[16];
    const auto end = std::to_chars(number, number + sizeof number, code).ptr;
    return name != nullptr && std::strncmp(name, "Unknown-", 8) != 0 &&
           std::string_view(number, static_cast<size_t>(end - number)) != name;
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

// The name as JSON: a string, or null for a code without one.
const std::string &EpsgName(Lookup kind, int code)
{
    static const std::string kNull = "null";
    thread_local std::unordered_map<unsigned long long, std::string> cache;
    if (code == KvUserDefined)
        return kNull;
    const unsigned long long id =
        static_cast<unsigned long long>(kind) << 32 | static_cast<unsigned int>(code);
    auto [it, added] = cache.try_emplace(id);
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
    if (name != nullptr)
        AppendJsonString(it->second, name);
    else
        it->second = kNull;
    ORVOFreeMemory(name);
    return it->second;
}

void Code(JsonWriter &w, int code)
{
    if (code == KvUserDefined)
        w.Null();
    else
        w.Int(code);
}

// "code" and "name" of one component of the definition, in its object.
void ComponentMembers(JsonWriter &w, Lookup kind, int code)
{
    Code(w.Key("code"), code);
    w.Key("name").Raw(EpsgName(kind, code));
}

// {"code": ..., "name": ...} of a value of a GeoTIFF key, named from the
// library's name tables.
void CodedValue(JsonWriter &w, int key, int code)
{
    w.BeginObject();
    if (code == KvUserDefined) {
        w.Key("code").Null().Key("name").Null();
    } else {
        const char *name = ORVOValueName(key, code);
        w.Key("code").Int(code).Key("name");
        if (IsTableName(name, code))
            w.String(name);
        else
            w.Null();
    }
    w.EndObject();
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

void DefinitionJson(JsonWriter &w, const ORVODefn &d)
{
    w.BeginObject();
    CodedValue(w.Key("model_type"), GTModelTypeGeoKey, d.ModelType);
    ComponentMembers(w.Key("pcs").BeginObject(), Lookup::Pcs, d.PCSCode);
    w.EndObject();
    ComponentMembers(w.Key("projection").BeginObject(), Lookup::Projection, d.ProjectionCode);
    Code(w.Key("method_code"), d.ProjMethodCode);
    w.EndObject();
    CodedValue(w.Key("coord_trans"), ProjCoordTransGeoKey, d.CTMethod);
    w.Key("parameters").BeginArray();
    const int slots = d.ParmCount < 0 ? 0 : (d.ParmCount > 10 ? 10 : d.ParmCount);
    for (int slot = 0; slot < slots; ++slot) {
        const int key = d.ParmKeyIds[slot];
        if (key == 0)
            continue;
        w.BeginObject()
            .Key("slot")
            .Int(slot)
            .Key("key_id")
            .Int(key)
            .Key("key")
            .Text(ORVOKeyName(key))
            .Key("value")
            .Double(d.ParmValues[slot])
            .EndObject();
    }
    w.EndArray();
    ComponentMembers(w.Key("gcs").BeginObject(), Lookup::Gcs, d.GCSCode);
    w.EndObject();
    ComponentMembers(w.Key("datum").BeginObject(), Lookup::Datum, d.DatumCode);
    w.EndObject();
    ComponentMembers(w.Key("ellipsoid").BeginObject(), Lookup::Ellipsoid, d.EllipsoidCode);
    w.Key("semi_major").Double(d.SemiMajorAxis).Key("semi_minor").Double(d.SemiMinorAxis);
    w.EndObject();
    ComponentMembers(w.Key("prime_meridian").BeginObject(), Lookup::PrimeMeridian, d.PMCode);
    w.Key("longitude").Double(d.PMLongitude).EndObject();
    ComponentMembers(w.Key("linear_unit").BeginObject(), Lookup::LinearUnit, d.LinearUnitCode);
    w.Key("to_meters").Double(d.LinearUnitToMeters).EndObject();
    ComponentMembers(w.Key("angular_unit").BeginObject(), Lookup::AngularUnit, d.AngularUnitCode);
    w.Key("to_degrees").Double(d.AngularUnitToDegrees).EndObject();
    const char *map_system = MapSystemName(d.MapSys);
    w.Key("map_system").BeginObject();
    if (map_system != nullptr)
        w.Key("code").Int(d.MapSys).Key("name").String(map_system).Key("zone").Int(d.Zone);
    else
        w.Key("code").Null().Key("name").Null().Key("zone").Null();
    w.EndObject();
    // The tables the name lookups loaded stay: the next file's
    // normalization uses them and releases them at its end.
    w.EndObject();
}

void KeyJson(JsonWriter &w, ORVO *gt, int key)
{
    int type = 0, size = 0;
    const int count = ORVOKeyInfo(gt, key, &size, &type);
    w.BeginObject()
        .Key("id")
        .Int(key)
        .Key("name")
        .Text(ORVOKeyName(key))
        .Key("type")
        .Text(ORVOTypeName(type))
        .Key("count")
        .Int(count);
    // Values are copied only into buffers of the size the record says.
    const bool known_type = type > 0 && type < 12 && size == TagTypeSize[type];
    if (count > 0 && known_type) {
        switch (type) {
        case TYPE_SHORT: {
            std::vector<unsigned short> values(static_cast<size_t>(count));
            const int got = ORVOKeyGet(gt, key, values.data(), 0, count);
            values.resize(static_cast<size_t>(got > 0 ? got : 0));
            w.Key("values").BeginArray();
            for (unsigned short value : values)
                w.Int(value);
            w.EndArray();
            if (values.size() == 1) {
                const char *name = ORVOValueName(key, values[0]);
                if (IsTableName(name, values[0]))
                    w.Key("value_name").String(name);
            }
            break;
        }
        case TYPE_DOUBLE: {
            std::vector<double> values(static_cast<size_t>(count));
            const int got = ORVOKeyGet(gt, key, values.data(), 0, count);
            values.resize(static_cast<size_t>(got > 0 ? got : 0));
            w.Key("values").BeginArray();
            for (double value : values)
                w.Double(value);
            w.EndArray();
            break;
        }
        case TYPE_ASCII: {
            std::string text(static_cast<size_t>(count), '\0');
            const int got = ORVOKeyGet(gt, key, text.data(), 0, count);
            // The last copied byte is the text's terminator.
            text.resize(got > 0 ? static_cast<size_t>(got) - 1 : 0);
            w.FileText("text", text);
            break;
        }
        default: break;
        }
    }
    w.EndObject();
}

void ModelTagsJson(JsonWriter &w, ORVO *gt)
{
    w.BeginObject();
    for (int tag : {ModelTiepointTag, ModelPixelScaleTag, ModelTransformationTag}) {
        int count = 0;
        void *values = nullptr;
        if (!gt->Methods.GetTag(gt->Tif, tag, &count, &values))
            continue;
        const auto *doubles = static_cast<const double *>(values);
        w.Key(ORVOTagName(tag)).BeginArray();
        for (int i = 0; doubles != nullptr && i < count; ++i)
            w.Double(doubles[i]);
        w.EndArray();
        _ORVOFree(values);
    }
    w.EndObject();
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

// The vertical system of the keys; null when they have none.
void VerticalJson(JsonWriter &w, ORVO *gt)
{
    ORVOVerticalDefn v;
    if (!ORVOGetVerticalDefn(gt, &v)) {
        w.Null();
        return;
    }
    Code(w.BeginObject().Key("code"), v.VertCSCode);
    w.Key("name").Text(v.Name).Key("in_tables").Bool(v.InTables != 0);
    Code(w.Key("datum").BeginObject().Key("code"), v.VertDatumCode);
    w.Key("name").Text(v.DatumName).EndObject();
    Code(w.Key("unit").BeginObject().Key("code"), v.VertUnitCode);
    w.Key("name").Text(v.UnitName).Key("to_meters");
    if (v.VertUnitToMeters > 0.0)
        w.Double(v.VertUnitToMeters);
    else
        w.Null();
    w.EndObject().EndObject();
    ORVOFreeVerticalDefn(&v);
}

const char *const kCornerNames[5] = {"upper_left", "lower_left", "upper_right", "lower_right",
                                     "center"};

// A geocentric system's Z of the corners, and where it comes from.
struct LonLatZ {
    double z;
    bool from_tie_point;
};

// The corners in model coordinates and longitude/latitude: of the
// system named `system` (none when ""), read from `source`.
// lonlat_z, when not null, is a geocentric system's Z.
void CornersJson(JsonWriter &w, const ORVOProjCorner points[5], const std::string &system,
                 const std::string &source, const std::string &problem,
                 const LonLatZ *lonlat_z = nullptr)
{
    w.BeginObject();
    if (system.empty())
        w.Key("lonlat_system").Null().Key("lonlat_source").Null();
    else
        w.Key("lonlat_system").String(system).Key("lonlat_source").String(source);
    if (!problem.empty())
        w.Key("lonlat_problem").String(problem);
    if (lonlat_z != nullptr) {
        w.Key("lonlat_z").BeginObject().Key("z").Double(lonlat_z->z).Key("from");
        w.String(lonlat_z->from_tie_point ? "tie point" : "none (Z 0)").EndObject();
    }
    for (int i = 0; i < 5; ++i) {
        const ORVOProjCorner &c = points[i];
        w.Key(kCornerNames[i]).BeginObject();
        w.Key("pixel").Double(c.pixel).Key("line").Double(c.line);
        w.Key("x").Double(c.x).Key("y").Double(c.y);
        if (c.has_lonlat != 0)
            w.Key("lon").Double(c.lon).Key("lat").Double(c.lat);
        else
            w.Key("lon").Null().Key("lat").Null();
        w.EndObject();
    }
    w.EndObject();
}

// The corners through PROJ's reading of the whole system of the keys.
void CornersOfCrsJson(JsonWriter &w, ORVO *gt, TIFF *tif, const CrsEntry &crs)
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
    if (crs.crs && ORVOProjCRSGeocentric(crs.crs.get())) {
        LonLatZ lonlat_z{0.0, false};
        lonlat_z.from_tie_point = ORVOProjTiePointZ(gt, &lonlat_z.z) != 0;
        CornersJson(w, points, system, source, problem, &lonlat_z);
    } else {
        CornersJson(w, points, system, source, problem);
    }
}

struct TableBatch {
    TableBatch() { ORVOBeginCSVBatch(); }
    ~TableBatch() { ORVOEndCSVBatch(); }
    TableBatch(const TableBatch &) = delete;
    TableBatch &operator=(const TableBatch &) = delete;
};

std::string DirectoryJson(ORVO *gt, TIFF *tif, long index, const ORVODefn *given_defn,
                          const char *given_proj4)
{
    std::string text;
    text.reserve(4096);
    JsonWriter w(text);
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    w.BeginObject().Key("index").Int(index).Key("width").Int(width).Key("height").Int(height);
    w.Key("geotiff").Bool(gt != nullptr);
    if (gt == nullptr) {
        w.EndObject();
        return text;
    }

    // One table batch for the whole object: both normalizations, the
    // names and the corners' systems find and check the tables once.
    const TableBatch batch;
    int versions[3] = {0, 0, 0};
    ORVODirectoryInfo(gt, versions, nullptr);
    w.Key("key_directory").BeginObject().Key("version").Int(versions[0]);
    w.Key("key_revision").Int(versions[1]).Key("minor_revision").Int(versions[2]).EndObject();
    ModelTagsJson(w.Key("model_tags"), gt);
    w.Key("keys").BeginArray();
    for (int i = 1; i <= gt->NumKeys; ++i) {
        KeyJson(w, gt, gt->Keys[i].KeyId);
    }
    w.EndArray();

    ORVODefn defn{};
    std::string proj4;
    if (given_defn != nullptr && given_proj4 != nullptr) {
        defn = *given_defn;
        proj4 = given_proj4;
    } else {
        proj4 = DefinitionAndExactProj4(gt, &defn);
    }
    DefinitionJson(w.Key("definition"), defn);
    VerticalJson(w.Key("vertical"), gt);
    // The system is read only when there are corners it must convert
    // (those the inverse of the string's projection cannot), or a
    // citation to read it from (which alone gives the PROJ.4 string).
    ORVOProjCorner points[5];
    const bool corners = ORVOProjImageCorners(gt, tif, nullptr, points) != 0;
    std::string system;
    const bool from_string = corners && CornersToLonLat(gt, defn, proj4, points, &system) > 0;
    const std::string string_problem = from_string ? LastError() : std::string();
    const int citation = ORVOProjCitationCRSKey(gt);
    const CrsEntry *crs =
        (corners && !from_string) || citation != 0 || defn.ModelType == ModelTypeGeocentric
            ? &CrsOf(gt, defn, proj4)
            : nullptr;
    const char *crs_proj4 = crs != nullptr && crs->crs ? ORVOProjCRSProj4(crs->crs.get()) : "";
    w.Key("crs_source").String(citation != 0 ? "citation" : "keys");
    if (citation != 0)
        w.Key("crs_citation_key").Text(ORVOKeyName(citation));
    w.Key("proj4").String(*crs_proj4 != '\0' ? std::string_view(crs_proj4) : proj4);
    if (!corners)
        w.Key("corners").Null();
    else if (from_string)
        CornersJson(w.Key("corners"), points, system, proj4, string_problem);
    else
        CornersOfCrsJson(w.Key("corners"), gt, tif, *crs);
    w.EndObject();
    return text;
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
    std::string text;
    size_t size = 64 + std::strlen(file);
    for (int i = 0; i < count; ++i)
        size += directories[i] != nullptr ? std::strlen(directories[i]) + 1 : 5;
    text.reserve(size);
    JsonWriter w(text);
    w.BeginObject().Key("schema").String(kJsonSchemaId).FileText("file", file);
    // The directories' texts are JSON already: they are put in as they are.
    w.Key("directories").BeginArray();
    for (int i = 0; i < count; ++i)
        w.Raw(directories[i] != nullptr ? directories[i] : "null");
    w.EndArray().EndObject();
    return text;
}

// The line of a path that gives no object: its name and why.
std::string ErrorJson(const char *path, const std::string &error)
{
    std::string text;
    JsonWriter w(text);
    w.BeginObject().Key("schema").String(kJsonSchemaId).FileText("file", path);
    w.FileText("error", error).EndObject();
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
    return Guarded([&] { return DirectoryJson(gt, tif, index, defn, proj4); });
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
            DirectoryJson(open_dir.gt, open_dir.tif, directory, nullptr, nullptr);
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
                lines += ErrorJson(path, LastError());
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
        std::string text;
        JsonWriter w(text);
        w.BeginObject().Key("schema").String(kJsonSchemaId).Key("code").String(label);
        DefinitionJson(w.Key("definition"), *defn);
        w.Key("proj4").String(proj4).EndObject();
        return text;
    });
}

} // extern "C"
