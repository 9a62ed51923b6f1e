// Linear and angular units of measure: unit_of_measure.csv, with built-in
// answers for the commonest codes.
#include <cstring>

#include "epsg/number_text.h"
#include "epsg/unit_of_measure.h"
#include "orvo.h"

namespace orvo::epsg {
namespace {

// Answers what a unit code is called and how large it is, from a table row or a built-in array.
// The order differs by kind: lengths try the built-in array first and the table second, whereas
// ORVOGetUOMAngleInfo lets a named table row win and falls back to the array. Table factors for
// angles are in radians; LookUpUnitOfMeasure hands them on as such, while ORVOGetUOMAngleInfo
// converts them to degrees. Both table paths search by the code's decimal text.
constexpr double kPi = 3.141592653589793;
constexpr const char *kUnitTable = "unit_of_measure.csv";

struct BuiltinUnit {
    int code;
    const char *name;
    double size;
};

// The built-in US survey foot is deliberately 0.30480060960121924, one ulp
// above the nearest double to 1200/3937; the table row, when there is one,
// is not consulted for these three codes.
constexpr BuiltinUnit kBuiltinLengths[] = {
    {9001, "metre", 1.0},
    {9002, "foot", 0.3048},
    {9003, "US survey foot", 0.30480060960121924},
};

// Sizes here are in degrees already, so they bypass the radian conversion applied to table rows: a
// grad is 180 / 200 = 0.9.
constexpr BuiltinUnit kBuiltinAngles[] = {
    {9101, "radian", 57.29577951308232},
    {9102, "degree", 1.0},
    {9103, "arc-minute", 0.016666666666666666},
    {9104, "arc-second", 0.0002777777777777778},
    {9105, "grad", 0.9},
    {9106, "gon", 0.9},
    {9107, "degree", 1.0},
    {9108, "degree", 1.0},
    {9109, "microradian", 5.7295779513082324e-05},
    {9110, "degree", 1.0},
};

// N is deduced from the array, so both tables share this search. The result points into a static
// array and needs no freeing.
template <size_t N>
const BuiltinUnit *FindBuiltin(const BuiltinUnit (&units)[N], int code)
{
    for (const BuiltinUnit &unit : units) {
        if (unit.code == code)
            return &unit;
    }
    return nullptr;
}

// Units whose size and name are those of the degree whatever their row
// says: the degree itself and its packed and hemisphere notations.
bool IsDegreeNotation(int code)
{
    return code == 9102 || code == 9107 || code == 9108 || code == 9110 || code == 9122;
}

// The path must name the file the record came from, because its header decides the column
// positions. An empty, zero or negative FACTOR_C gives 0 instead of a division; 1200 over 3937
// gives about 0.3048.
double FactorOf(char **record, const char *path)
{
    const double factor_b =
        orvo::epsg::ValueFromText(orvoCSLGetField(record, orvoCSVGetFileFieldId(path, "FACTOR_B")));
    const double factor_c =
        orvo::epsg::ValueFromText(orvoCSLGetField(record, orvoCSVGetFileFieldId(path, "FACTOR_C")));
    return factor_c > 0.0 ? factor_b / factor_c : 0.0;
}

} // namespace
} // namespace orvo::epsg

using namespace orvo::epsg;

// Both pointers must be valid, as they are written without a null check. The built-in angles are
// not consulted, so an angle code needs a table row.
bool orvo::epsg::LookUpUnitOfMeasure(int code, UnitKind *kind, double *factor)
{
    if (const BuiltinUnit *unit = FindBuiltin(kBuiltinLengths, code)) {
        *kind = UnitKind::Length;
        *factor = unit->size;
        return true;
    }
    const orvo::epsg::CodeText key(code);
    const char *path = orvoCSVFilename(kUnitTable);
    char **record = orvoCSVScanFileByName(path, "UOM_CODE", key.c_str(), CSVMatchInteger);
    if (record == nullptr)
        return false;

    // The comparison is exact, including case; any other text, even an empty one, counts as Other.
    const char *type = orvoCSLGetField(record, orvoCSVGetFileFieldId(path, "UNIT_OF_MEAS_TYPE"));
    if (std::strcmp(type, "length") == 0)
        *kind = UnitKind::Length;
    else if (std::strcmp(type, "angle") == 0)
        *kind = UnitKind::Angle;
    else if (std::strcmp(type, "scale") == 0)
        *kind = UnitKind::Scale;
    else
        *kind = UnitKind::Other;
    *factor = FactorOf(record, path);
    return true;
}

extern "C" {

ORVO_API int ORVOGetUOMLengthInfo(int code, char **name, double *in_meters)
{
    if (const BuiltinUnit *unit = FindBuiltin(kBuiltinLengths, code)) {
        if (name != nullptr)
            *name = orvoCPLStrdup(unit->name);
        if (in_meters != nullptr)
            *in_meters = unit->size;
        return 1;
    }

    const orvo::epsg::CodeText key(code);
    const char *path = orvoCSVFilename(kUnitTable);
    char **record = orvoCSVScanFileByName(path, "UOM_CODE", key.c_str(), CSVMatchInteger);
    // Both outputs keep their old values on failure. ORVOGetEllipsoidInfo ignores the return value
    // and relies on this, having preset its factor to 1.
    if (record == nullptr)
        return 0;

    if (name != nullptr)
        *name = orvoCPLStrdup(
            orvoCSLGetField(record, orvoCSVGetFileFieldId(path, "UNIT_OF_MEAS_NAME")));
    if (in_meters != nullptr)
        *in_meters = FactorOf(record, path);
    return 1;
}

ORVO_API int ORVOGetUOMAngleInfo(int code, char **name, double *in_degrees)
{
    const orvo::epsg::CodeText key(code);
    const char *path = orvoCSVFilename(kUnitTable);
    auto field = [&](const char *field_name) {
        return orvoCSVGetField(path, "UOM_CODE", key.c_str(), CSVMatchInteger, field_name);
    };

    const char *unit_name = field("UNIT_OF_MEAS_NAME");
    double size = 1.0;
    // An empty name stands for a missing row, so a row without a name also falls through to the
    // built-in angles.
    if (unit_name[0] != '\0') {
        const double factor_b = orvo::epsg::ValueFromText(field("FACTOR_B"));
        const double factor_c = orvo::epsg::ValueFromText(field("FACTOR_C"));
        // B / C is in radians, hence 180 / pi: a factor of 0.01745329 becomes about 1 degree. With
        // a zero FACTOR_C the size stays 1.0.
        if (factor_c != 0.0)
            size = factor_b / factor_c * 180.0 / kPi;
        if (IsDegreeNotation(code)) {
            size = 1.0;
            unit_name = "degree";
        }
    } else if (const BuiltinUnit *unit = FindBuiltin(kBuiltinAngles, code)) {
        unit_name = unit->name;
        size = unit->size;
    } else {
        // Leaves in_degrees alone, so ORVOAngleToDD, which presets it to 1.0, returns a value in
        // an unknown unit unchanged.
        return 0;
    }

    if (name != nullptr)
        *name = orvoCPLStrdup(unit_name);
    if (in_degrees != nullptr)
        *in_degrees = size;
    return 1;
}

} // extern "C"
