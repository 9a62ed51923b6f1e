// Allocation that never hands back null for a non-zero request: running
// out of memory is a fatal report.  Everything sits on the library's
// memory primitives, so blocks are released with _ORVOFree.
//
// Sizes are size_t; the primitives take an int, so a request above
// INT_MAX bytes, or a count x size product that overflows, is reported as
// out of memory just like a failed allocation (the message shows the byte
// count, SIZE_MAX for an overflowing product).
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "orvo.h"
#include "port/port_internal.h"

namespace orvo::port {
namespace {

[[noreturn]] void OutOfMemory(const char *who, std::size_t bytes)
{
    orvoCPLError(ErrClassFatal, ErrNoOutOfMemory, "%s(): Out of memory allocating %zu bytes.\n",
                 who, bytes);
    std::abort(); // not reached: class 4 aborts
}

bool FitsPrimitive(std::size_t bytes) { return bytes <= static_cast<std::size_t>(INT_MAX); }

} // namespace
} // namespace orvo::port

namespace orvo::port {

// The block comes from the primitives' resize of nothing, which leaves the
// bytes as they are: a buffer that is about to be overwritten in full
// (a file's text) then costs no filling pass.
void *CPLMallocUnfilled(std::size_t size)
{
    if (size == 0)
        return nullptr;
    void *block = FitsPrimitive(size) ? _ORVOrealloc(nullptr, static_cast<int>(size)) : nullptr;
    if (block == nullptr)
        OutOfMemory("CPLMalloc", size);
    return block;
}

} // namespace orvo::port

using namespace orvo::port;

extern "C" {

// A zero-byte request (count or size 0) gives null without a report: the
// primitives have no zero-byte block to hand out.
ORVO_API void *orvoCPLCalloc(size_t count, size_t size)
{
    std::size_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes))
        OutOfMemory("CPLCalloc", SIZE_MAX);
    if (bytes == 0)
        return nullptr;
    void *block = FitsPrimitive(bytes) ? _ORVOcalloc(static_cast<int>(bytes)) : nullptr;
    if (block == nullptr)
        OutOfMemory("CPLCalloc", bytes);
    return block;
}

ORVO_API void *orvoCPLMalloc(size_t size)
{
    if (size == 0)
        return nullptr;
    void *block = FitsPrimitive(size) ? _ORVOcalloc(static_cast<int>(size)) : nullptr;
    if (block == nullptr)
        OutOfMemory("CPLMalloc", size);
    return block;
}

// Resizing to 0 bytes releases the block and gives null: the allocator
// answers such a request with null, which must not read as exhaustion.
ORVO_API void *orvoCPLRealloc(void *ptr, size_t size)
{
    if (ptr == nullptr) {
        if (size == 0)
            return nullptr;
        void *block = FitsPrimitive(size) ? _ORVOcalloc(static_cast<int>(size)) : nullptr;
        if (block == nullptr)
            OutOfMemory("CPLRealloc", size);
        return block;
    }
    if (size == 0) {
        _ORVOFree(ptr);
        return nullptr;
    }
    void *block = FitsPrimitive(size) ? _ORVOrealloc(ptr, static_cast<int>(size)) : nullptr;
    if (block == nullptr)
        OutOfMemory("CPLRealloc", size);
    return block;
}

ORVO_API char *orvoCPLStrdup(const char *text)
{
    if (text == nullptr)
        text = "";
    std::size_t bytes = std::strlen(text) + 1;
    char *copy =
        FitsPrimitive(bytes) ? static_cast<char *>(_ORVOcalloc(static_cast<int>(bytes))) : nullptr;
    if (copy == nullptr)
        OutOfMemory("CPLStrdup", bytes);
    std::memcpy(copy, text, bytes);
    return copy;
}

} // extern "C"
