// The WebAssembly side of the JavaScript package: the few calls that
// orvo.mjs makes beyond the library's own C interface.  The EPSG tables
// live in the module's virtual file system under /epsg_csv.
#include <emscripten/emscripten.h>

#include <cstring>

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
double g_definition[40];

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

EMSCRIPTEN_KEEPALIVE int ojs_key_count(ORVO *gt) { return gt->NumKeys; }

EMSCRIPTEN_KEEPALIVE int ojs_key_id(ORVO *gt, int record)
{
    return record >= 1 && record <= gt->NumKeys ? gt->Keys[record].KeyId : 0;
}

EMSCRIPTEN_KEEPALIVE const double *ojs_definition(ORVO *gt)
{
    ORVODefn d{};
    ORVOGetDefn(gt, &d);
    double *out = g_definition;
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
    std::memcpy(out, head, sizeof head);
    for (int i = 0; i < 10; ++i) {
        out[kHead + i] = d.ParmValues[i];
        out[kHead + 10 + i] = d.ParmKeyIds[i];
    }
    return out;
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
