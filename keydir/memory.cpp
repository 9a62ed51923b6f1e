// The library's memory primitives, on libtiff's allocator so that blocks
// from the library and from GetTag callbacks are released the same way.
#include "orvo.h"

extern "C" {

ORVO_API void *_ORVOcalloc(int size)
{
    if (size < 0)
        return nullptr;
    void *block = _TIFFmalloc(size);
    if (block != nullptr)
        _TIFFmemset(block, 0, size);
    return block;
}

ORVO_API void *_ORVOrealloc(void *ptr, int size)
{
    if (size < 0)
        return nullptr;
    return _TIFFrealloc(ptr, size);
}

ORVO_API void _ORVOmemcpy(void *dst, const void *src, int size)
{
    if (size > 0)
        _TIFFmemcpy(dst, src, size);
}

ORVO_API void _ORVOFree(void *ptr)
{
    if (ptr != nullptr)
        _TIFFfree(ptr);
}

} // extern "C"
