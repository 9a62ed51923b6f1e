// Vertical systems: vertcs.csv.
#include "epsg/number_text.h"
#include "orvo.h"

extern "C" {

// Resolves vertical systems in two layers: a lookup by code in vertcs.csv, and a definition that
// starts from that row and lets the file's own datum and unit keys replace the row's. Names are
// handed out as duplicated strings; ORVOFreeVerticalDefn releases those held by a definition.
ORVO_API int ORVOGetVertCSInfo(int code, char **name, short *datum, char **datum_name,
                               short *uom_length)
{
    const orvo::epsg::CodeText key(code);
    const char *path = orvoCSVFilename("vertcs.csv");
    char **record = orvoCSVScanFileByName(path, "COORD_REF_SYS_CODE", key.c_str(), CSVMatchInteger);
    if (record == nullptr)
        return 0;
    auto field = [&](const char *field_name) {
        return orvoCSLGetField(record, orvoCSVGetFileFieldId(path, field_name));
    };
    // A code the table lacks, or a column it lacks, reads as no code.
    auto code_of = [&](const char *field_name) {
        const int value = orvo::epsg::CodeFromText(field(field_name));
        // An empty field reads as 0 and 40000 does not fit a short, so both give KvUserDefined.
        return value >= 1 ? orvo::epsg::ShortCode(value) : static_cast<short>(KvUserDefined);
    };
    if (datum != nullptr)
        *datum = code_of("DATUM_CODE");
    if (uom_length != nullptr)
        *uom_length = code_of("UOM_CODE");
    if (name != nullptr)
        *name = orvoCPLStrdup(field("COORD_REF_SYS_NAME"));
    if (datum_name != nullptr)
        *datum_name = orvoCPLStrdup(field("DATUM_NAME"));
    return 1;
}

} // extern "C"

// Returns 1 once the vertical system key is read, even if the table lacks its code; InTables tells
// the two cases apart.
extern "C" ORVO_API int ORVOGetVerticalDefn(ORVO *gt, ORVOVerticalDefn *vertical)
{
    if (vertical == nullptr)
        return 0;
    *vertical = ORVOVerticalDefn{};
    unsigned short code = 0;
    if (gt == nullptr || ORVOKeyGet(gt, VerticalCSTypeGeoKey, &code, 0, 1) != 1)
        return 0;
    vertical->VertCSCode = static_cast<short>(code);
    vertical->VertDatumCode = KvUserDefined;
    vertical->VertUnitCode = KvUserDefined;
    // These keep KvUserDefined after a failed lookup, which returns before writing any output.
    short datum = KvUserDefined, unit = KvUserDefined;
    char *datum_name = nullptr;
    if (code != KvUserDefined &&
        ORVOGetVertCSInfo(code, &vertical->Name, &datum, &datum_name, &unit)) {
        vertical->InTables = 1;
        vertical->VertDatumCode = datum;
        vertical->VertUnitCode = unit;
    }
    // The keys' own datum and unit win over the table's.
    unsigned short value = 0;
    // With a row datum of 5100, a key of 5100 keeps the row's name, while 5103 drops it because it
    // names another datum.
    if (ORVOKeyGet(gt, VerticalDatumGeoKey, &value, 0, 1) == 1 && value != datum) {
        vertical->VertDatumCode = static_cast<short>(value);
        _ORVOFree(datum_name);
        datum_name = nullptr;
    }
    if (ORVOKeyGet(gt, VerticalUnitsGeoKey, &value, 0, 1) == 1)
        vertical->VertUnitCode = static_cast<short>(value);
    vertical->DatumName = datum_name;
    // Done last, so that unit name and factor match the final code, whether from row or key.
    if (vertical->VertUnitCode != KvUserDefined)
        ORVOGetUOMLengthInfo(vertical->VertUnitCode, &vertical->UnitName,
                             &vertical->VertUnitToMeters);
    return 1;
}

// The closing reset clears the freed pointers, so a second call does not free them again.
extern "C" ORVO_API void ORVOFreeVerticalDefn(ORVOVerticalDefn *vertical)
{
    if (vertical == nullptr)
        return;
    _ORVOFree(vertical->Name);
    _ORVOFree(vertical->DatumName);
    _ORVOFree(vertical->UnitName);
    *vertical = ORVOVerticalDefn{};
}
