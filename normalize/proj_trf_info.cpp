// An EPSG projection (coordinate operation) from projop_wparm.csv: its
// name, method and the seven slot values in decimal degrees and metres.
#include <memory>
#include <string>

#include "epsg/number_text.h"
#include "normalize/projection_slots.h"
#include "port/vesk.h"

namespace {

struct LibraryFree {
    void operator()(char *p) const { _ORVOFree(p); }
};
using LibraryString = std::unique_ptr<char, LibraryFree>;

// The fields of one projop_wparm.csv row that the lookup uses, copied out
// of the table cache so that later lookups of other tables cannot touch
// them.
struct ProjectionRow {
    int method = 0;
    std::string name;
    int parm_code[kProjParmSlots] = {};
    int parm_uom[kProjParmSlots] = {};
    std::string parm_value[kProjParmSlots];
};

bool ReadRow(const char *path, int projection, ProjectionRow *row)
{
    char field_name[32];
    int code_id[kProjParmSlots], value_id[kProjParmSlots], uom_id[kProjParmSlots];
    for (int n = 1; n <= kProjParmSlots; ++n) {
        vesk_Sprintf(field_name, sizeof field_name, "PARAMETER_CODE_%d", n);
        code_id[n - 1] = orvoCSVGetFileFieldId(path, field_name);
        vesk_Sprintf(field_name, sizeof field_name, "PARAMETER_VALUE_%d", n);
        value_id[n - 1] = orvoCSVGetFileFieldId(path, field_name);
        vesk_Sprintf(field_name, sizeof field_name, "PARAMETER_UOM_%d", n);
        uom_id[n - 1] = orvoCSVGetFileFieldId(path, field_name);
    }
    const int method_id = orvoCSVGetFileFieldId(path, "COORD_OP_METHOD_CODE");
    const int name_id = orvoCSVGetFileFieldId(path, "COORD_OP_NAME");

    char key[16];
    vesk_Sprintf(key, sizeof key, "%d", projection);
    char **record = orvoCSVScanFileByName(path, "COORD_OP_CODE", key, CSVMatchInteger);
    if (!record)
        return false;
    auto field = [record](int id) { return id < 0 ? "" : orvoCSLGetField(record, id); };

    row->method = orvo::CodeFromText(field(method_id));
    if (row->method == 0)
        return false;
    row->name = field(name_id);
    for (int i = 0; i < kProjParmSlots; ++i) {
        row->parm_code[i] = orvo::CodeFromText(field(code_id[i]));
        row->parm_uom[i] = orvo::CodeFromText(field(uom_id[i]));
        row->parm_value[i] = field(value_id[i]);
    }
    return true;
}

double SlotDefault(int epsg_parm)
{
    switch (epsg_parm) {
    case 8814:
        return 90.0;
    case 8805:
    case 8815:
        return 1.0;
    default:
        return 0.0;
    }
}

// A parameter value in decimal degrees (angles), metres (lengths) or as
// written (scales and anything else).
double NormalizedValue(const std::string &text, int uom)
{
    if (uom >= 9100 && uom <= 9199)
        return ORVOAngleStringToDD(text.c_str(), uom);
    double value = orvo::ValueFromText(text.c_str());
    if (uom >= 9001 && uom <= 9099) {
        double in_meters = 1.0;
        if (!ORVOGetUOMLengthInfo(uom, nullptr, &in_meters))
            in_meters = 1.0;
        value *= in_meters;
    }
    return value;
}

}  // namespace

extern "C" ORVO_API int ORVOGetProjTRFInfo(int projection, char **name, short *method,
                                           double *params)
{
    // The path buffer is shared with every other table lookup, among them
    // the unit lookup below.
    const LibraryString path(orvoCPLStrdup(orvoCSVFilename("projop_wparm.csv")));

    ProjectionRow row;
    try {
        if (!ReadRow(path.get(), projection, &row))
            return 0;
    } catch (...) {  // out of memory copying the row: nothing was written
        return 0;
    }

    int epsg_codes[kProjParmSlots];
    AssignParmSlots(EPSGMethodToCT(row.method), epsg_codes, nullptr);

    double values[kProjParmSlots];
    for (int slot = 0; slot < kProjParmSlots; ++slot) {
        const int code = epsg_codes[slot];
        values[slot] = SlotDefault(code);
        if (code == 0)
            continue;
        for (int n = 0; n < kProjParmSlots; ++n) {
            if (row.parm_code[n] == code) {
                values[slot] = NormalizedValue(row.parm_value[n], row.parm_uom[n]);
                break;
            }
        }
    }

    if (name)
        *name = orvoCPLStrdup(row.name.c_str());
    if (method)
        *method = static_cast<short>(row.method);
    if (params)
        for (int slot = 0; slot < kProjParmSlots; ++slot)
            params[slot] = values[slot];
    return 1;
}
