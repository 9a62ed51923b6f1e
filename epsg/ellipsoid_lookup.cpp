// Ellipsoids: ellipsoid.csv, axes converted to metres, with built-in
// answers for the four commonest ellipsoids.
#include "epsg/number_text.h"
#include "orvo.h"

namespace orvo::epsg {
namespace {

constexpr const char *kEllipsoidTable = "ellipsoid.csv";

struct BuiltinEllipsoid {
    int code;
    const char *name;
    double semi_major;
    double semi_minor; // 0 where the inverse flattening defines it
    double inv_flattening;
};

constexpr BuiltinEllipsoid kBuiltinEllipsoids[] = {
    {7008, "Clarke 1866", 6378206.4, 6356583.8, 0.0},
    {7019, "GRS 1980", 6378137.0, 0.0, 298.257222101},
    {7030, "WGS 84", 6378137.0, 0.0, 298.257223563},
    {7043, "WGS 72", 6378135.0, 0.0, 298.26},
};

// A row gives either the semi-minor axis or the inverse flattening.  A row
// with neither describes a sphere: its semi-minor axis is the semi-major
// one, not the infinity that 1/0 would make of it.
double SemiMinorFromFlattening(double semi_major, double inv_flattening)
{
    if (inv_flattening == 0.0)
        return semi_major;
    return (1.0 - 1.0 / inv_flattening) * semi_major;
}

// The path is asked for before every read: the unit lookup in between
// may reuse the shared path buffer.
const char *EllipsoidField(const orvo::epsg::CodeText &key, const char *field_name)
{
    return orvoCSVGetField(orvoCSVFilename(kEllipsoidTable), "ELLIPSOID_CODE", key.c_str(),
                           CSVMatchInteger, field_name);
}

} // namespace
} // namespace orvo::epsg

using namespace orvo::epsg;

extern "C" {

ORVO_API int ORVOGetEllipsoidInfo(int code, char **name, double *semi_major, double *semi_minor)
{
    const orvo::epsg::CodeText key(code);
    double a = orvo::epsg::ValueFromText(EllipsoidField(key, "SEMI_MAJOR_AXIS"));

    if (a != 0.0) {
        double to_meters = 1.0;
        ORVOGetUOMLengthInfo(orvo::epsg::CodeFromText(EllipsoidField(key, "UOM_CODE")), nullptr,
                             &to_meters);
        a *= to_meters;
        if (semi_major != nullptr)
            *semi_major = a;
        if (semi_minor != nullptr) {
            double b =
                orvo::epsg::ValueFromText(EllipsoidField(key, "SEMI_MINOR_AXIS")) * to_meters;
            if (b == 0.0) {
                b = SemiMinorFromFlattening(
                    a, orvo::epsg::ValueFromText(EllipsoidField(key, "INV_FLATTENING")));
            }
            *semi_minor = b;
        }
        if (name != nullptr)
            *name = orvoCPLStrdup(EllipsoidField(key, "ELLIPSOID_NAME"));
        return 1;
    }

    for (const BuiltinEllipsoid &builtin : kBuiltinEllipsoids) {
        if (builtin.code != code)
            continue;
        if (semi_major != nullptr)
            *semi_major = builtin.semi_major;
        if (semi_minor != nullptr) {
            *semi_minor = builtin.semi_minor != 0.0
                              ? builtin.semi_minor
                              : SemiMinorFromFlattening(builtin.semi_major, builtin.inv_flattening);
        }
        if (name != nullptr)
            *name = orvoCPLStrdup(builtin.name);
        return 1;
    }
    return 0;
}

} // extern "C"
