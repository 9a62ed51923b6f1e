// Which GeoKey and which EPSG parameter belong in each of the seven
// parameter slots of the CT methods that EPSG projections map to.
#include "normalize/projection_slots.h"

namespace orvo::normalize {
namespace {

struct SlotRow {
    int ct_methods[6];           // 0 ends the list
    int key_ids[kProjParmSlots]; // 0: slot not assigned
    int epsg_codes[kProjParmSlots];
};

// Swiss Oblique Cylindrical (CT 5) takes the projection-centre parameters,
// as the other oblique cylindrical methods do: EPSG describes its origin by
// the latitude and longitude of the projection centre (8811, 8812) and the
// grid coordinates there (8816, 8817).
constexpr SlotRow kSlotRows[] = {
    {{1, 7, 9, 15, 16, 27},
     {3081, 3080, 0, 0, 3092, 3082, 3083},
     {8801, 8802, 0, 0, 8805, 8806, 8807}},
    {{18, 26}, {3081, 3080, 0, 0, 0, 3082, 3083}, {8801, 8802, 0, 0, 0, 8806, 8807}},
    {{3}, {3089, 3088, 3094, 3096, 3093, 3082, 3083}, {8811, 8812, 8813, 8814, 8815, 8816, 8817}},
    {{4}, {3089, 3088, 3094, 0, 3093, 3082, 3083}, {8811, 8812, 8813, 0, 8815, 8816, 8817}},
    {{5}, {3089, 3088, 0, 0, 0, 3082, 3083}, {8811, 8812, 0, 0, 0, 8816, 8817}},
    {{8}, {3085, 3084, 3078, 3079, 0, 3082, 3083}, {8821, 8822, 8823, 8824, 0, 8826, 8827}},
    // The rows below follow the key layout that projection parameter keys
    // give these methods, so that both paths fill the same slots.
    {{10, 12}, {3089, 3088, 0, 0, 0, 3082, 3083}, {8801, 8802, 0, 0, 0, 8806, 8807}},
    {{11}, {3078, 3079, 3081, 3080, 0, 3082, 3083}, {8823, 8824, 8821, 8822, 0, 8826, 8827}},
    {{17}, {3089, 3088, 0, 0, 0, 3082, 3083}, {8823, 8802, 0, 0, 0, 8806, 8807}},
    {{22}, {3081, 3080, 0, 0, 3092, 3082, 3083}, {8801, 8802, 0, 0, 8805, 8806, 8807}},
    {{28}, {3078, 3080, 0, 0, 0, 3082, 3083}, {8823, 8802, 0, 0, 0, 8806, 8807}},
};

// Parameters that an EPSG method states under another code than the slot
// table names: the slot reads its table code first and this one only when
// the row does not carry that.
struct MethodParm {
    int epsg_method;
    int slot;
    int epsg_code;
};

constexpr MethodParm kMethodParms[] = {
    {9805, 0, 8823}, // Mercator (variant B): latitude of first standard parallel
    {9812, 5, 8806}, // Hotine (variant A): false easting
    {9812, 6, 8807}, //   and false northing
    {9813, 5, 8806}, // Laborde: false easting
    {9813, 6, 8807}, //   and false northing
    {9829, 0, 8832}, // Polar stereographic (variant B): standard parallel
    {9829, 1, 8833}, //   and longitude of origin
    {9823, 0, 8801}, // Equidistant cylindrical (spherical): latitude of natural origin
    {9842, 0, 8801}, // Equidistant cylindrical: latitude of natural origin
    {9842, 1, 8822}, //   and longitude of false origin
};

const SlotRow *FindRow(int ct_method)
{
    for (const SlotRow &row : kSlotRows)
        for (int ct : row.ct_methods) {
            if (ct == 0)
                break;
            if (ct == ct_method)
                return &row;
        }
    return nullptr;
}

} // namespace

int MethodParmCode(int epsg_method, int slot)
{
    for (const MethodParm &parm : kMethodParms)
        if (parm.epsg_method == epsg_method && parm.slot == slot)
            return parm.epsg_code;
    return 0;
}

int AssignParmSlots(int ct_method, int *epsg_codes, int *key_ids)
{
    if (epsg_codes)
        for (int i = 0; i < kProjParmSlots; ++i)
            epsg_codes[i] = 0;

    const SlotRow *row = FindRow(ct_method);
    if (!row)
        return 0;
    for (int i = 0; i < kProjParmSlots; ++i) {
        if (row->key_ids[i] == 0)
            continue;
        if (key_ids)
            key_ids[i] = row->key_ids[i];
        if (epsg_codes)
            epsg_codes[i] = row->epsg_codes[i];
    }
    return 1;
}

} // namespace orvo::normalize
