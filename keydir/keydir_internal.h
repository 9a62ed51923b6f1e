// Internals of the key directory shared by its source files (and reached by
// the tests through the static library).
#ifndef ORVO_KEYDIR_KEYDIR_INTERNAL_H
#define ORVO_KEYDIR_KEYDIR_INTERNAL_H

#include <cstdint>
#include <type_traits>

#include "orvo.h"

namespace orvo::keydir {

// Number of key ids, and so of KeyIndex entries.
inline constexpr int kKeyIdCount = 65536;
// Spare values behind the loaded Shorts and Doubles, and spare records.
inline constexpr int kSpareValues = 1000;
inline constexpr int kSpareRecords = 100;
// ORVOKeySet refuses a new key when the handle holds exactly this many.
inline constexpr int kMaxKeys = 100;
// Largest value a 16-bit directory field (Count, Value_Offset) can hold.
inline constexpr int kMaxField = 65535;

// Every handle is allocated as this block.  The public ORVO record comes
// first, so a handle pointer is also a pointer to its HandleState; the
// sizes of the blocks behind Keys, Shorts and Doubles live here so that
// no access ever runs past them.
struct HandleState {
    ORVO gt;
    int record_capacity;  // records in Keys, record 0 included
    int shorts_capacity;  // values in Shorts
    int doubles_capacity; // values in Doubles
    // Releases what Tif stands for when the handle owns it (tag values
    // held in memory); null for a caller's file.
    void (*release_tif)(TIFF *tif);
};
static_assert(std::is_standard_layout_v<HandleState>, "ORVO must stay the first member");

inline HandleState &State(ORVO *gt) { return *reinterpret_cast<HandleState *>(gt); }
inline const HandleState &State(const ORVO *gt)
{
    return *reinterpret_cast<const HandleState *>(gt);
}

// The TagType of the values of a GeoTIFF tag, TYPE_UNKNOWN for others.
inline int GeoTagType(int tag)
{
    switch (tag) {
    case ModelPixelScaleTag:
    case ModelTiepointTag:
    case ModelTransformationTag:
    case GeoDoubleParamsTag: return TYPE_DOUBLE;
    case GeoKeyDirectoryTag: return TYPE_SHORT;
    case GeoAsciiParamsTag: return TYPE_ASCII;
    default: return TYPE_UNKNOWN;
    }
}

inline bool IsValidKeyId(int key) { return key >= 0 && key < kKeyIdCount; }

// The record of a key, or null when the key is absent.
inline GeoKeyRecord *FindKey(ORVO *gt, int key)
{
    if (gt == nullptr || !IsValidKeyId(key))
        return nullptr;
    const int pos = gt->KeyIndex[key];
    return pos == 0 ? nullptr : &gt->Keys[pos];
}

// The one value of a SHORT key held inline in Data.
inline unsigned short InlineShort(const GeoKeyRecord &rec)
{
    return static_cast<unsigned short>(reinterpret_cast<uintptr_t>(rec.Data) & 0xffffu);
}
inline void *InlineData(unsigned short value)
{
    return reinterpret_cast<void *>(static_cast<uintptr_t>(value));
}
// True when the key's single SHORT value lives in Data itself.
inline bool HoldsInlineShort(const GeoKeyRecord &rec)
{
    return rec.Type == TYPE_SHORT && rec.Count == 1;
}
// True when the key's SHORT values lie in Shorts, as a loaded array does.
inline bool HoldsShortArray(const GeoKeyRecord &rec)
{
    return rec.Type == TYPE_SHORT && rec.Count > 1;
}

// A KeyIndex block of kKeyIdCount zero entries, or null when memory ran
// out; FreeKeyIndex gives back the block of a handle whose records are
// still in place (ORVOFree does).
int *NewKeyIndex();
void FreeKeyIndex(ORVO *gt);

// ORVONewX with a method table of the caller's choice: the directory is
// read (load non-zero) through these methods instead of the libtiff ones,
// and the handle keeps them.
ORVO *NewHandle(TIFF *tif, int load, const ORVOTIFFMethods &methods);

} // namespace orvo::keydir

#endif
