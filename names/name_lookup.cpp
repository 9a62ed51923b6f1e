// Name and code lookups over the constant name tables, and the eight
// exported functions that pick a table for them.
#include <cstring>

#include "names/name_tables.h"
#include "orvo.h"
#include "port/vesk.h"

namespace orvo::names {

namespace {

// Built names ("Unknown-<n>", plain numbers), per thread; overwritten by
// the thread's next build.
thread_local char NameScratch[kNameScratchSize];

// Must match the start of both "Unknown-%d" formats below, or built names would no longer read
// back as codes.
constexpr char kUnknownPrefix[] = "Unknown-";
// Leaves out the terminating zero: 9 bytes less 1 is 8, so strncmp compares the prefix alone,
// whatever follows it.
constexpr std::size_t kUnknownPrefixLength = sizeof kUnknownPrefix - 1;

} // namespace

const char *NameForCode(const NameTableEntry *table, int code)
{
    // Recognized by address, not content: its only row is the terminator, so the scan below would
    // turn 12 into "Unknown-12" instead of "12".
    if (table == PlainNumberTable) {
        orvo::port::vesk_Sprintf(NameScratch, sizeof NameScratch, "%d", code);
        return NameScratch;
    }
    // The terminator ends the scan before its code is compared, so -1 cannot be named by a row and
    // comes out as "Unknown--1".
    for (const NameTableEntry *row = table; row->code != -1; ++row) {
        if (row->code == code)
            return row->name;
    }
    orvo::port::vesk_Sprintf(NameScratch, sizeof NameScratch, "Unknown-%d", code);
    return NameScratch;
}

int CodeForName(const NameTableEntry *table, const char *name)
{
    if (name == nullptr)
        return -1;
    for (const NameTableEntry *row = table; row->code != -1; ++row) {
        if (std::strcmp(row->name, name) == 0)
            return row->code;
    }
    // Remains the answer when a conversion below stores nothing.
    int code = -1;
    // Tried only after the rows, and for every table: "Unknown-1" gives 1 for ModelTypeNames too,
    // although a row names that code.
    if (std::strncmp(name, kUnknownPrefix, kUnknownPrefixLength) == 0) {
        orvo::port::vesk_Sscanf(name, "Unknown-%d", &code);
        return code;
    }
    if (table == PlainNumberTable)
        orvo::port::vesk_Sscanf(name, "%d", &code);
    return code;
}

const NameTableEntry *ValueTableForKey(int key)
{
    switch (key) {
    case GTModelTypeGeoKey: return ModelTypeNames;
    case GTRasterTypeGeoKey: return RasterTypeNames;
    case DataInterpretationGeoKey: return DataInterpretationNames;
    // All eight unit keys share one list, so a lookup does not check the kind of unit: 9102 under
    // ProjLinearUnitsGeoKey still gives "Angular_Degree".
    case DataHorizontalAccuracyUnitsGeoKey:
    case DataVerticalAccuracyUnitsGeoKey:
    case DataSphericalAccuracyUnitsGeoKey:
    case GeogLinearUnitsGeoKey:
    case GeogAngularUnitsGeoKey:
    case GeogAzimuthUnitsGeoKey:
    case ProjLinearUnitsGeoKey:
    case VerticalUnitsGeoKey: return UnitNames;
    case DataHorizontalAccuracyTypeGeoKey: return AccuracyTypeNames;
    case DataVerticalAccuracyTypeGeoKey: return VerticalAccuracyTypeNames;
    case DataSphericalAccuracyTypeGeoKey: return SphericalAccuracyTypeNames;
    case GeographicTypeGeoKey: return GCSNames;
    case GeogGeodeticDatumGeoKey: return DatumNames;
    case GeogPrimeMeridianGeoKey: return PrimeMeridianNames;
    case GeogEllipsoidGeoKey: return EllipsoidNames;
    case ProjectedCSTypeGeoKey: return PCSNames;
    case ProjectionGeoKey: return ProjectionNames;
    case ProjCoordTransGeoKey: return CoordTransNames;
    case VerticalCSTypeGeoKey: return VertCSNames;
    case VerticalDatumGeoKey: return VertDatumNames;
    // These keys hold counts or quantities, so the reserved values get no special name: 32767
    // prints as "32767", not "User-Defined".
    case 33001: // NumImages
    case 33010: // NullValue
    case 33022: // NumBoundingPoints
    case 33026: // DEMLevel
        return PlainNumberTable;
    default: return CommonValueNames;
    }
}

// Counts rows, not distinct codes: ModelTypeNames has 10 rows for 5 codes, and PlainNumberTable
// gives 0. The table must end with a -1 row, as nothing else stops the loop.
int RowCount(const NameTableEntry *table)
{
    int rows = 0;
    while (table[rows].code != -1)
        ++rows;
    return rows;
}

} // namespace orvo::names

using namespace orvo::names;

extern "C" {

ORVO_API const char *ORVOKeyName(int key) { return NameForCode(KeyNameTable, key); }

ORVO_API const char *ORVOTypeName(int type) { return NameForCode(TypeNameTable, type); }

ORVO_API const char *ORVOTagName(int tag) { return NameForCode(TagNameTable, tag); }

ORVO_API const char *ORVOValueName(int key, int value)
{
    return NameForCode(ValueTableForKey(key), value);
}

ORVO_API int ORVOKeyCode(const char *name) { return CodeForName(KeyNameTable, name); }

ORVO_API int ORVOTypeCode(const char *name) { return CodeForName(TypeNameTable, name); }

ORVO_API int ORVOTagCode(const char *name) { return CodeForName(TagNameTable, name); }

ORVO_API int ORVOValueCode(int key, const char *name)
{
    return CodeForName(ValueTableForKey(key), name);
}

} // extern "C"
