// EPSG coordinate operation methods that have a GeoTIFF coordinate
// transformation.
#include "normalize/projection_slots.h"

namespace {

struct MethodToCT {
    int epsg_method;
    int ct_method;
};

constexpr MethodToCT kMethodToCT[] = {
    {9801, CT_LambertConfConic_1SP},
    {9802, CT_LambertConfConic_2SP},
    {9803, CT_LambertConfConic_2SP},
    {9804, CT_Mercator},
    {9805, CT_Mercator},
    {9806, CT_CassiniSoldner},
    {9807, CT_TransverseMercator},
    {9808, CT_TransvMercator_SouthOrientated},
    {9809, CT_ObliqueStereographic},
    {9810, CT_PolarStereographic},
    {9811, CT_NewZealandMapGrid},
    {9812, CT_ObliqueMercator},
    {9813, CT_ObliqueMercator_Laborde},
    {9814, CT_ObliqueMercator_Rosenmund},
    {9815, CT_ObliqueMercator},
};

}  // namespace

int EPSGMethodToCT(int epsg_method)
{
    for (const MethodToCT &row : kMethodToCT)
        if (row.epsg_method == epsg_method)
            return row.ct_method;
    return KvUserDefined;
}
