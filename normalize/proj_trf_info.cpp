// An EPSG projection (coordinate operation) from projop_wparm.csv: its
// name, method and the seven slot values in decimal degrees and metres
// (unity for scales).
#include <memory>
#include <string>

#include "epsg/number_text.h"
#include "epsg/unit_of_measure.h"
#include "normalize/epsg_projection.h"

namespace orvo::normalize {
namespace {

struct LibraryFree {
    void operator()(char *p) const { _ORVOFree(p); }
};
using LibraryString = std::unique_ptr<char, LibraryFree>;

double SlotDefault(int epsg_parm)
{
    switch (epsg_parm) {
    case 8814: return 90.0;
    case 8805:
    case 8815: return 1.0;
    default: return 0.0;
    }
}

// A parameter value in decimal degrees (angles), metres (any length unit
// of the unit table) or unity (scale units, such as parts per million);
// anything else as written.
double NormalizedValue(const std::string &text, int uom)
{
    if (uom >= 9100 && uom <= 9199)
        return ORVOAngleStringToDD(text.c_str(), uom);
    double value = orvo::epsg::ValueFromText(text.c_str());
    orvo::epsg::UnitKind kind = orvo::epsg::UnitKind::Unknown;
    double factor = 0.0;
    if (orvo::epsg::LookUpUnitOfMeasure(uom, &kind, &factor) && factor > 0.0 &&
        (kind == orvo::epsg::UnitKind::Length || kind == orvo::epsg::UnitKind::Scale))
        value *= factor;
    return value;
}

} // namespace

bool ReadEPSGProjection(int projection, EPSGProjection *row)
{
    // The path buffer is shared with every other table lookup; the row is
    // copied out of the table cache so that later lookups (the units of
    // its values) cannot touch it.
    const LibraryString copy(orvoCPLStrdup(orvoCSVFilename("projop_wparm.csv")));
    const char *path = copy.get();

    // The column names of the parameters, written out: this runs for every
    // definition.
    static const char *const kColumns[EPSGProjection::kMaxParms][3] = {
        {"PARAMETER_CODE_1", "PARAMETER_VALUE_1", "PARAMETER_UOM_1"},
        {"PARAMETER_CODE_2", "PARAMETER_VALUE_2", "PARAMETER_UOM_2"},
        {"PARAMETER_CODE_3", "PARAMETER_VALUE_3", "PARAMETER_UOM_3"},
        {"PARAMETER_CODE_4", "PARAMETER_VALUE_4", "PARAMETER_UOM_4"},
        {"PARAMETER_CODE_5", "PARAMETER_VALUE_5", "PARAMETER_UOM_5"},
        {"PARAMETER_CODE_6", "PARAMETER_VALUE_6", "PARAMETER_UOM_6"},
        {"PARAMETER_CODE_7", "PARAMETER_VALUE_7", "PARAMETER_UOM_7"},
    };
    int code_id[EPSGProjection::kMaxParms], value_id[EPSGProjection::kMaxParms],
        uom_id[EPSGProjection::kMaxParms];
    for (int n = 0; n < EPSGProjection::kMaxParms; ++n) {
        code_id[n] = orvoCSVGetFileFieldId(path, kColumns[n][0]);
        value_id[n] = orvoCSVGetFileFieldId(path, kColumns[n][1]);
        uom_id[n] = orvoCSVGetFileFieldId(path, kColumns[n][2]);
    }
    const int method_id = orvoCSVGetFileFieldId(path, "COORD_OP_METHOD_CODE");
    const int name_id = orvoCSVGetFileFieldId(path, "COORD_OP_NAME");

    const orvo::epsg::CodeText key(projection);
    char **record = orvoCSVScanFileByName(path, "COORD_OP_CODE", key.c_str(), CSVMatchInteger);
    if (!record)
        return false;
    auto field = [record](int id) { return id < 0 ? "" : orvoCSLGetField(record, id); };

    row->method = orvo::epsg::CodeFromText(field(method_id));
    if (row->method == 0)
        return false;
    row->name = field(name_id);
    for (int i = 0; i < EPSGProjection::kMaxParms; ++i) {
        row->parm_code[i] = orvo::epsg::CodeFromText(field(code_id[i]));
        row->parm_uom[i] = orvo::epsg::CodeFromText(field(uom_id[i]));
        row->parm_value[i] = field(value_id[i]);
        row->is_normalized[i] = false;
    }
    return true;
}

bool EPSGProjection::Value(int epsg_parm, double *value) const
{
    if (epsg_parm == 0)
        return false;
    for (int n = 0; n < kMaxParms; ++n)
        if (parm_code[n] == epsg_parm) {
            if (!is_normalized[n]) {
                normalized[n] = NormalizedValue(parm_value[n], parm_uom[n]);
                is_normalized[n] = true;
            }
            *value = normalized[n];
            return true;
        }
    return false;
}

void EPSGProjection::SlotValues(int ct_method, double values[kProjParmSlots]) const
{
    int epsg_codes[kProjParmSlots];
    AssignParmSlots(ct_method, epsg_codes, nullptr);
    for (int slot = 0; slot < kProjParmSlots; ++slot) {
        const int code = epsg_codes[slot];
        values[slot] = SlotDefault(code);
        if (code != 0 && !Value(code, &values[slot]))
            Value(MethodParmCode(method, slot), &values[slot]);
    }
}

} // namespace orvo::normalize

using namespace orvo::normalize;

extern "C" ORVO_API int ORVOGetProjTRFInfo(int projection, char **name, short *method,
                                           double *params)
{
    EPSGProjection row;
    double values[kProjParmSlots];
    try {
        if (!ReadEPSGProjection(projection, &row))
            return 0;
        // A caller that asks for the name alone (the report) converts nothing.
        if (params)
            row.SlotValues(EPSGMethodToCT(row.method), values);
    } catch (...) { // out of memory copying the row: nothing was written
        return 0;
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
