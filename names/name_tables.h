// The name tables of keys, value types, model tags and key values, and the
// two scans behind every name lookup.  Internal to liborvo; the tests reach
// the tables through the static library.
#ifndef ORVO_NAMES_NAME_TABLES_H
#define ORVO_NAMES_NAME_TABLES_H

#include <cstddef>

namespace orvo::names {

// One row of a name table.  A table ends with a row of code -1 (null name);
// scans run from the first row and the first match wins, so a code may
// stand on several rows and the first of them names it.
struct NameTableEntry {
    int code;
    const char *name;
};

// The four rows every value table except PlainNumberTable starts with:
// each reserved value has a printed name and an accepted second name.
#define ORVO_COMMON_VALUE_HEAD                                                                     \
    {0, "Undefined"}, {32767, "User-Defined"}, {0, "KvUndefined"}, { 32767, "KvUserDefined" }

extern const NameTableEntry KeyNameTable[];
extern const NameTableEntry TypeNameTable[];
extern const NameTableEntry TagNameTable[];

extern const NameTableEntry CommonValueNames[];
extern const NameTableEntry PlainNumberTable[];
extern const NameTableEntry ModelTypeNames[];
extern const NameTableEntry RasterTypeNames[];
extern const NameTableEntry DataInterpretationNames[];
extern const NameTableEntry AccuracyTypeNames[];
extern const NameTableEntry VerticalAccuracyTypeNames[];
extern const NameTableEntry SphericalAccuracyTypeNames[];
extern const NameTableEntry UnitNames[];
extern const NameTableEntry CoordTransNames[];
extern const NameTableEntry VertDatumNames[];

// The long coordinate system lists (coordinate_system_names.cpp).
extern const NameTableEntry GCSNames[];
extern const NameTableEntry DatumNames[];
extern const NameTableEntry EllipsoidNames[];
extern const NameTableEntry PrimeMeridianNames[];
extern const NameTableEntry PCSNames[];
extern const NameTableEntry ProjectionNames[];
extern const NameTableEntry VertCSNames[];

// Size of the process-wide buffer that built names are written into.
inline constexpr std::size_t kNameScratchSize = 80;

// The name of a code: the first row's name, the decimal number for
// PlainNumberTable, or "Unknown-<code>" in the shared buffer.  Never null.
const char *NameForCode(const NameTableEntry *table, int code);

// The code of a name: the first row whose name matches exactly, the number
// of an "Unknown-<n>" text, the number itself for PlainNumberTable, or -1.
// A null name is unknown.
int CodeForName(const NameTableEntry *table, const char *name);

// The value table of a key id; unknown ids get CommonValueNames.
const NameTableEntry *ValueTableForKey(int key);

// Number of rows before the terminating row.
int RowCount(const NameTableEntry *table);

} // namespace orvo::names

#endif
