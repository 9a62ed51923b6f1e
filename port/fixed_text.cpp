// Fixed-point texts of doubles through to_chars.
#include "port/fixed_text.h"

#include <langinfo.h>

#include <charconv>
#include <cmath>
#include <cstring>

#include "port/vesk.h"

namespace orvo::port {

const char *FormatFixed(char (&out)[kFixedTextSize], double value, int precision, int width)
{
    const bool fits = precision >= 0 && precision <= kFixedTextMaxPrecision && width >= 0 &&
                      static_cast<std::size_t>(width) < kFixedTextSize;
    // printf writes the locale's decimal point (the thread's, if it set
    // one); to_chars only ever writes '.'.
    const char *radix = nl_langinfo(RADIXCHAR);
    const bool point = radix != nullptr && radix[0] == '.' && radix[1] == '\0';
    if (fits && point && std::isfinite(value)) {
        // to_chars fails only on a text longer than the room, which no
        // finite value at these precisions writes.
        const std::to_chars_result end =
            std::to_chars(out, out + sizeof out - 1, value, std::chars_format::fixed, precision);
        if (end.ec == std::errc()) {
            std::size_t length = static_cast<std::size_t>(end.ptr - out);
            const std::size_t wanted = static_cast<std::size_t>(width);
            if (length < wanted) {
                std::memmove(out + (wanted - length), out, length);
                std::memset(out, ' ', wanted - length);
                length = wanted;
            }
            out[length] = '\0';
            return out;
        }
    }
    vesk_Sprintf(out, sizeof out, "%*.*f", width, precision, value);
    return out;
}

} // namespace orvo::port
