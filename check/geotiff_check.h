// The GeoTIFF 1.1 check of one TIFF directory: what the standard's
// requirement classes demand of the GeoTIFF tags and keys (errors), and
// what breaks no requirement but makes readers disagree (hazards, given
// as warnings).  Each finding names the requirement it applies and the
// repair that mends it, if any.
#ifndef ORVO_CHECK_GEOTIFF_CHECK_H
#define ORVO_CHECK_GEOTIFF_CHECK_H

#include <string>
#include <vector>

#include "orvo.h"

namespace orvo::check {

enum class Level { Error, Warning };

// What mends a finding.
enum class Repair {
    None,         // nothing automatic (Finding::why says why)
    Rewrite,      // writing the key directory again (any orvoapply run)
    RasterType,   // orvoapply --raster-type (value: 1 area, 2 point)
    FixCitations, // orvoapply --fix-citations
    KeyVersion,   // orvoapply --key-version (value: minor revision 0 or 1)
    SetModelType, // orvoapply --set GTModelTypeGeoKey=value
    // The system written anew through ORVOSetFromDefn from the keys' own
    // definition (value: the model type set first, or 0).
    SystemFromKeys,
    // The same with the coded system written as user-defined in the units
    // the keys give (value: kDropProjected | kDropGeodetic, the codes
    // given up).
    SystemInKeyUnits,
    // The system of the citation's WKT through the PROJ bridge, with the
    // read-back check of --crs (value: the citation key).
    SystemFromCitation,
};

// The value type a key must have (TYPE_SHORT, TYPE_DOUBLE, TYPE_ASCII), or
// 0 for a key GeoTIFF does not define; orvoapply --set types its values by
// it too.
int KeyType(int key);

// SystemInKeyUnits: which coded systems become user-defined.
constexpr int kDropProjected = 1;
constexpr int kDropGeodetic = 2;

struct Finding {
    Level level = Level::Error;
    // The requirement's short identifier (Class or Class.requirement of
    // GeoTIFF 1.1), or hazard.Name for a hazard of ours.
    std::string id;
    std::string message; // what is wrong: key, value, what was expected
    Repair repair = Repair::None;
    int value = 0;    // the repair's argument (a key ID for FixCitations)
    std::string text; // FixCitations: the citation the key gets
    std::string why;  // Repair::None: why nothing can repair it, or ""
};

// Checks the current directory of an open file.  A directory without any
// GeoTIFF tag gives no findings (HasGeoTiffTags tells it apart).
std::vector<Finding> CheckDirectory(TIFF *tif);

// True when the current directory holds any GeoTIFF tag.
bool HasAnyGeoTiffTag(TIFF *tif);

// "error" or "warning".
const char *LevelName(Level level);

// The orvoapply command that mends the finding ("orvoapply --fix-citations",
// "orvoapply --fix, or --crs ..."), or "" when there is none.
std::string RepairCommand(const Finding &finding);

// True when orvoapply --fix can apply the finding's repair.
bool Repairable(const Finding &finding);

// The name GeoTIFF 1.1 gives a key (GeodeticCRSGeoKey for 2048, ...);
// the 1.0 name for keys it did not rename.
std::string KeyName11(int key);

} // namespace orvo::check

#endif
