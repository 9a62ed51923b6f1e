// Geodetic datums: datum.csv (or gdal_datum.csv), with built-in answers
// for the four commonest datums.
#include "epsg/number_text.h"
#include "orvo.h"
#include "port/csv.h"

namespace orvo::epsg {
namespace {

struct BuiltinDatum {
    int code;
    int ellipsoid;
    const char *name;
};

constexpr BuiltinDatum kBuiltinDatums[] = {
    {6267, 7008, "North American Datum 1927"},
    {6269, 7019, "North American Datum 1983"},
    {6326, 7030, "World Geodetic System 1984"},
    {6322, 7043, "World Geodetic System 1972"},
};

// datum.csv when it can be opened, else the older gdal_datum.csv.  The
// table pool answers, so the probe costs no open of its own.
const char *DatumTablePath()
{
    const char *path = orvoCSVFilename("datum.csv");
    if (orvo::port::CSVTablePresent(path))
        return path;
    return orvoCSVFilename("gdal_datum.csv");
}

} // namespace
} // namespace orvo::epsg

using namespace orvo::epsg;

extern "C" {

ORVO_API int ORVOGetDatumInfo(int code, char **name, short *ellipsoid)
{
    const orvo::epsg::CodeText key(code);
    const char *path = DatumTablePath();
    auto field = [&](const char *field_name) {
        return orvoCSVGetField(path, "DATUM_CODE", key.c_str(), CSVMatchInteger, field_name);
    };

    // Written at once, also when no row gives one: callers read 0 as
    // "no ellipsoid" after a failed lookup.
    const int ellipsoid_code = orvo::epsg::CodeFromText(field("ELLIPSOID_CODE"));
    if (ellipsoid != nullptr)
        *ellipsoid = orvo::epsg::ShortCode(ellipsoid_code);

    if (ellipsoid_code >= 1) {
        if (name != nullptr)
            *name = orvoCPLStrdup(field("DATUM_NAME"));
        return 1;
    }

    for (const BuiltinDatum &datum : kBuiltinDatums) {
        if (datum.code != code)
            continue;
        if (ellipsoid != nullptr)
            *ellipsoid = static_cast<short>(datum.ellipsoid);
        if (name != nullptr)
            *name = orvoCPLStrdup(datum.name);
        return 1;
    }
    return 0;
}

} // extern "C"
