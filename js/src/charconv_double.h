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
#include <unordered_map>

namespace std {

namespace orvo_js_charconv {

// The powers of ten a double holds exactly.
inline constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr double kExactInteger = 9007199254740992.0; // 2^53

// A decimal of at most 2^53 as its digits, scaled by an exact power of
// ten: one correctly rounded multiplication or division gives the double
// strtod would.  False, with nothing read, for anything else (more digits,
// larger exponents, "inf", "nan"), which strtod then reads.  The decimal
// arithmetic of emscripten's strtod and printf runs on a software long
// double, many times slower than this.
inline bool ReadSimple(const char *first, const char *last, double &value, const char *&stop)
{
    const char *p = first;
    const bool negative = p != last && *p == '-';
    if (negative)
        ++p;
    unsigned long long mantissa = 0;
    int digits = 0, scale = 0;
    bool any = false;
    for (; p != last && *p >= '0' && *p <= '9'; ++p, any = true) {
        if (mantissa != 0 || *p != '0')
            ++digits;
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
        if (digits > 18)
            return false;
    }
    if (p != last && *p == '.') {
        const char *dot = p++;
        for (; p != last && *p >= '0' && *p <= '9'; ++p, any = true) {
            if (mantissa != 0 || *p != '0')
                ++digits;
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
            --scale;
            if (digits > 18)
                return false;
        }
        if (!any && p == dot + 1)
            return false;
    }
    if (!any)
        return false;
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char *q = p + 1;
        const bool minus = q != last && *q == '-';
        if (q != last && (*q == '-' || *q == '+'))
            ++q;
        if (q != last && *q >= '0' && *q <= '9') {
            int exponent = 0;
            for (; q != last && *q >= '0' && *q <= '9'; ++q) {
                exponent = exponent * 10 + (*q - '0');
                if (exponent > 400)
                    return false;
            }
            scale += minus ? -exponent : exponent;
            p = q;
        }
    }
    if (static_cast<double>(mantissa) > kExactInteger || scale < -22 || scale > 22)
        return false;
    const double m = static_cast<double>(mantissa);
    const double read = scale < 0 ? m / kExactPowers[-scale] : m * kExactPowers[scale];
    value = negative ? -read : read;
    stop = p;
    return true;
}

} // namespace orvo_js_charconv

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
    const char *simple_stop = nullptr;
    if (orvo_js_charconv::ReadSimple(first, last, value, simple_stop))
        return {simple_stop, errc{}};
    size_t length = static_cast<size_t>(last - first);
    if (p + 1 < last && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        length = static_cast<size_t>(p - first) + 1;
    // strtod's answers for short texts are kept: the EPSG tables' numbers
    // of 17 digits are read again by every definition.
    struct Answer {
        double value;
        size_t used;
        errc error;
    };
    static thread_local std::unordered_map<std::string, Answer> answers;
    std::string key;
    if (length <= 40) {
        key.assign(first, length);
        const auto known = answers.find(key);
        if (known != answers.end()) {
            if (known->second.error == errc{})
                value = known->second.value;
            return {first + known->second.used, known->second.error};
        }
        if (answers.size() >= 4096)
            answers.clear();
    }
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
    if (end == text) {
        if (!key.empty())
            answers.emplace(std::move(key), Answer{0.0, 0, errc::invalid_argument});
        return {first, errc::invalid_argument};
    }
    const char *stop = first + (end - text);
    const errc error = errno == ERANGE && (read > 1.0 || read < -1.0 || read == 0.0)
                           ? errc::result_out_of_range
                           : errc{};
    if (!key.empty())
        answers.emplace(std::move(key), Answer{read, static_cast<size_t>(stop - first), error});
    if (error == errc{})
        value = read;
    return {stop, error};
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
// The shortest digits of a value that is an integer of at most 2^53 once
// scaled by an exact power of ten: the fewest fraction digits whose
// nearest decimal reads back (a correctly rounded division tells, as
// strtod would).  False when no such scale exists or two decimals of that
// scale read back, for Shortest's printf path to decide.
inline bool ShortestSimple(double value, std::string &digits, int &exponent)
{
    const double magnitude = std::fabs(value);
    for (int d = 0; d <= 22; ++d) {
        const double scaled = magnitude * kExactPowers[d];
        if (scaled >= kExactInteger)
            return false;
        const double nearest = std::nearbyint(scaled);
        int found = 0;
        double m = 0.0;
        for (const double candidate : {nearest - 1.0, nearest, nearest + 1.0}) {
            if (candidate > 0.0 && candidate / kExactPowers[d] == magnitude) {
                ++found;
                m = candidate;
            }
        }
        if (found > 1)
            return false;
        if (found == 1) {
            digits = std::to_string(static_cast<unsigned long long>(m));
            exponent = static_cast<int>(digits.size()) - 1 - d;
            while (digits.size() > 1 && digits.back() == '0')
                digits.pop_back();
            return true;
        }
    }
    return false;
}

inline void Shortest(double value, std::string &digits, int &exponent, bool &negative)
{
    negative = std::signbit(value);
    if (value == 0.0) {
        digits = "0";
        exponent = 0;
        return;
    }
    if (ShortestSimple(value, digits, exponent))
        return;
    // printf's answers are kept, as strtod's are.
    static thread_local std::unordered_map<double, std::pair<std::string, int>> answers;
    const auto known = answers.find(value);
    if (known != answers.end()) {
        digits = known->second.first;
        exponent = known->second.second;
        return;
    }
    if (answers.size() >= 4096)
        answers.clear();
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
    answers.emplace(value, std::make_pair(digits, exponent));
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

namespace orvo_js_charconv {

// The shortest text of a value in a format; no format (null) is the
// shorter of fixed and scientific, fixed on a tie.
inline std::string ShortestText(double value, const chars_format *format)
{
    if (!std::isfinite(value))
        return NonFinite(value);
    std::string digits;
    int exponent = 0;
    bool negative = false;
    Shortest(value, digits, exponent, negative);
    const std::string fixed = Fixed(digits, exponent, negative);
    if (format != nullptr && *format == chars_format::fixed)
        return fixed;
    const std::string scientific = Scientific(digits, exponent, negative);
    if (format == nullptr)
        return fixed.size() <= scientific.size() ? fixed : scientific;
    if (*format == chars_format::scientific)
        return scientific;
    // printf's %g rule, with the shortest digits as its precision.
    return exponent >= -4 && exponent < static_cast<int>(digits.size()) ? fixed : scientific;
}

} // namespace orvo_js_charconv

inline to_chars_result to_chars(char *first, char *last, double value, chars_format format)
{
    return orvo_js_charconv::Copy(first, last, orvo_js_charconv::ShortestText(value, &format));
}

inline to_chars_result to_chars(char *first, char *last, double value)
{
    return orvo_js_charconv::Copy(first, last, orvo_js_charconv::ShortestText(value, nullptr));
}

} // namespace std
#endif

#endif
