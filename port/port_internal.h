// Internals of the portability services shared by their source files and
// reached by the tests through the static library.
#ifndef ORVO_PORT_PORT_INTERNAL_H
#define ORVO_PORT_PORT_INTERNAL_H

#include <cstddef>
#include <cstdlib>

namespace orvo::port {

// Builds a string list entry by entry in time linear in the entries: the
// array grows by doubling and the count is kept, where appending with
// orvoCSLAddString recounts and resizes the list on every entry.  The
// result is an ordinary list, released with orvoCSLDestroy.
class StringListBuilder {
public:
    StringListBuilder() = default;
    StringListBuilder(const StringListBuilder &) = delete;
    StringListBuilder &operator=(const StringListBuilder &) = delete;
    ~StringListBuilder();

    // Appends a copy of the length bytes at text.
    void Add(const char *text, std::size_t length);
    // The list built (an empty list when nothing was added); the builder
    // is empty afterwards.
    char **Finish();

private:
    char **list_ = nullptr;
    std::size_t count_ = 0;
    std::size_t capacity_ = 0; // entries, the terminator's slot included
};

// An allocation of size bytes that is not zero-filled (orvoCPLMalloc
// rules otherwise: null only for 0 bytes, a fatal report when memory runs
// out); released with _ORVOFree.
void *CPLMallocUnfilled(std::size_t size);

// Current size in bytes of the shared line buffer of orvoCPLReadLine
// (0 while it is released).
int ReadLineBufferSize();

// The C library's atoi, without its undefined behaviour on overflow:
// leading blanks, an optional sign and leading digits count, anything
// else is 0; a value outside int wraps as the C library's does.
inline int AtoiValue(const char *text)
{
    if (text == nullptr)
        return 0;
    const char *p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // Up to nine digits cannot overflow; longer numbers take the C
    // library's own conversion so that their result matches its atoi.
    int value = 0;
    for (int digits = 0; *p >= '0' && *p <= '9'; ++p, ++digits) {
        if (digits == 9)
            return static_cast<int>(std::strtol(text, nullptr, 10));
        value = value * 10 + (*p - '0');
    }
    return negative ? -value : value;
}

} // namespace orvo::port

#endif
