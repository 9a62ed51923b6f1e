// std::from_chars and std::to_chars for double, which the C++ library of
// the emscripten release the package is built with lacks; the wasm build
// includes this header in every source file.  They read and write what
// the standard functions do, through strtod and snprintf (emscripten's C
// library has only the C locale, so the decimal point is always '.'):
//  - from_chars: no leading white space or '+', no hexadecimal form;
//  - to_chars with a precision: printf's %.*f, %.*e or %.*g;
//  - to_chars without one: the fewest significant digits that read back
//    to the same double (the correctly rounded ones, which are the
//    closest), in fixed or scientific form, in general form by printf's
//    %g rule, and without a form in the shorter of the two.
#ifndef ORVO_JS_CHARCONV_DOUBLE_H
#define ORVO_JS_CHARCONV_DOUBLE_H

#ifdef __cplusplus
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace std {

inline from_chars_result from_chars(const char *first, const char *last, double &value,
                                    chars_format = chars_format::general)
{
    const char *p = first;
    if (p != last && *p == '-')
        ++p;
    // Where from_chars would stop: a sign or space where digits belong,
    // and the 'x' of a hexadecimal prefix, which it does not read.
    if (p == last || *p == '+' || *p == '-' || *p == ' ' || (*p >= '\t' && *p <= '\r'))
        return {first, errc::invalid_argument};
    size_t length = static_cast<size_t>(last - first);
    if (p + 1 < last && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        length = static_cast<size_t>(p - first) + 1;
    // A terminated copy for strtod: on the stack for the usual numbers.
    char small[64];
    std::string large;
    const char *text = small;
    if (length < sizeof small) {
        std::memcpy(small, first, length);
        small[length] = '\0';
    } else {
        large.assign(first, length);
        text = large.c_str();
    }
    errno = 0;
    char *end = nullptr;
    const double read = std::strtod(text, &end);
    if (end == text)
        return {first, errc::invalid_argument};
    const char *stop = first + (end - text);
    if (errno == ERANGE && (read > 1.0 || read < -1.0 || read == 0.0))
        return {stop, errc::result_out_of_range};
    value = read;
    return {stop, errc{}};
}

namespace orvo_js_charconv {

inline to_chars_result Copy(char *first, char *last, const std::string &text)
{
    if (text.size() > static_cast<size_t>(last - first))
        return {last, errc::value_too_large};
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), errc{}};
}

// The shortest round-trip digits of a finite value: `digits` without a
// point and the decimal exponent of the first one.  A decimal of at most
// 15 significant digits comes back from its double rounded to 15 digits
// (DBL_DIG), so when those 15 read back, the shortest digits are they
// without their trailing zeros; else the shortest have 16 or 17.
inline void Shortest(double value, std::string &digits, int &exponent, bool &negative)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.14e", value);
    if (std::strtod(text, nullptr) != value) {
        std::snprintf(text, sizeof text, "%.15e", value);
        if (std::strtod(text, nullptr) != value)
            std::snprintf(text, sizeof text, "%.16e", value);
    }
    const char *p = text;
    negative = *p == '-';
    if (negative)
        ++p;
    digits.clear();
    for (; *p != 'e'; ++p)
        if (*p != '.')
            digits += *p;
    exponent = std::atoi(p + 1);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
}

inline std::string Fixed(const std::string &digits, int exponent, bool negative)
{
    std::string out = negative ? "-" : "";
    const int count = static_cast<int>(digits.size());
    if (digits == "0") {
        out += '0';
    } else if (exponent < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out += digits;
    } else if (exponent + 1 >= count) {
        out += digits;
        out.append(static_cast<size_t>(exponent + 1 - count), '0');
    } else {
        out.append(digits, 0, static_cast<size_t>(exponent) + 1);
        out += '.';
        out.append(digits, static_cast<size_t>(exponent) + 1, std::string::npos);
    }
    return out;
}

inline std::string Scientific(const std::string &digits, int exponent, bool negative)
{
    std::string out = negative ? "-" : "";
    out += digits[0];
    if (digits.size() > 1) {
        out += '.';
        out.append(digits, 1, std::string::npos);
    }
    char tail[8];
    std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+',
                  exponent < 0 ? -exponent : exponent);
    return out + tail;
}

inline std::string NonFinite(double value)
{
    if (value != value)
        return std::signbit(value) ? "-nan" : "nan";
    return value < 0 ? "-inf" : "inf";
}

} // namespace orvo_js_charconv

inline to_chars_result to_chars(char *first, char *last, double value, chars_format format,
                                int precision)
{
    namespace cc = orvo_js_charconv;
    if (!std::isfinite(value))
        return cc::Copy(first, last, cc::NonFinite(value));
    const char *spec = format == chars_format::fixed        ? "%.*f"
                       : format == chars_format::scientific ? "%.*e"
                                                            : "%.*g";
    const int size = std::snprintf(nullptr, 0, spec, precision, value);
    std::string text(static_cast<size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), spec, precision, value);
    text.resize(static_cast<size_t>(size));
    return cc::Copy(first, last, text);
}

inline to_chars_result to_chars(char *first, char *last, double value, chars_format format)
{
    namespace cc = orvo_js_charconv;
    if (!std::isfinite(value))
        return cc::Copy(first, last, cc::NonFinite(value));
    std::string digits;
    int exponent = 0;
    bool negative = false;
    cc::Shortest(value, digits, exponent, negative);
    if (format == chars_format::fixed)
        return cc::Copy(first, last, cc::Fixed(digits, exponent, negative));
    if (format == chars_format::scientific)
        return cc::Copy(first, last, cc::Scientific(digits, exponent, negative));
    // printf's %g rule, with the shortest digits as its precision.
    const bool fixed = exponent >= -4 && exponent < static_cast<int>(digits.size());
    return cc::Copy(first, last,
                    fixed ? cc::Fixed(digits, exponent, negative)
                          : cc::Scientific(digits, exponent, negative));
}

inline to_chars_result to_chars(char *first, char *last, double value)
{
    namespace cc = orvo_js_charconv;
    if (!std::isfinite(value))
        return cc::Copy(first, last, cc::NonFinite(value));
    std::string digits;
    int exponent = 0;
    bool negative = false;
    cc::Shortest(value, digits, exponent, negative);
    const std::string fixed = cc::Fixed(digits, exponent, negative);
    const std::string scientific = cc::Scientific(digits, exponent, negative);
    return cc::Copy(first, last, fixed.size() <= scientific.size() ? fixed : scientific);
}

} // namespace std
#endif

#endif
