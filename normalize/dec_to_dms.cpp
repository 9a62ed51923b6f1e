// An angle in decimal degrees as degrees, minutes, seconds and hemisphere.
#include <algorithm>
#include <cmath>
#include <strings.h>

#include "orvo.h"
#include "port/vesk.h"

namespace orvo::normalize {
namespace {

// Precisions are limited so the text always fits: degrees of any double
// magnitude (up to 309 digits) plus the seconds field.
constexpr int kMaxPrecision = 20;
// Per thread: each thread's text stays until its own next call.
thread_local char g_dms_text[400];

} // namespace
} // namespace orvo::normalize

using namespace orvo::normalize;

extern "C" ORVO_API const char *ORVODecToDMS(double angle, const char *axis, int precision)
{
    precision = std::clamp(precision, 0, kMaxPrecision);

    // Half a unit of the last printed seconds digit, in minutes.
    double rounding = 1.0 / 120.0;
    for (int i = 0; i < precision; ++i)
        rounding *= 0.1;

    // Degrees are kept as a whole-valued double and printed with "%3.0f",
    // which reads the same as "%3d" for every angle yet cannot overflow an
    // int for a wild value.
    const double a = std::fabs(angle);
    double degrees = std::trunc(a);
    int minutes = 0;
    double seconds = 0.0;
    if (std::isfinite(a)) {
        minutes = static_cast<int>(std::trunc((a - degrees) * 60.0 + rounding));
        // Seconds that round up to 60 carry into the minutes; minutes that
        // then reach 60 carry on into the degrees, so an angle just below a
        // whole degree prints as that degree, never as 60 minutes.
        if (minutes >= 60) {
            degrees += 1.0;
            minutes -= 60;
        }
        seconds = std::fabs(a * 3600.0 - degrees * 3600.0 - minutes * 60.0);
        if (!std::isfinite(seconds))
            seconds = 0.0; // a near DBL_MAX overflows the products
    }

    const char *hemisphere;
    if (axis && strcasecmp(axis, "Long") == 0)
        hemisphere = angle < 0.0 ? "W" : "E";
    else
        hemisphere = angle < 0.0 ? "S" : "N";

    char format[64];
    orvo::port::vesk_Sprintf(format, sizeof format, "%%3.0fd%%2d'%%%d.%df\"%s", precision + 3,
                             precision, hemisphere);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    orvo::port::vesk_Sprintf(g_dms_text, sizeof g_dms_text, format, degrees, minutes, seconds);
#pragma GCC diagnostic pop
    return g_dms_text;
}
