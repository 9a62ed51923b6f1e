// The WebAssembly side of the JavaScript package: the few calls that
// orvo.mjs makes beyond the library's own C interface.  The EPSG tables
// live in the module's virtual file system under /epsg_csv.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "orvo.h"

namespace {

const char *TablePath(const char *basename)
{
    static char path[256] = "/epsg_csv/";
    constexpr size_t kPrefix = sizeof "/epsg_csv/" - 1;
    const size_t length = std::strlen(basename);
    if (length >= sizeof path - kPrefix)
        return nullptr; // no table has so long a name
    std::memcpy(path + kPrefix, basename, length + 1);
    return path;
}

// Errors are read back with orvoCPLGetLastErrorMsg and thrown in
// JavaScript; nothing is printed to the console.
void KeepError(int, int, const char *) {}

// The definition record as doubles in a fixed order (orvo.mjs reads it by
// the same order), so no structure layout crosses to JavaScript.
constexpr int kDefinitionDoubles = 39;

void PutDefinition(const ORVODefn &d, double *out)
{
    const double head[] = {double(d.ModelType),
                           double(d.PCSCode),
                           double(d.GCSCode),
                           double(d.LinearUnitCode),
                           d.LinearUnitToMeters,
                           double(d.AngularUnitCode),
                           d.AngularUnitToDegrees,
                           double(d.DatumCode),
                           double(d.PMCode),
                           d.PMLongitude,
                           double(d.EllipsoidCode),
                           d.SemiMajorAxis,
                           d.SemiMinorAxis,
                           double(d.ProjectionCode),
                           double(d.ProjMethodCode),
                           double(d.CTMethod),
                           double(d.ParmCount),
                           double(d.MapSys),
                           double(d.Zone)};
    constexpr int kHead = sizeof head / sizeof head[0];
    static_assert(kHead + 20 == kDefinitionDoubles, "the record orvo.mjs reads");
    std::memcpy(out, head, sizeof head);
    for (int i = 0; i < 10; ++i) {
        out[kHead + i] = d.ParmValues[i];
        out[kHead + 10 + i] = d.ParmKeyIds[i];
    }
}

// The layout of the block ojs_describe returns, in bytes from its start
// (orvo.mjs reads it by the same numbers).
constexpr size_t kCountsAt = kDefinitionDoubles * sizeof(double);
constexpr size_t kKeysAt = kCountsAt + 4 * sizeof(int32_t);
constexpr size_t kKeyInts = 5;

size_t RoundUp8(size_t n) { return (n + 7) / 8 * 8; }

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void ojs_init()
{
    orvoSetCSVFilenameHook(TablePath);
    orvoCPLSetErrorHandler(KeepError);
    // The tables are part of the module and never change: one batch for
    // the module's life spares every definition the check of its tables.
    ORVOBeginCSVBatch();
}

// A handle from the six tags' values; a null pointer is an absent tag.
EMSCRIPTEN_KEEPALIVE ORVO *ojs_new(const unsigned short *directory, int directory_count,
                                   const double *doubles, int double_count, const char *ascii,
                                   int ascii_count, const double *scale, int scale_count,
                                   const double *tiepoint, int tiepoint_count, const double *matrix,
                                   int matrix_count)
{
    const ORVOTagValues values = {directory, directory_count, doubles, double_count,
                                  ascii,     ascii_count,     scale,   scale_count,
                                  tiepoint,  tiepoint_count,  matrix,  matrix_count};
    orvoCPLErrorReset();
    return ORVONewFromTagValues(&values);
}

// Everything fromTags and fromEPSG read of a handle, in one block of
// memory released with free(), so that JavaScript makes one call per
// file rather than several per key:
//   the definition record (kDefinitionDoubles doubles);
//   at kCountsAt four int32: the exact PROJ.4 string's offset and length
//   (trailing spaces left out), the number of keys, the block's size;
//   at kKeysAt per key five int32: key id, TagType, value size in bytes,
//   the number of values copied and the values' offset; the values lie
//   at multiples of 8 (a text as ORVOKeyGet copies it, with its
//   terminator), and the string last.
// Keys without values are left out.  Null when memory runs out.
EMSCRIPTEN_KEEPALIVE void *ojs_describe(ORVO *gt)
{
    ORVODefn d{};
    std::unique_ptr<char, decltype(&std::free)> exact(ORVOGetDefnAndExactProj4(gt, &d), std::free);
    if (!exact)
        return nullptr;
    size_t proj4_length = std::strlen(exact.get());
    while (proj4_length > 0 && exact.get()[proj4_length - 1] == ' ')
        --proj4_length;

    // First the sizes, then one block that the values are copied into.
    int key_count = 0;
    size_t values_bytes = 0;
    for (int record = 1; record <= gt->NumKeys; ++record) {
        int size = 0, type = 0;
        const int n = ORVOKeyInfo(gt, gt->Keys[record].KeyId, &size, &type);
        if (n > 0) {
            ++key_count;
            values_bytes += RoundUp8(size_t(n) * size_t(std::max(size, 1)));
        }
    }
    const size_t values_at = RoundUp8(kKeysAt + size_t(key_count) * kKeyInts * sizeof(int32_t));
    const size_t proj4_at = values_at + values_bytes;
    const size_t total = proj4_at + proj4_length;
    if (total > size_t(INT32_MAX))
        return nullptr;
    auto *block = static_cast<char *>(std::malloc(total));
    if (block == nullptr)
        return nullptr;

    PutDefinition(d, reinterpret_cast<double *>(block));
    size_t at = values_at;
    int written = 0;
    for (int record = 1; record <= gt->NumKeys; ++record) {
        const int key = gt->Keys[record].KeyId;
        int size = 0, type = 0;
        const int n = ORVOKeyInfo(gt, key, &size, &type);
        const size_t bytes = size_t(std::max(n, 0)) * size_t(std::max(size, 1));
        if (n <= 0)
            continue;
        // The handle is the one measured above; the check only keeps the
        // copies inside the block should it ever answer otherwise.
        if (written == key_count || at + bytes > proj4_at)
            break;
        const int copied = std::max(ORVOKeyGet(gt, key, block + at, 0, n), 0);
        const int32_t fields[kKeyInts] = {key, type, size, copied, int32_t(at)};
        std::memcpy(block + kKeysAt + size_t(written++) * sizeof fields, fields, sizeof fields);
        at += RoundUp8(bytes);
    }
    const int32_t counts[] = {int32_t(proj4_at), int32_t(proj4_length), written, int32_t(total)};
    std::memcpy(block + kCountsAt, counts, sizeof counts);
    std::memcpy(block + proj4_at, exact.get(), proj4_length);
    return block;
}

// The EPSG name of a code of one kind (0 projected system, 1 projection,
// 2 geographic system, 3 datum, 4 ellipsoid, 5 prime meridian, 6 linear
// unit, 7 angular unit), released with ORVOFreeMemory; null when the
// tables lack it.
EMSCRIPTEN_KEEPALIVE char *ojs_epsg_name(int kind, int code)
{
    char *name = nullptr;
    switch (kind) {
    case 0: ORVOGetPCSInfo(code, &name, nullptr, nullptr, nullptr); break;
    case 1: ORVOGetProjTRFInfo(code, &name, nullptr, nullptr); break;
    case 2: ORVOGetGCSInfo(code, &name, nullptr, nullptr, nullptr); break;
    case 3: ORVOGetDatumInfo(code, &name, nullptr); break;
    case 4: ORVOGetEllipsoidInfo(code, &name, nullptr, nullptr); break;
    case 5: ORVOGetPMInfo(code, &name, nullptr); break;
    case 6: ORVOGetUOMLengthInfo(code, &name, nullptr); break;
    case 7: ORVOGetUOMAngleInfo(code, &name, nullptr); break;
    default: break;
    }
    return name;
}

// ModelTypeProjected or ModelTypeGeographic for a code the tables know as
// such a system, 0 otherwise.
EMSCRIPTEN_KEEPALIVE int ojs_code_model(int code)
{
    if (ORVOGetPCSInfo(code, nullptr, nullptr, nullptr, nullptr))
        return ModelTypeProjected;
    if (ORVOGetGCSInfo(code, nullptr, nullptr, nullptr, nullptr))
        return ModelTypeGeographic;
    int datum = 0, zone = 0;
    return ORVOPCSToMapSys(code, &datum, &zone) != KvUserDefined ? ModelTypeProjected : 0;
}

} // extern "C"
