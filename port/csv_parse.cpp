// CSV syntax: ending lines of loaded text, splitting a record into its
// fields, reading a record from an open file, and comparing keys.
#include <cstdlib>
#include <cstring>

#include "orvo.h"
#include "port/csv_internal.h"
#include "port/port_internal.h"

namespace orvo_port {

bool EqualIgnoringCase(const char *a, const char *b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a);
        unsigned char cb = static_cast<unsigned char>(*b);
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb)
            return false;
        if (ca == '\0')
            return true;
    }
}

std::uint32_t CaselessHash(const char *text)
{
    // FNV-1a over the bytes with ASCII letters folded to lower case.
    std::uint32_t hash = 2166136261u;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != 0; ++p) {
        unsigned char c = *p;
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c - 'A' + 'a');
        hash = (hash ^ c) * 16777619u;
    }
    return hash;
}

bool CSVKeyMatches(const char *field, const char *value, int criterion)
{
    if (field == nullptr || value == nullptr)
        return false;
    switch (criterion) {
    case CSVMatchExact:
        return std::strcmp(field, value) == 0;
    case CSVMatchCaseless:
        return EqualIgnoringCase(field, value);
    case CSVMatchInteger:
        return AtoiValue(field) == AtoiValue(value);
    default:
        return false;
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

char **CSVSplitFields(const char *text)
{
    if (text == nullptr || *text == '\0')
        return static_cast<char **>(orvoCPLCalloc(1, sizeof(char *)));

    // Fields are collected in time linear in their number: a row of a
    // hundred thousand fields splits as fast, per field, as a short one.
    StringListBuilder list;
    std::size_t size = 10;
    auto field = static_cast<char *>(orvoCPLCalloc(size, 1));
    const char *p = text;
    while (*p != '\0') {
        std::size_t length = 0;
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
            if (length + 2 >= size) {
                size = size * 2 + 10;
                field = static_cast<char *>(orvoCPLRealloc(field, size));
            }
            field[length++] = *p;
        }
        list.Add(field, length);
    }
    if (p > text && p[-1] == ',')
        list.Add("", 0);
    _ORVOFree(field);
    return list.Finish();
}

} // namespace orvo_port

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

extern "C" {

ORVO_API char **orvoCSVReadParseLine(FILE *fp)
{
    if (fp == nullptr)
        return nullptr;
    const char *line = orvoCPLReadLine(fp);
    if (line == nullptr)
        return nullptr;
    if (std::strchr(line, '"') == nullptr)
        return orvo_port::CSVSplitFields(line);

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
    char **fields = orvo_port::CSVSplitFields(joined);
    _ORVOFree(joined);
    return fields;
}

} // extern "C"
