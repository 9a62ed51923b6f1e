#include "geo_corners.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "crs_text.h"
#include "proj/keys_without_proj.h"
#include "proj_bridge.h"

namespace orvo::tools {
namespace {

// A height as the shortest text that reads back as the same double.
std::string FormatZ(double z)
{
    char text[64];
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, z);
    return end.ec == std::errc() ? std::string(text, end.ptr) : std::to_string(z);
}

} // namespace

Corners ImageCorners(ORVO *gt, TIFF *tif)
{
    ORVOProjCorner points[5];
    Corners corners;
    corners.has_model = proj::ModelCorners(gt, tif, points);
    corners.points = {
        {"upper_left", "Upper Left"},   {"lower_left", "Lower Left"},
        {"upper_right", "Upper Right"}, {"lower_right", "Lower Right"},
        {"center", "Center"},
    };
    for (size_t i = 0; i < corners.points.size(); ++i) {
        Corner &corner = corners.points[i];
        corner.pixel = points[i].pixel;
        corner.line = points[i].line;
        corner.x = corners.has_model ? points[i].x : 0.0;
        corner.y = corners.has_model ? points[i].y : 0.0;
    }
    return corners;
}

namespace {

// Through PROJ's reading of the whole system of the keys: the operation
// PROJ finds to its geographic system.
void AddLonLatOfCrs(Corners &corners, ORVO *gt, const ProjCrs &crs)
{
    if (!crs.crs) {
        corners.lonlat_problem = crs.problem;
        return;
    }
    // Geocentric X and Y are taken at the tie point's Z.
    double z = 0.0;
    if (Bridge().CRSGeocentric(crs.crs.get())) {
        corners.geocentric_z = proj::TiePointZ(gt, &z) ? "at Z " : "at Z 0: no tie point gives Z";
        if (corners.geocentric_z == "at Z ")
            corners.geocentric_z += FormatZ(z) + " of the tie point";
    }
    for (Corner &corner : corners.points) {
        double lon = corner.x, lat = corner.y;
        corner.has_lonlat = Bridge().CRSToLonLatZ(crs.crs.get(), &lon, &lat, z) != 0;
        if (corner.has_lonlat) {
            corner.lon = lon;
            corner.lat = lat;
        } else if (corners.lonlat_problem.empty()) {
            corners.lonlat_problem = Bridge().LastError();
        }
    }
    corners.lonlat_system = Bridge().CRSLonLatSystem(crs.crs.get());
    if (!corners.lonlat_system.empty())
        corners.lonlat_source = crs.source;
}

} // namespace

void AddLonLat(Corners &corners, ORVO *gt, const ORVODefn &defn, const std::string &proj4)
{
    if (!corners.has_model)
        return;
    ORVOProjCorner points[5] = {};
    const size_t count = std::min<size_t>(corners.points.size(), 5);
    for (size_t i = 0; i < count; ++i) {
        points[i].x = corners.points[i].x;
        points[i].y = corners.points[i].y;
    }
    char *system = nullptr;
    if (Bridge().CornersToLonLat(gt, &defn, proj4.c_str(), points, &system) < 0)
        return AddLonLatOfCrs(corners, gt, CrsOfKeys(gt, defn, proj4));
    const std::string problem = Bridge().LastError();
    for (size_t i = 0; i < count; ++i) {
        Corner &corner = corners.points[i];
        corner.has_lonlat = points[i].has_lonlat != 0;
        corner.lon = points[i].lon;
        corner.lat = points[i].lat;
    }
    corners.lonlat_problem = problem;
    corners.lonlat_system = system != nullptr ? system : "";
    corners.lonlat_source = proj4;
    Bridge().Free(system);
}

namespace {

// A coordinate as "%12.*f" prints it; to_chars writes the same digits
// without a formatting call for each of the report's numbers.
void PrintCoordinate(double value, int precision)
{
    if (std::isfinite(value)) {
        // The largest double has 309 digits before the point; with a sign, the point and 7
        // decimals that makes 318 characters.
        char text[400]; // any finite double at the report's precisions
        // to_chars writes no terminator, so one byte is held back for the '\0' that printf needs.
        const std::to_chars_result end =
            std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, precision);
        if (end.ec == std::errc()) {
            *end.ptr = '\0';
            std::printf("%12s", text);
            return;
        }
    }
    std::printf("%12.*f", precision, value);
}

// "(E, N)" in degrees, minutes and seconds.  ORVODecToDMS reuses one
// buffer: the first text is copied before the second call.
void PrintDms(double lon, double lat)
{
    const std::string east = ORVODecToDMS(lon, "Long", 2);
    std::printf(" (%s,%s)", east.c_str(), ORVODecToDMS(lat, "Lat", 2));
}

} // namespace

void PrintCorners(const Corners &corners, bool geographic, double to_degrees, bool lonlat)
{
    std::printf("\nCorner Coordinates:\n");
    if (!corners.has_model) {
        std::printf("unavailable: the file has neither a tie point with a "
                    "pixel scale nor a transformation matrix\n");
        return;
    }
    for (const Corner &corner : corners.points) {
        std::printf("%-13s (", corner.label);
        const int precision = geographic ? 7 : 3;
        PrintCoordinate(corner.x, precision);
        std::printf(",");
        PrintCoordinate(corner.y, precision);
        std::printf(")");
        // Without PROJ's longitude/latitude a geographic model shows its
        // own coordinates as degrees.
        if (lonlat && corner.has_lonlat) {
            PrintDms(corner.lon, corner.lat);
        } else if (geographic) {
            PrintDms(corner.x * to_degrees, corner.y * to_degrees);
        }
        std::printf("\n");
    }
    if (!lonlat)
        return;
    if (corners.lonlat_problem.empty()) {
        std::printf("Longitude/latitude in %s (PROJ, from %s%s%s)\n", corners.lonlat_system.c_str(),
                    corners.lonlat_source.c_str(), corners.geocentric_z.empty() ? "" : ", ",
                    corners.geocentric_z.c_str());
    } else {
        std::printf("Longitude/latitude unavailable: %s\n", corners.lonlat_problem.c_str());
    }
}

} // namespace orvo::tools
