// Projected and geographic coordinate reference systems: a site's
// override table first, then the EPSG table.
#include "epsg/crs_lookup.h"
#include "epsg/number_text.h"
#include "orvo.h"

namespace orvo::epsg {
namespace {

constexpr const char *kCodeField = "COORD_REF_SYS_CODE";

// A code field of a row; empty or non-positive means "none".
short CodeOrUserDefined(const char *text)
{
    const int code = orvo::epsg::CodeFromText(text);
    return code >= 1 ? orvo::epsg::ShortCode(code) : KvUserDefined;
}

struct BuiltinGCS {
    int code;
    const char *name;
    int datum;
};

constexpr BuiltinGCS kBuiltinGCS[] = {
    {4267, "NAD27", 6267},
    {4269, "NAD83", 6269},
    {4326, "WGS 84", 6326},
    {4322, "WGS 72", 6322},
};

} // namespace

int LookUpPCS(int code, char **name, short *projection, short *uom_length, short *gcs,
              PCSAxes *axes)
{
    const orvo::epsg::CodeText key(code);

    const char *path = orvoCSVFilename("pcs.override.csv");
    char **record = orvoCSVScanFileByName(path, kCodeField, key.c_str(), CSVMatchInteger);
    if (record == nullptr) {
        path = orvoCSVFilename("pcs.csv");
        record = orvoCSVScanFileByName(path, kCodeField, key.c_str(), CSVMatchInteger);
    }
    if (record == nullptr)
        return 0;

    // Columns are located in the header of the file the row came from, so
    // an override table may order its columns as it likes.
    auto field = [&](const char *field_name) {
        return orvoCSLGetField(record, orvoCSVGetFileFieldId(path, field_name));
    };
    if (name != nullptr)
        *name = orvoCPLStrdup(field("COORD_REF_SYS_NAME"));
    if (uom_length != nullptr)
        *uom_length = CodeOrUserDefined(field("UOM_CODE"));
    if (projection != nullptr) {
        *projection = CodeOrUserDefined(field("COORD_OP_CODE"));
    }
    if (gcs != nullptr)
        *gcs = CodeOrUserDefined(field("SOURCE_GEOGCRS_CODE"));
    if (axes != nullptr) {
        const int first = orvoCSVGetFileFieldId(path, "AXIS_1_ORIENTATION");
        const int second = orvoCSVGetFileFieldId(path, "AXIS_2_ORIENTATION");
        axes->found = first >= 0 && second >= 0;
        if (axes->found) {
            axes->first = orvoCSLGetField(record, first);
            axes->second = orvoCSLGetField(record, second);
        }
    }
    return 1;
}

} // namespace orvo::epsg

using namespace orvo::epsg;

extern "C" {

ORVO_API int ORVOGetPCSInfo(int code, char **name, short *projection, short *uom_length, short *gcs)
{
    return LookUpPCS(code, name, projection, uom_length, gcs, nullptr);
}

ORVO_API int ORVOGetGCSInfo(int code, char **name, short *datum, short *pm, short *uom_angle)
{
    const orvo::epsg::CodeText key(code);
    const char *path = nullptr;
    auto field = [&](const char *field_name) {
        return orvoCSVGetField(path, kCodeField, key.c_str(), CSVMatchInteger, field_name);
    };

    // An override row without a datum does not hide the EPSG row.
    path = orvoCSVFilename("gcs.override.csv");
    int datum_code = orvo::epsg::CodeFromText(field("DATUM_CODE"));
    if (datum_code < 1) {
        path = orvoCSVFilename("gcs.csv");
        datum_code = orvo::epsg::CodeFromText(field("DATUM_CODE"));
    }

    if (datum_code < 1) {
        for (const BuiltinGCS &builtin : kBuiltinGCS) {
            if (builtin.code != code)
                continue;
            if (datum != nullptr)
                *datum = static_cast<short>(builtin.datum);
            if (pm != nullptr)
                *pm = 8901;
            if (uom_angle != nullptr)
                *uom_angle = 9108;
            if (name != nullptr)
                *name = orvoCPLStrdup(builtin.name);
            return 1;
        }
        return 0;
    }

    // From here on a missing code fails after the earlier out-parameters
    // have been written, as callers filling a definition expect.
    if (datum != nullptr)
        *datum = orvo::epsg::ShortCode(datum_code);
    if (pm != nullptr) {
        const int pm_code = orvo::epsg::CodeFromText(field("PRIME_MERIDIAN_CODE"));
        if (pm_code < 1)
            return 0;
        *pm = orvo::epsg::ShortCode(pm_code);
    }
    const int uom_code = orvo::epsg::CodeFromText(field("UOM_CODE"));
    if (uom_code < 1)
        return 0;
    if (uom_angle != nullptr)
        *uom_angle = orvo::epsg::ShortCode(uom_code);

    if (name != nullptr)
        *name = orvoCPLStrdup(field("COORD_REF_SYS_NAME"));
    return 1;
}

} // extern "C"
