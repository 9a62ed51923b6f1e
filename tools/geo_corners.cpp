#include "geo_corners.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "crs_text.h"

namespace orvo::tools {

Corners ImageCorners(ORVO *gt, TIFF *tif)
{
    ORVOProjCorner points[5];
    Corners corners;
    corners.has_model = ORVOProjImageCorners(gt, tif, nullptr, points) != 0;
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

// Through PROJ's own system of the definition: the operation PROJ finds
// to its geographic system.
void AddLonLatOfCrs(Corners &corners, const ProjCrs &crs)
{
    if (!crs.crs) {
        corners.lonlat_problem = crs.problem;
        return;
    }
    for (Corner &corner : corners.points) {
        double lon = corner.x, lat = corner.y;
        corner.has_lonlat = ORVOProjCRSToLonLat(crs.crs.get(), &lon, &lat) != 0;
        if (corner.has_lonlat) {
            corner.lon = lon;
            corner.lat = lat;
        } else if (corners.lonlat_problem.empty()) {
            corners.lonlat_problem = ORVOProjLastError();
        }
    }
    corners.lonlat_system = ORVOProjCRSLonLatSystem(crs.crs.get());
    if (!corners.lonlat_system.empty())
        corners.lonlat_source = crs.source;
}

// The name of the definition's geographic system, as PROJ names that of
// the system it reads: the EPSG tables' name when the definition names
// the whole system's EPSG code, "unknown" for a system of keys alone.
std::string GeographicSystemName(const ORVODefn &defn)
{
    const int code = defn.ModelType == ModelTypeGeographic ? defn.GCSCode : defn.PCSCode;
    char *name = nullptr;
    std::string result = "unknown";
    if (code > 0 && code != KvUserDefined && defn.GCSCode != KvUserDefined &&
        ORVOGetGCSInfo(defn.GCSCode, &name, nullptr, nullptr, nullptr) != 0 && name != nullptr)
        result = name;
    ORVOFreeMemory(name);
    return result;
}

} // namespace

void AddLonLat(Corners &corners, const ORVODefn &defn, const std::string &proj4)
{
    if (!corners.has_model)
        return;
    bool converted = false;
    for (Corner &corner : corners.points) {
        double lon = corner.x, lat = corner.y;
        const int result = ORVOProjDefnToLonLat(&defn, proj4.c_str(), &lon, &lat);
        if (result < 0)
            return AddLonLatOfCrs(corners, CrsOfDefinition(defn, proj4));
        corner.has_lonlat = result == 1;
        if (corner.has_lonlat) {
            corner.lon = lon;
            corner.lat = lat;
            converted = true;
        } else if (corners.lonlat_problem.empty()) {
            corners.lonlat_problem = ORVOProjLastError();
        }
    }
    // As PROJ names a system it has no conversion for: not at all.
    if (converted || corners.lonlat_problem.find("outside the domain") == 0) {
        corners.lonlat_system = GeographicSystemName(defn);
        corners.lonlat_source = proj4;
    }
}

namespace {

// A coordinate as "%12.*f" prints it; to_chars writes the same digits
// without a formatting call for each of the report's numbers.
void PrintCoordinate(double value, int precision)
{
    if (std::isfinite(value)) {
        char text[400]; // any finite double at the report's precisions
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

void PrintCorners(const Corners &corners, bool geographic, bool lonlat)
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
            PrintDms(corner.x, corner.y);
        }
        std::printf("\n");
    }
    if (!lonlat)
        return;
    if (corners.lonlat_problem.empty()) {
        std::printf("Longitude/latitude in %s (PROJ, from %s)\n", corners.lonlat_system.c_str(),
                    corners.lonlat_source.c_str());
    } else {
        std::printf("Longitude/latitude unavailable: %s\n", corners.lonlat_problem.c_str());
    }
}

} // namespace orvo::tools
