// An angle in decimal degrees as degrees, minutes, seconds and hemisphere.
#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "orvo.h"
#include "port/fixed_text.h"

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

    // "%3.0fd%2d'%*.*f\"" and the hemisphere, put together from to_chars
    // texts (the same digits) without a formatting call.
    char degrees_text[orvo::port::kFixedTextSize];
    char seconds_text[orvo::port::kFixedTextSize];
    char minutes_text[16];
    *std::to_chars(minutes_text, minutes_text + sizeof minutes_text - 1, minutes).ptr = '\0';
    const char *parts[] = {
        orvo::port::FormatFixed(degrees_text, degrees, 0, 3),
        "d",
        minutes_text[1] == '\0' ? " " : "",
        minutes_text,
        "'",
        orvo::port::FormatFixed(seconds_text, seconds, precision, precision + 3),
        "\"",
        hemisphere,
    };
    std::size_t length = 0;
    for (const char *part : parts) {
        // The parts fit by construction; the bound keeps it so.
        const std::size_t n = std::min(std::strlen(part), sizeof g_dms_text - 1 - length);
        std::memcpy(g_dms_text + length, part, n);
        length += n;
    }
    g_dms_text[length] = '\0';
    return g_dms_text;
}
