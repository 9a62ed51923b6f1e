// Reading single keys: constant time through KeyIndex.
#include "keydir/keydir_internal.h"

using orvo::keydir::FindKey;

extern "C" {

ORVO_API int ORVOKeyInfo(ORVO *gt, int key, int *size, int *type)
{
    const GeoKeyRecord *rec = FindKey(gt, key);
    if (rec == nullptr)
        return 0;
    if (size != nullptr)
        *size = rec->ValueSize;
    if (type != nullptr)
        *type = rec->Type;
    return rec->Count;
}

ORVO_API int ORVOKeyGet(ORVO *gt, int key, void *dest, int index, int count)
{
    const GeoKeyRecord *rec = FindKey(gt, key);
    if (rec == nullptr || dest == nullptr || index < 0 || index >= rec->Count)
        return 0;
    const int remaining = rec->Count - index;
    if (count == 0 || count > remaining)
        count = remaining;
    if (count <= 0)
        return 0;
    // Only a key that holds a single SHORT keeps it in Data itself; a key
    // of several SHORT values points into Shorts even when one is asked for.
    unsigned short inline_value;
    const char *source;
    if (orvo::keydir::HoldsInlineShort(*rec)) {
        inline_value = orvo::keydir::InlineShort(*rec);
        source = reinterpret_cast<const char *>(&inline_value);
    } else {
        source = static_cast<const char *>(rec->Data);
    }
    _ORVOmemcpy(dest, source + static_cast<long>(index) * rec->ValueSize, count * rec->ValueSize);
    if (rec->Type == TYPE_ASCII)
        static_cast<char *>(dest)[count - 1] = '\0';
    return count;
}

} // extern "C"
