// Names of key values: the common head alone, plain numbers, and the small
// tables of model types, raster types, data descriptions, units,
// coordinate transformations and vertical datums.
#include "names/name_tables.h"

namespace orvo::names {

// Values of keys that have no table of their own.
const NameTableEntry CommonValueNames[] = {
    ORVO_COMMON_VALUE_HEAD,
    {-1, nullptr},
};

// Values that print as their decimal number; the table has no rows.
const NameTableEntry PlainNumberTable[] = {
    {-1, nullptr},
};

// Codes 1 to 3 stand twice. The "ModelType..." rows come first and are the ones printed; the
// shorter names are only accepted as input, so "ModelProjected" reads as 1 and 1 prints as
// "ModelTypeProjected".
const NameTableEntry ModelTypeNames[] = {
    ORVO_COMMON_VALUE_HEAD,     {1, "ModelTypeProjected"},
    {2, "ModelTypeGeographic"}, {3, "ModelTypeGeocentric"},
    {1, "ModelProjected"},      {2, "ModelGeographic"},
    {3, "ModelGeocentric"},     {-1, nullptr},
};

// No second names here beyond those of the common head; a code without a row, such as 3, prints as
// "Unknown-3".
const NameTableEntry RasterTypeNames[] = {
    ORVO_COMMON_VALUE_HEAD,
    {1, "RasterPixelIsArea"},
    {2, "RasterPixelIsPoint"},
    {-1, nullptr},
};

// Matching is exact and case-sensitive, so "DataElevation" gives 2 but "dataelevation" gives -1.
const NameTableEntry DataInterpretationNames[] = {
    ORVO_COMMON_VALUE_HEAD, {1, "DataMultispectral"}, {2, "DataElevation"},
    {3, "DataVector"},      {4, "DataThematic"},      {-1, nullptr},
};

// Serves the horizontal accuracy key, though its names lack the "DataHorizontal" start that the
// vertical and spherical tables would suggest.
const NameTableEntry AccuracyTypeNames[] = {
    ORVO_COMMON_VALUE_HEAD,
    {1, "AccuracyTypeRMS"},
    {2, "AccuracyTypeCEP"},
    {-1, nullptr},
};

// Code 2 is LEP here but CEP in the horizontal table and SEP in the spherical one, so a value can
// be named only together with its key.
const NameTableEntry VerticalAccuracyTypeNames[] = {
    ORVO_COMMON_VALUE_HEAD,
    {1, "DataVerticalAccuracyTypeRMS"},
    {2, "DataVerticalAccuracyTypeLEP"},
    {-1, nullptr},
};

// The long prefix is part of each name: "AccuracyTypeRMS" is not found here and gives -1, although
// the horizontal table accepts it.
const NameTableEntry SphericalAccuracyTypeNames[] = {
    ORVO_COMMON_VALUE_HEAD,
    {1, "DataSphericalAccuracyTypeRMS"},
    {2, "DataSphericalAccuracyTypeSEP"},
    {-1, nullptr},
};

// One row besides the head, so most datum codes take the built form: 5 prints as "Unknown-5",
// which CodeForName turns back into 5.
const NameTableEntry VertDatumNames[] = {
    ORVO_COMMON_VALUE_HEAD,
    {1, "VDatumBase"},
    {-1, nullptr},
};

// Rows need not be in code order (9041 follows 9062) because lookups scan from the top; a binary
// search would miss some. Linear and angular units stand together since one table answers for
// every unit key.
const NameTableEntry UnitNames[] = {
    ORVO_COMMON_VALUE_HEAD,
    {9001, "Linear_Meter"},
    {9002, "Linear_Foot"},
    {9003, "Linear_Foot_US_Survey"},
    {9004, "Linear_Foot_Modified_American"},
    {9005, "Linear_Foot_Clarke"},
    {9006, "Linear_Foot_Indian"},
    {9007, "Linear_Link"},
    {9008, "Linear_Link_Benoit"},
    {9009, "Linear_Link_Sears"},
    {9010, "Linear_Chain_Benoit"},
    {9011, "Linear_Chain_Sears"},
    {9012, "Linear_Yard_Sears"},
    {9013, "Linear_Yard_Indian"},
    {9014, "Linear_Fathom"},
    {9015, "Linear_Mile_International_Nautical"},
    {9052, "Linear_Chain_Benoit_1895_A"},
    {9062, "Linear_Chain_Benoit_1895_B"},
    {9041, "Linear_Foot_Sears"},
    {9101, "Angular_Radian"},
    {9102, "Angular_Degree"},
    {9103, "Angular_Arc_Minute"},
    {9104, "Angular_Arc_Second"},
    {9105, "Angular_Grad"},
    {9106, "Angular_Gon"},
    {9107, "Angular_DMS"},
    {9108, "Angular_DMS_Hemisphere"},
    {-1, nullptr},
};

// Several codes have more than one name, and the topmost row decides which is printed. Code 27
// prints as "CT_TransvMercator_SouthOrientated", while "CT_SouthOrientedGaussConformal" and
// "CT_TransvMercator_SouthOriented" are also read as 27. A new second name therefore belongs below
// the existing row of its code; placed above it, it would change what ORVOValueName returns.
const NameTableEntry CoordTransNames[] = {
    ORVO_COMMON_VALUE_HEAD,
    {1, "CT_TransverseMercator"},
    {2, "CT_TransvMercator_Modified_Alaska"},
    {3, "CT_ObliqueMercator"},
    {4, "CT_ObliqueMercator_Laborde"},
    {5, "CT_ObliqueMercator_Rosenmund"},
    {6, "CT_ObliqueMercator_Spherical"},
    {7, "CT_Mercator"},
    {8, "CT_LambertConfConic_2SP"},
    {8, "CT_LambertConfConic"},
    {9, "CT_LambertConfConic_1SP"},
    {9, "CT_LambertConfConic_Helmert"},
    {10, "CT_LambertAzimEqualArea"},
    {11, "CT_AlbersEqualArea"},
    {12, "CT_AzimuthalEquidistant"},
    {13, "CT_EquidistantConic"},
    {14, "CT_Stereographic"},
    {15, "CT_PolarStereographic"},
    {16, "CT_ObliqueStereographic"},
    {17, "CT_Equirectangular"},
    {18, "CT_CassiniSoldner"},
    {19, "CT_Gnomonic"},
    {20, "CT_MillerCylindrical"},
    {21, "CT_Orthographic"},
    {22, "CT_Polyconic"},
    {23, "CT_Robinson"},
    {24, "CT_Sinusoidal"},
    {25, "CT_VanDerGrinten"},
    {26, "CT_NewZealandMapGrid"},
    {27, "CT_TransvMercator_SouthOrientated"},
    {28, "CT_CylindricalEqualArea"},
    {27, "CT_SouthOrientedGaussConformal"},
    {2, "CT_AlaskaConformal"},
    {18, "CT_TransvEquidistCylindrical"},
    {3, "CT_ObliqueMercator_Hotine"},
    {5, "CT_SwissObliqueCylindrical"},
    {1, "CT_GaussBoaga"},
    {1, "CT_GaussKruger"},
    {27, "CT_TransvMercator_SouthOriented"},
    {-1, nullptr},
};

} // namespace orvo::names
