// Doubles as printf's "%*.*f" writes them, without a formatting call for
// each value: a report prints many numbers, and to_chars gives the same
// digits (both round the exact binary value, ties to even).
#ifndef ORVO_PORT_FIXED_TEXT_H
#define ORVO_PORT_FIXED_TEXT_H

#include <cstddef>

namespace orvo::port {

// Room for any finite double at a precision up to kFixedTextMaxPrecision:
// a sign, 309 integer digits, the point, the decimals and the zero.
constexpr int kFixedTextMaxPrecision = 20;
constexpr std::size_t kFixedTextSize = 1 + 309 + 1 + kFixedTextMaxPrecision + 1;

// Writes value as "%*.*f" would with width and precision (right-aligned,
// padded with blanks) into out; returns out.  Values that are not finite,
// precisions or widths beyond the room, and a locale whose decimal point
// is not '.' go through the formatting call.
const char *FormatFixed(char (&out)[kFixedTextSize], double value, int precision, int width = 0);

} // namespace orvo::port

#endif
