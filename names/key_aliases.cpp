// Key names of GeoTIFF 1.1 that the readers take besides the 1.0 names.
#include "names/name_tables.h"
#include "orvo.h"

namespace orvo::names {
namespace {

// Read as aliases only: the listing writer and ORVOKeyName keep the 1.0
// names, so listings stay readable by older readers.
const NameTableEntry kKeyAliases[] = {
    {2048, "GeodeticCRSGeoKey"},
    {2049, "GeodeticCitationGeoKey"},
    {2050, "GeodeticDatumGeoKey"},
    {2051, "PrimeMeridianGeoKey"},
    {2056, "EllipsoidGeoKey"},
    {2057, "EllipsoidSemiMajorAxisGeoKey"},
    {2058, "EllipsoidSemiMinorAxisGeoKey"},
    {2059, "EllipsoidInvFlatteningGeoKey"},
    {2061, "PrimeMeridianLongitudeGeoKey"},
    {2062, "GeogTOWGS84GeoKey"},
    {3072, "ProjectedCRSGeoKey"},
    {3073, "ProjectedCitationGeoKey"},
    {3075, "ProjMethodGeoKey"},
    {4096, "VerticalGeoKey"},
    {-1, nullptr},
};

} // namespace
} // namespace orvo::names

using namespace orvo::names;

extern "C" ORVO_API int ORVOKeyCodeWithAliases(const char *name)
{
    const int code = ORVOKeyCode(name);
    return code >= 0 ? code : CodeForName(kKeyAliases, name);
}
