// Number reading for table fields and angle texts.
#include "epsg/number_text.h"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "orvo.h"

namespace orvo::epsg {

// Turns the text of table fields and angles into ints and doubles, and codes back into key text.
// Failure has no separate signal: text without a number reads as 0, which lookups that require a
// code of at least 1 treat as absent. ShortCode then narrows an accepted code for the 16-bit
// out-parameters.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int CodeFromText(const char *text)
{
    if (text == nullptr)
        return 0;
    const char *p = text;
    while (IsBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = (*p == '-');
        ++p;
    }
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Clamping after each digit keeps a long run of digits from overflowing long long. The
        // limit is INT_MAX + 1, so "-2147483648" still comes out exactly, while the positive
        // 2147483648 is cut to INT_MAX below.
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
        }
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

short ShortCode(int code)
{
    if (code < SHRT_MIN || code > SHRT_MAX)
        return KvUserDefined;
    return static_cast<short>(code);
}

double ValueFromText(const char *text)
{
    if (text == nullptr)
        return 0.0;
    const char *p = text;
    while (IsBlank(*p))
        ++p;
    // from_chars takes a minus sign but no plus sign; "+-1" is no number.
    if (*p == '+') {
        ++p;
        if (*p == '-')
            return 0.0;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(p, p + std::strlen(p), value);
    (void)end;
    // from_chars leaves value unchanged here, whether the number was too large or too small; atof
    // tells the two apart, giving infinity for "1e999" and zero for "1e-999".
    if (error == std::errc::result_out_of_range)
        return std::atof(text);
    return error == std::errc() ? value : 0.0;
}

CodeText::CodeText(int code)
{
    // Every lookup key passes here: to_chars, not a formatting call.
    const std::to_chars_result end = std::to_chars(text, text + sizeof text - 1, code);
    *end.ptr = '\0';
}

} // namespace orvo::epsg
