// What a build without libtiff has in place of memory.cpp and
// tiff_methods.cpp: the memory primitives on the C library's allocator,
// the value size table, and default TIFF callbacks that find no tag.  The
// normal build compiles this file to nothing.
#if defined(ORVO_WITHOUT_LIBTIFF)

#include <cstdlib>
#include <cstring>

#include "keydir/keydir_internal.h"

extern "C" ORVO_API const int TagTypeSize[12] = {0, 1, 2, 4, 8, 1, 4, 8, 1, 2, 4, 1};

namespace orvo::keydir {
namespace {

int NoTag(TIFF *, int, int *, void **) { return 0; }
int NoTagSet(TIFF *, int, int, void *) { return 0; }
int TagTypeOf(TIFF *, int tag) { return GeoTagType(tag); }

} // namespace
} // namespace orvo::keydir

extern "C" {

ORVO_API void *_ORVOcalloc(int size)
{
    if (size < 0)
        return nullptr;
    // One byte at least, so that a zero-size request is a block too.
    return std::calloc(1, size > 0 ? static_cast<size_t>(size) : 1);
}

ORVO_API void *_ORVOrealloc(void *ptr, int size)
{
    if (size < 0)
        return nullptr;
    return std::realloc(ptr, size > 0 ? static_cast<size_t>(size) : 1);
}

ORVO_API void _ORVOmemcpy(void *dst, const void *src, int size)
{
    if (size > 0)
        std::memcpy(dst, src, static_cast<size_t>(size));
}

ORVO_API void _ORVOFree(void *ptr) { std::free(ptr); }

ORVO_API void _ORVOSetDefaultTIFF(ORVOTIFFMethods *methods)
{
    if (methods == nullptr)
        return;
    methods->GetTag = orvo::keydir::NoTag;
    methods->SetTag = orvo::keydir::NoTagSet;
    methods->GetTagType = orvo::keydir::TagTypeOf;
}

} // extern "C"

#endif
