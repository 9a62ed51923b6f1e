// EPSG coordinate operation methods that have a GeoTIFF coordinate
// transformation.  Methods that a CT code would misstate stay out:
// 1024 pseudo-Mercator (spherical formulas on an ellipsoidal datum), 9830
// polar stereographic variant C (its false origin is not at the pole), and
// the methods without a CT at all (Krovak, Colombia Urban, Equal Earth,
// the west and south orientated Lambert and Bonne forms and others).
#include "normalize/projection_slots.h"

namespace orvo::normalize {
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
    {9818, CT_Polyconic},
    {9820, CT_LambertAzimEqualArea},
    {1027, CT_LambertAzimEqualArea},
    {9822, CT_AlbersEqualArea},
    {9823, CT_Equirectangular},
    {1028, CT_Equirectangular},
    {1029, CT_Equirectangular},
    {9842, CT_Equirectangular},
    {9829, CT_PolarStereographic},
    {9831, CT_AzimuthalEquidistant},
    {9832, CT_AzimuthalEquidistant},
    {9833, CT_CassiniSoldner},
    {9834, CT_CylindricalEqualArea},
    {9835, CT_CylindricalEqualArea},
    {9841, CT_Mercator},
    {1051, CT_LambertConfConic_2SP},
    {1111, CT_TransverseMercator},
};

} // namespace

int EPSGMethodToCT(int epsg_method)
{
    for (const MethodToCT &row : kMethodToCT)
        if (row.epsg_method == epsg_method)
            return row.ct_method;
    return KvUserDefined;
}

} // namespace orvo::normalize
