/*
 * Expands a format text in one left-to-right pass over its characters. Plain characters are
 * copied, and a conversion draws the next double from the array through one cursor, then passes it
 * to AppendFixed or AppendInteger. Both write digits with std::to_chars and append to the caller's
 * string, so what it already holds stays in front.
 */
#include "normalize/proj4_format.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace orvo::normalize {
namespace {

void AppendFixed(std::string &out, double value, int precision)
{
    // A NaN compares false with everything, so its sign has to come from signbit.
    if (std::isnan(value)) {
        out += std::signbit(value) ? "-nan" : "nan";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    // 309 integer digits at most, the point and the fraction digits.
    std::vector<char> buf(std::numeric_limits<double>::max_exponent10 + precision + 8);
    const auto result = std::to_chars(buf.data(), buf.data() + buf.size(), value,
                                      std::chars_format::fixed, precision);
    out.append(buf.data(), result.ptr);
}

void AppendInteger(std::string &out, double value)
{
    char buf[24];
    // 9e18 lies just under 2^63, so the cast below cannot overflow; NaN, infinities and larger
    // magnitudes print as 0. The cast drops the fraction: -2.7 gives -2.
    const bool fits = std::isfinite(value) && std::fabs(value) < 9e18;
    const long long integer = fits ? static_cast<long long>(value) : 0;
    const auto result = std::to_chars(buf, buf + sizeof buf, integer);
    out.append(buf, result.ptr);
}

} // namespace

void AppendProj4(std::string &out, std::string_view format, const double *values, int count)
{
    int next = 0;
    auto take = [&]() { return next < count ? values[next++] : 0.0; };

    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        // A percent sign that ends the format is copied as it stands.
        if (c != '%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        const char conversion = format[++i];
        if (conversion == '%') {
            out += '%';
        } else if (conversion == 'd') {
            AppendInteger(out, take());
        } else if (conversion == 'f') {
            AppendFixed(out, take(), 6);
        } else if (conversion == '.') {
            int precision = 0;
            while (i + 1 < format.size() && format[i + 1] >= '0' && format[i + 1] <= '9')
                precision = precision * 10 + (format[++i] - '0');
            // The f is optional here: "%.3f" and "%.3" both turn 2.5 into 2.500.
            if (i + 1 < format.size() && format[i + 1] == 'f')
                ++i;
            AppendFixed(out, take(), precision);
        }
    }
}

} // namespace orvo::normalize
