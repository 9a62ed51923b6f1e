#include "proj/json_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace orvo::proj {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The bytes a JSON string holds as they are: not the control
// characters, the quote, the backslash, nor the bytes from 0x80 (which
// start a UTF-8 sequence to check).
struct PlainBytes {
    bool plain[256] = {};
    constexpr PlainBytes()
    {
        for (int c = 0x20; c < 0x80; ++c)
            plain[c] = c != '"' && c != '\\';
    }
};
constexpr PlainBytes kPlain;

// The length of the well-formed UTF-8 sequence at text[at], whose first
// byte is not ASCII; 0 when there is none.  Where the sequence breaks
// off, *bad is the length of its ill-formed start (a lone lead or
// continuation byte, or a lead with the continuations that fit it), so
// that the byte it broke off at is read again.
size_t Utf8Sequence(std::string_view text, size_t at, size_t *bad)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf; // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0; // no overlong forms
        else if (lead == 0xed)
            high = 0x9f; // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0)
            low = 0x90;
        else if (lead == 0xf4)
            high = 0x8f; // nothing above U+10FFFF
    } else {
        *bad = 1;
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if (at + i >= text.size()) {
            *bad = i;
            return 0;
        }
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (byte < (i == 1 ? low : 0x80) || byte > (i == 1 ? high : 0xbf)) {
            *bad = i;
            return 0;
        }
    }
    return length;
}

} // namespace

bool AppendJsonString(std::string &out, std::string_view text)
{
    bool utf8 = true;
    out += '"';
    size_t run = 0; // start of the bytes not yet appended
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (kPlain.plain[c]) {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            size_t bad = 0;
            if (const size_t length = Utf8Sequence(text, i, &bad); length > 0) {
                i += length;
                continue;
            }
            out.append(text.data() + run, i - run);
            out += "\xef\xbf\xbd";
            utf8 = false;
            i += bad;
            run = i;
            continue;
        }
        out.append(text.data() + run, i - run);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default: {
            const char escape[6] = {'\\', 'u', '0', '0', kHexDigits[c >> 4], kHexDigits[c & 15]};
            out.append(escape, sizeof escape);
            break;
        }
        }
        ++i;
        run = i;
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
    return utf8;
}

void AppendJsonInteger(std::string &out, long long value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, static_cast<size_t>(end - digits));
}

void AppendJsonDouble(std::string &out, double value)
{
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // Whole numbers below 10^15 (pixels, lines, many parameters) are
    // their integer with ".0", as below but without the digits search.
    if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
        if (std::signbit(value))
            out += '-';
        AppendJsonInteger(out, static_cast<long long>(std::fabs(value)));
        out += ".0";
        return;
    }
    // The shortest digits that read back as the value, and their
    // exponent: value = 0.DIGITS * 10^point.
    char scientific[32];
    const char *end = std::to_chars(scientific, scientific + sizeof scientific, value,
                                    std::chars_format::scientific)
                          .ptr;
    const char *p = scientific;
    // The text is made here, then appended at once: at most a sign, 17
    // digits, "0." and 3 zeros, or a point, "e-" and 3 digits.
    char text[32];
    char *t = text;
    if (*p == '-')
        *t++ = *p++;
    char digits[20];
    int count = 0;
    for (; p < end && *p != 'e'; ++p) {
        if (*p != '.')
            digits[count++] = *p;
    }
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exponent);
    const int point = exponent + 1;
    // Plain notation for points from -3 to 15 digits, as a number that
    // is clearly not an integer ("500000.0"); an exponent elsewhere.
    constexpr int kMaxPoint = 15, kMinPoint = -3;
    if (count <= point && point <= kMaxPoint) {
        t = std::copy(digits, digits + count, t);
        t = std::fill_n(t, point - count, '0');
        *t++ = '.';
        *t++ = '0';
    } else if (point > 0 && point <= kMaxPoint) {
        t = std::copy(digits, digits + point, t);
        *t++ = '.';
        t = std::copy(digits + point, digits + count, t);
    } else if (point >= kMinPoint && point <= 0) {
        *t++ = '0';
        *t++ = '.';
        t = std::fill_n(t, -point, '0');
        t = std::copy(digits, digits + count, t);
    } else {
        *t++ = digits[0];
        if (count > 1) {
            *t++ = '.';
            t = std::copy(digits + 1, digits + count, t);
        }
        *t++ = 'e';
        const int shown = point - 1;
        *t++ = shown < 0 ? '-' : '+';
        const int magnitude = shown < 0 ? -shown : shown;
        if (magnitude < 10)
            *t++ = '0';
        t = std::to_chars(t, text + sizeof text, magnitude).ptr;
    }
    out.append(text, static_cast<size_t>(t - text));
}

JsonWriter &JsonWriter::FileText(std::string_view name, std::string_view text)
{
    Key(name);
    Separate();
    if (AppendJsonString(out_, text))
        return *this;
    out_ += ',';
    out_ += '"';
    out_ += name;
    out_ += "_hex\":\"";
    for (const char byte : text) {
        const auto c = static_cast<unsigned char>(byte);
        out_ += kHexDigits[c >> 4];
        out_ += kHexDigits[c & 15];
    }
    out_ += '"';
    return *this;
}

} // namespace orvo::proj
