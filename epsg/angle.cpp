// Angles in EPSG angular units to decimal degrees.
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "epsg/number_text.h"
#include "orvo.h"
#include "port/vesk.h"

namespace orvo::epsg {
namespace {

constexpr double kPi = 3.141592653589793;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The whole degrees: the leading digits, read as a double so that an
// angle beyond the range of an int keeps its degrees instead of being
// clamped to that range.
double WholeDegrees(const char *digits)
{
    const char *end = digits;
    while (IsDigit(*end))
        ++end;
    double value = 0.0;
    if (end != digits && std::from_chars(digits, end, value).ec == std::errc::result_out_of_range)
        value = HUGE_VAL;
    return value;
}

// Unit 9110: degrees before the point, then two digits of minutes, then
// two digits of whole seconds and the fraction of a second.  A single
// digit of minutes or seconds counts as tens, as in the packed notation.
double PackedSexagesimalToDD(const char *text)
{
    // The sign is the first character after the leading blanks only:
    // "-0.30" has an integer part of zero and still means minus half a
    // degree, and " -10.30" is as negative as "-10.30".
    while (IsBlank(*text))
        ++text;
    const bool negative = *text == '-';
    double degrees = WholeDegrees(*text == '-' || *text == '+' ? text + 1 : text);

    const char *point = std::strchr(text, '.');
    if (point != nullptr && point[1] != '\0') {
        const char minutes[3] = {point[1], IsDigit(point[2]) ? point[2] : '0', '\0'};
        degrees += orvo::epsg::CodeFromText(minutes) / 60.0;

        if (point[2] != '\0' && point[3] != '\0') {
            // Third digit, then the fourth, a point and the fraction of a
            // second.  The buffer holds at most 60 fraction characters;
            // digits beyond that are far below a double's precision.
            char seconds[64] = {};
            seconds[0] = point[3];
            if (IsDigit(point[4])) {
                seconds[1] = point[4];
                seconds[2] = '.';
                std::strncpy(seconds + 3, point + 5, sizeof seconds - 4);
            } else {
                seconds[1] = '0';
            }
            degrees += orvo::epsg::ValueFromText(seconds) / 3600.0;
        }
    }

    return negative ? -degrees : degrees;
}

} // namespace
} // namespace orvo::epsg

using namespace orvo::epsg;

extern "C" {

ORVO_API double ORVOAngleStringToDD(const char *text, int uom_angle)
{
    if (text == nullptr)
        text = "";
    switch (uom_angle) {
    case 9101: return orvo::epsg::ValueFromText(text) / kPi * 180.0;
    case 9103: return orvo::epsg::ValueFromText(text) / 60.0;
    case 9104: return orvo::epsg::ValueFromText(text) / 3600.0;
    case 9105:
    case 9106: return orvo::epsg::ValueFromText(text) / 200.0 * 180.0;
    case 9110: return PackedSexagesimalToDD(text);
    default: return orvo::epsg::ValueFromText(text);
    }
}

ORVO_API double ORVOAngleToDD(double value, int uom_angle)
{
    if (uom_angle == 9110) {
        // NaN and the infinities have no packed digits: they come back as
        // they are, as any other unit gives them.
        if (!std::isfinite(value))
            return value;
        // Wide enough for "%12.7f" of any double, so nothing is cut.
        char text[512];
        orvo::port::vesk_Sprintf(text, sizeof text, "%12.7f", value);
        // A locale with a decimal comma must not turn minutes and seconds
        // into garbage: the packed form is always read with a point.
        if (std::strchr(text, '.') == nullptr) {
            if (char *comma = std::strchr(text, ','))
                *comma = '.';
        }
        return ORVOAngleStringToDD(text, 9110); // leading blanks are skipped
    }
    double in_degrees = 1.0;
    ORVOGetUOMAngleInfo(uom_angle, nullptr, &in_degrees);
    return value * in_degrees;
}

} // extern "C"
