// The image corners and centre of a directory in model coordinates and,
// through PROJ, in longitude/latitude of the file's own geographic
// system.
#ifndef ORVO_TOOLS_GEO_CORNERS_H
#define ORVO_TOOLS_GEO_CORNERS_H

#include <string>
#include <vector>

#include "orvo.h"

namespace orvo::tools {

struct ProjCrs;

struct Corner {
    const char *key;   // "upper_left", ...: the JSON member name
    const char *label; // "Upper Left", ...: the text report's label
    double pixel = 0.0, line = 0.0;
    double x = 0.0, y = 0.0; // model coordinates
    bool has_lonlat = false;
    double lon = 0.0, lat = 0.0; // decimal degrees, east and north positive
};

struct Corners {
    // False when the file has neither a tie point with a pixel scale nor
    // a transformation matrix; the points then hold only pixel and line.
    bool has_model = false;
    std::vector<Corner> points; // upper left, lower left, upper right,
                                // lower right, centre
    std::string lonlat_system;  // geographic system of lon/lat, or ""
    std::string lonlat_source;  // what PROJ read the file's system from:
                                // the PROJ.4 string, EPSG:CODE, ...
    std::string lonlat_problem; // why some or all lon/lat are missing
    std::string geocentric_z;   // the Z of a geocentric system's lon/lat
};

// The corners of the directory that gt and tif stand at, in model
// coordinates.
Corners ImageCorners(ORVO *gt, TIFF *tif);

// Adds longitude/latitude to corners that have model coordinates, for
// the definition of gt's keys and its exact PROJ.4 string: through the
// bridge's inverse of the string's projection where that is the system
// of the keys (ORVOProjImageCornersOfString), else through PROJ's reading
// of the whole system of the keys (CrsOfKeys).
void AddLonLat(Corners &corners, ORVO *gt, const ORVODefn &defn, const std::string &proj4);

// The text report's "Corner Coordinates:" section.  A geographic model
// shows each corner also in degrees, minutes and seconds; with lonlat
// every corner shows PROJ's longitude/latitude so, and a last line names
// their geographic system (or says why they are missing).  to_degrees
// converts a geographic model's coordinates (in its angular unit).
void PrintCorners(const Corners &corners, bool geographic, double to_degrees, bool lonlat);

} // namespace orvo::tools

#endif
