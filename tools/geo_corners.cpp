/*
 * Computes model coordinates for the corners and centre of an image, adds longitude/latitude and
 * prints the result as text. The functions share one Corners value and depend on order:
 * ImageCorners fills the points and has_model, AddLonLat works from those x and y values, and
 * PrintCorners only reads. Conversions that fail are recorded in that value, so the report can say
 * what is missing.
 */
#include "geo_corners.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "crs_text.h"

namespace orvo::tools {

Corners ImageCorners(ORVO *gt, TIFF *tif)
{
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    const double w = width, h = height;
    Corners corners;
    // The far edges use the full width and height, not the last pixel's index: a 100 by 50 image
    // has its lower right at (100, 50) and its centre at (50, 25).
    corners.points = {
        {"upper_left", "Upper Left", 0.0, 0.0}, {"lower_left", "Lower Left", 0.0, h},
        {"upper_right", "Upper Right", w, 0.0}, {"lower_right", "Lower Right", w, h},
        {"center", "Center", w / 2.0, h / 2.0},
    };
    corners.has_model = true;
    // One failed conversion clears has_model for the whole set, so callers must test it before
    // they read any x or y.
    for (Corner &corner : corners.points) {
        double x = corner.pixel, y = corner.line;
        if (!ORVOImageToPCS(gt, &x, &y)) {
            corners.has_model = false;
            break;
        }
        corner.x = x;
        corner.y = y;
    }
    return corners;
}

void AddLonLat(Corners &corners, const ProjCrs &crs)
{
    if (!corners.has_model)
        return;
    for (Corner &corner : corners.points) {
        std::string problem;
        corner.has_lonlat = ToLonLat(crs, corner.x, corner.y, &corner.lon, &corner.lat, &problem);
        // The first problem text is kept and the loop goes on, so some points can have lon/lat
        // while lonlat_problem is set.
        if (!corner.has_lonlat && corners.lonlat_problem.empty()) {
            corners.lonlat_problem = problem;
        }
    }
    corners.lonlat_system = LonLatSystemName(crs);
    if (!corners.lonlat_system.empty())
        corners.lonlat_source = crs.source;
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
        // Seven decimals of a degree are about a centimetre on the ground; projected coordinates
        // are in linear units, where three are enough.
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
