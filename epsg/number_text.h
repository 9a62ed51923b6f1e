// Reading codes and values from EPSG table fields and angle texts.
// Internal to liborvo.
#ifndef ORVO_EPSG_NUMBER_TEXT_H
#define ORVO_EPSG_NUMBER_TEXT_H

namespace orvo::epsg {

// The blanks that atoi and atof skip before a number.
bool IsBlank(char c);

// As atoi: leading blanks, an optional sign and the leading digits count;
// no number (or a null text) reads as 0.  Values beyond the range of int
// saturate instead of being undefined.
int CodeFromText(const char *text);

// A code for a 16-bit out-parameter.  A value that does not fit becomes
// KvUserDefined ("no code") instead of wrapping into some other code.
short ShortCode(int code);

// As atof, but always with a point as the decimal separator whatever the
// process locale is, since the EPSG tables are written that way.  No
// number (or a null text) reads as 0; hexadecimal forms are not read.
double ValueFromText(const char *text);

// The text of an EPSG code as the tables' key columns are compared
// ("%d"); large enough for any int.
struct CodeText {
    explicit CodeText(int code);
    const char *c_str() const { return text; }
    char text[16];
};

} // namespace orvo::epsg

#endif
