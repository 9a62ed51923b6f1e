// Splitting a text into a string list at delimiter characters, with
// optional double-quote grouping and optional empty tokens.
#include <cstring>

#include "orvo.h"
#include "port/port_internal.h"

namespace orvo::port {
namespace {

bool IsDelimiter(char c, const char *delimiters)
{
    return c != '\0' && delimiters != nullptr && std::strchr(delimiters, c) != nullptr;
}

} // namespace
} // namespace orvo::port

using namespace orvo::port;

extern "C" {

ORVO_API char **orvoCSLTokenizeStringComplex(const char *text, const char *delimiters,
                                             int honour_quotes, int allow_empty)
{
    // Tokens are collected in time linear in their number, however many
    // there are.
    orvo::port::StringListBuilder list;
    std::size_t size = 10;
    auto token = static_cast<char *>(orvoCPLCalloc(size, 1));

    const char *p = text != nullptr ? text : "";
    while (*p != '\0') {
        std::size_t length = 0;
        bool in_quotes = false;
        for (; *p != '\0'; ++p) {
            if (!in_quotes && IsDelimiter(*p, delimiters)) {
                ++p;
                break;
            }
            if (honour_quotes && *p == '"') {
                in_quotes = !in_quotes;
                continue;
            }
            if (in_quotes && *p == '\\' && (p[1] == '"' || p[1] == '\\'))
                ++p;
            if (length >= size - 1) {
                size = size * 2 + 10;
                token = static_cast<char *>(orvoCPLRealloc(token, size));
            }
            token[length++] = *p;
        }
        token[length] = '\0';
        if (length > 0 || allow_empty)
            list.Add(token, length);
    }
    _ORVOFree(token);

    // No token at all still gives a list: the empty one.
    return list.Finish();
}

ORVO_API char **orvoCSLTokenizeString(const char *text)
{
    return orvoCSLTokenizeStringComplex(text, " ", 1, 0);
}

} // extern "C"
