/*
 * Duplicates a handle's key directory and exchanges the directories of two handles. The copy is
 * built key by key through the public setters, so its values get storage of their own. The
 * exchange only swaps pointers and counts and allocates nothing, so a caller can edit the copy
 * first and swap it in once that has succeeded.
 */
#include "keydir/key_directory_swap.h"

#include <string>
#include <utility>

#include "keydir/keydir_internal.h"

namespace orvo::keydir {
namespace {

bool CopyKey(ORVO *to, const GeoKeyRecord &rec)
{
    switch (rec.Type) {
    case TYPE_SHORT:
        if (HoldsInlineShort(rec))
            return ORVOKeySet(to, rec.KeyId, TYPE_SHORT, 1, static_cast<int>(InlineShort(rec)));
        return ORVOKeySetShorts(to, rec.KeyId, rec.Count,
                                static_cast<const unsigned short *>(rec.Data)) != 0;
    case TYPE_DOUBLE:
        // ORVOKeySet reads a double by value for count 1, but a pointer from count 2 up.
        if (rec.Count == 1)
            return ORVOKeySet(to, rec.KeyId, TYPE_DOUBLE, 1,
                              *static_cast<const double *>(rec.Data)) != 0;
        return ORVOKeySet(to, rec.KeyId, TYPE_DOUBLE, rec.Count,
                          static_cast<const double *>(rec.Data)) != 0;
    case TYPE_ASCII: {
        // The record's text up to its count, whatever its last byte holds.
        const auto *text = static_cast<const char *>(rec.Data);
        std::string value(text, text + (rec.Count > 0 ? rec.Count : 0));
        // Cut at the first NUL: a count of 5 over "ab\0c\0" gives "ab", stored with count 3.
        value.resize(value.find('\0') == std::string::npos ? value.size() : value.find('\0'));
        return ORVOKeySet(to, rec.KeyId, TYPE_ASCII, 0, value.c_str()) != 0;
    }
    default: return false;
    }
}

} // namespace

ORVO *CopyKeyDirectory(ORVO *gt)
{
    ORVO *copy = ORVONewX(nullptr, 0);
    if (copy == nullptr)
        return nullptr;
    try {
        // Records start at 1, since position 0 in KeyIndex means an absent key.
        for (int i = 1; i <= gt->NumKeys; ++i) {
            if (!CopyKey(copy, gt->Keys[i])) {
                ORVOFree(copy);
                return nullptr;
            }
        }
    } catch (...) { // out of memory for a text
        ORVOFree(copy);
        return nullptr;
    }
    return copy;
}

void SwapKeyDirectories(ORVO *a, ORVO *b)
{
    HandleState &sa = State(a);
    HandleState &sb = State(b);
    std::swap(a->NumKeys, b->NumKeys);
    // Data may point into Shorts or Doubles, so those blocks must move together with the records.
    std::swap(a->Keys, b->Keys);
    std::swap(a->KeyIndex, b->KeyIndex);
    std::swap(a->KeyMin, b->KeyMin);
    std::swap(a->KeyMax, b->KeyMax);
    std::swap(a->Shorts, b->Shorts);
    std::swap(a->Doubles, b->Doubles);
    std::swap(a->NumShorts, b->NumShorts);
    std::swap(a->NumDoubles, b->NumDoubles);
    // Capacities follow their blocks; later key sets check them before writing.
    std::swap(sa.record_capacity, sb.record_capacity);
    std::swap(sa.shorts_capacity, sb.shorts_capacity);
    std::swap(sa.doubles_capacity, sb.doubles_capacity);
    a->Flags |= FlagModified;
    b->Flags |= FlagModified;
}

} // namespace orvo::keydir
