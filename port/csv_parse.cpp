// CSV syntax: ending lines of loaded text, splitting a record into its
// fields, reading a record from an open file, and comparing keys.
#include <cstdlib>
#include <cstring>

#include "orvo.h"
#include "port/csv_internal.h"
#include "port/port_internal.h"

namespace orvo::port {

bool EqualIgnoringCase(const char *a, const char *b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        if (ca == cb) {
            if (ca == '\0')
                return true;
            continue;
        }
        // Bytes that differ match only as the two cases of one letter.
        if ((ca | 0x20) != (cb | 0x20))
            return false;
        ca |= 0x20;
        if (ca < 'a' || ca > 'z')
            return false;
    }
}

std::uint32_t CaselessHash(const char *text)
{
    // Eight bytes at a time, each with bit 5 set: texts equal ignoring the
    // case of ASCII letters hash alike (so do a few other pairs, such as
    // '@' and '`', which the comparison after the hash tells apart).
    std::size_t length = std::strlen(text);
    std::uint64_t hash = 0x9E3779B97F4A7C15u ^ length;
    constexpr std::uint64_t kFold = 0x2020202020202020u;
    for (; length >= 8; text += 8, length -= 8) {
        std::uint64_t word;
        std::memcpy(&word, text, 8);
        hash = (hash ^ (word | kFold)) * 0xFF51AFD7ED558CCDu;
        hash ^= hash >> 29;
    }
    if (length > 0) {
        std::uint64_t word = 0;
        for (std::size_t i = 0; i < length; ++i)
            word |= static_cast<std::uint64_t>(static_cast<unsigned char>(text[i]) | 0x20)
                    << (8 * i);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDu;
        hash ^= hash >> 29;
    }
    return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

bool CSVKeyMatches(const char *field, const char *value, int criterion)
{
    if (field == nullptr || value == nullptr)
        return false;
    switch (criterion) {
    case CSVMatchExact: return std::strcmp(field, value) == 0;
    case CSVMatchCaseless: return EqualIgnoringCase(field, value);
    case CSVMatchInteger: return AtoiValue(field) == AtoiValue(value);
    default: return false;
    }
}

// Quotes not preceded by a backslash are counted (one at the line start
// always counts); the first CR or LF met while the count is even ends the
// line.  Loading indexes all lines at once with CSVIndexLines, which gives
// the same lines as calling this from line to line.
char *CSVNextLine(char *line, char *end)
{
    char *p = line;
    bool in_quotes = false;
    for (; p < end; ++p) {
        if (*p == '"') {
            if (p == line || p[-1] != '\\')
                in_quotes = !in_quotes;
        } else if ((*p == '\r' || *p == '\n') && !in_quotes) {
            break;
        }
    }
    if (p == end)
        return nullptr;
    while (p < end && (*p == '\r' || *p == '\n'))
        *p++ = '\0';
    return p < end ? p : nullptr;
}

namespace {

// The characters of a record's first field one at a time, as
// CSVSplitFields would copy them; -1 after the last.
class FirstFieldChars {
public:
    explicit FirstFieldChars(const char *text) : p_(text) {}
    int Next()
    {
        for (; *p_ != '\0'; ++p_) {
            if (!in_quotes_ && *p_ == ',')
                return -1;
            if (*p_ == '"') {
                if (!in_quotes_) {
                    in_quotes_ = true;
                    continue;
                }
                if (p_[1] != '"') {
                    in_quotes_ = false;
                    continue;
                }
                ++p_; // a doubled quote inside quotes stands for one
            }
            return static_cast<unsigned char>(*p_++);
        }
        return -1;
    }

private:
    const char *p_;
    bool in_quotes_ = false;
};

} // namespace

int CSVFirstFieldValue(const char *text)
{
    FirstFieldChars field(text);
    int c = field.Next();
    while (c == ' ' || (c >= '\t' && c <= '\r'))
        c = field.Next();
    // Only the sign and the digits after any leading zeros decide the
    // value; 30 of them already exceed every long, so more change nothing.
    char number[32];
    std::size_t n = 0;
    if (c == '+' || c == '-') {
        number[n++] = static_cast<char>(c);
        c = field.Next();
    }
    while (c == '0')
        c = field.Next();
    for (; c >= '0' && c <= '9' && n < sizeof number - 1; c = field.Next())
        number[n++] = static_cast<char>(c);
    number[n] = '\0';
    return AtoiValue(number);
}

namespace {

// Walks the fields of a record, copying each (its quotes removed) to out
// and ending it with a NUL; emit(field, length) then gives where the next
// field is copied to.  A comma ends a field outside quotes; a quote
// outside quotes opens them, inside them a doubled quote stands for one
// and a single one closes them; quotes may open anywhere in a field.  A
// comma as the last character gives one more, empty, field.  A copy is
// never longer than its part of the text.
template <class Emit>
void ForEachField(const char *text, char *out, Emit emit)
{
    const char *p = text;
    while (*p != '\0') {
        char *field = out;
        bool in_quotes = false;
        for (; *p != '\0'; ++p) {
            if (!in_quotes && *p == ',') {
                ++p;
                break;
            }
            if (*p == '"') {
                if (!in_quotes) {
                    in_quotes = true;
                    continue;
                }
                if (p[1] != '"') {
                    in_quotes = false;
                    continue;
                }
                ++p; // a doubled quote inside quotes stands for one
            }
            *out++ = *p;
        }
        *out = '\0';
        out = emit(field, static_cast<std::size_t>(out - field));
    }
    if (p > text && p[-1] == ',') {
        *out = '\0';
        emit(out, 0);
    }
}

} // namespace

char **CSVSplitFields(const char *text)
{
    if (text == nullptr || *text == '\0')
        return static_cast<char **>(orvoCPLCalloc(1, sizeof(char *)));

    // Fields are collected in time linear in their number: a row of a
    // hundred thousand fields splits as fast, per field, as a short one.
    StringListBuilder list;
    auto field = static_cast<char *>(CPLMallocUnfilled(std::strlen(text) + 1));
    ForEachField(text, field, [&](char *start, std::size_t length) {
        list.Add(start, length);
        return start;
    });
    _ORVOFree(field);
    return list.Finish();
}

char **CSVSplitRecordInto(const char *text, void **block, std::size_t *bytes)
{
    std::size_t length = 0;
    std::size_t commas = 0;
    for (const char *p = text; *p != '\0'; ++p, ++length)
        commas += *p == ',';
    // At most one field per comma and one more, each ended by a NUL, plus
    // the list's terminator.
    const std::size_t fields = length == 0 ? 0 : commas + 2;
    const std::size_t needed = (fields + 1) * sizeof(char *) + length + fields + 1;
    if (*bytes < needed) {
        _ORVOFree(*block);
        *bytes = needed < 256 ? 256 : needed;
        *block = CPLMallocUnfilled(*bytes);
    }
    auto list = static_cast<char **>(*block);
    auto chars = reinterpret_cast<char *>(list + fields + 1);
    std::size_t count = 0;
    if (length != 0)
        ForEachField(text, chars, [&](char *start, std::size_t field_length) {
            list[count++] = start;
            return start + field_length + 1;
        });
    list[count] = nullptr;
    return list;
}

} // namespace orvo::port

namespace orvo::port {
namespace {

// Flips open for every quote of text[from, length) not preceded by a
// backslash (a quote at position 0 always counts).  Counting on from where
// the last call stopped keeps joining many lines linear.
bool UpdateOpenQuote(bool open, const char *text, std::size_t from, std::size_t length)
{
    for (std::size_t i = from; i < length; ++i)
        if (text[i] == '"' && (i == 0 || text[i - 1] != '\\'))
            open = !open;
    return open;
}

} // namespace
} // namespace orvo::port

using namespace orvo::port;

extern "C" {

ORVO_API char **orvoCSVReadParseLine(FILE *fp)
{
    if (fp == nullptr)
        return nullptr;
    const char *line = orvoCPLReadLine(fp);
    if (line == nullptr)
        return nullptr;
    if (std::strchr(line, '"') == nullptr)
        return orvo::port::CSVSplitFields(line);

    // A quoted field may go on over the next lines: join them, without
    // their line ends, until the quotes balance or the file ends.
    std::size_t length = std::strlen(line);
    std::size_t capacity = length + 1;
    auto joined = static_cast<char *>(orvoCPLMalloc(capacity));
    std::memcpy(joined, line, length + 1);
    bool open = UpdateOpenQuote(false, joined, 0, length);
    while (open) {
        line = orvoCPLReadLine(fp);
        if (line == nullptr)
            break;
        std::size_t more = std::strlen(line);
        if (length + more + 1 > capacity) {
            capacity = (length + more + 1) * 2;
            joined = static_cast<char *>(orvoCPLRealloc(joined, capacity));
        }
        std::memcpy(joined + length, line, more + 1);
        open = UpdateOpenQuote(open, joined, length, length + more);
        length += more;
    }
    char **fields = orvo::port::CSVSplitFields(joined);
    _ORVOFree(joined);
    return fields;
}

} // extern "C"
