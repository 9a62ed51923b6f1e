// Writing the in-memory directory back into the three GeoTIFF tags.
#include <algorithm>
#include <cstring>
#include <memory>

#include "keydir/keydir_internal.h"

namespace orvo::keydir {
namespace {

struct BlockFree {
    void operator()(void *p) const { _ORVOFree(p); }
};
template <typename T>
using Block = std::unique_ptr<T, BlockFree>;

// The characters of a text key that are written: those before its
// terminator, which is the last of its Count bytes or an earlier NUL (a
// text cut short at the end of a loaded GeoAsciiParamsTag holds its "|",
// turned into a NUL, before the terminator).  Written with "|" behind them,
// so no NUL ever reaches the tag and cuts off the texts that follow.
int WrittenTextChars(const GeoKeyRecord &rec)
{
    return rec.Count > 0
               ? static_cast<int>(strnlen(static_cast<const char *>(rec.Data), rec.Count - 1))
               : 0;
}

// SortKeysById: the record positions in ascending key id.  Returns how
// many were found (NumKeys for a consistent handle).
int SortKeysById(const ORVO &gt, int *order)
{
    int n = 0;
    const int first = gt.KeyMin < 0 ? 0 : gt.KeyMin;
    const int last = gt.KeyMax >= kKeyIdCount ? kKeyIdCount - 1 : gt.KeyMax;
    for (int id = first; id <= last && n < gt.NumKeys; ++id) {
        if (gt.KeyIndex[id] != 0)
            order[n++] = gt.KeyIndex[id];
    }
    return n;
}

// The directory as it will be written, built beside the handle so that a
// refused write leaves the handle exactly as it was.
struct Layout {
    Block<unsigned short> shorts;
    int shortsCapacity = 0;
    int numShorts = 0;
    Block<char> text;
    int textLength = 0;
};

// Lays out header, entries, SHORT arrays and text.  Fails, with nothing
// changed, when a key has a type that cannot be written or a Count,
// Value_Offset or tag length does not fit its 16-bit field.
bool BuildLayout(const ORVO &gt, const int *order, Layout &out)
{
    const int nkeys = gt.NumKeys;
    const int entriesEnd = 4 + 4 * nkeys;

    long arrays = 0;
    long textTotal = 0;
    for (int i = 0; i < nkeys; ++i) {
        const GeoKeyRecord &rec = gt.Keys[order[i]];
        if (rec.Count < 0 || rec.Count > kMaxField)
            return false;
        switch (rec.Type) {
        case TYPE_SHORT:
            if (HoldsShortArray(rec))
                arrays += rec.Count;
            break;
        case TYPE_DOUBLE: {
            const long index = static_cast<const double *>(rec.Data) - gt.Doubles;
            if (index < 0 || index > kMaxField)
                return false;
            break;
        }
        case TYPE_ASCII:
            // The key's offset is the texts before it.
            if (textTotal > kMaxField)
                return false;
            textTotal += WrittenTextChars(rec) + 1;
            break;
        default: return false;
        }
    }
    // The text tag's length, terminator included, stays within 16 bits, so
    // that readers that take that length as a 16-bit count read it whole.
    if (textTotal > 0 && textTotal + 1 > kMaxField)
        return false;
    if (gt.NumDoubles > kMaxField)
        return false;
    // SHORT arrays go right behind the entries, in key order, so entries
    // that grow or shrink can neither overwrite them nor leave them outside
    // the written count; values no entry refers to are not written.
    const long numShorts = entriesEnd + arrays;
    if (numShorts > kMaxField)
        return false;

    const HandleState &st = State(&gt);
    out.numShorts = static_cast<int>(numShorts);
    out.shortsCapacity = std::max(st.shorts_capacity, out.numShorts + kSpareValues);
    out.shorts.reset(static_cast<unsigned short *>(_ORVOcalloc(out.shortsCapacity * 2)));
    if (!out.shorts)
        return false;
    if (textTotal > 0) {
        out.text.reset(static_cast<char *>(_ORVOcalloc(static_cast<int>(textTotal) + 1)));
        if (!out.text)
            return false;
    }
    out.textLength = static_cast<int>(textTotal);

    unsigned short *dir = out.shorts.get();
    // The revision is the one the directory was loaded with (or set to),
    // so a GeoTIFF 1.1 directory stays 1.1; a new directory holds 1.0.
    dir[0] = 1;
    dir[1] = gt.KeyRevision;
    dir[2] = gt.MinorRevision;
    dir[3] = static_cast<unsigned short>(nkeys);
    int arrayAt = entriesEnd;
    int textAt = 0;
    for (int i = 0; i < nkeys; ++i) {
        // StoreKeyEntry.
        const GeoKeyRecord &rec = gt.Keys[order[i]];
        unsigned short *entry = dir + 4 + 4 * i;
        entry[0] = static_cast<unsigned short>(rec.KeyId);
        entry[2] = static_cast<unsigned short>(rec.Count);
        switch (rec.Type) {
        case TYPE_SHORT:
            if (HoldsShortArray(rec)) {
                entry[1] = GeoKeyDirectoryTag;
                entry[3] = static_cast<unsigned short>(arrayAt);
                _ORVOmemcpy(dir + arrayAt, rec.Data, rec.Count * 2);
                arrayAt += rec.Count;
            } else {
                // One value inline; a key with no values is written as an
                // entry of Count 0 and Value_Offset 0, which readers skip.
                entry[1] = 0;
                entry[3] = rec.Count == 1 ? InlineShort(rec) : 0;
            }
            break;
        case TYPE_DOUBLE:
            entry[1] = GeoDoubleParamsTag;
            entry[3] =
                static_cast<unsigned short>(static_cast<const double *>(rec.Data) - gt.Doubles);
            break;
        default: { // TYPE_ASCII
            const int chars = WrittenTextChars(rec);
            entry[1] = GeoAsciiParamsTag;
            entry[2] = static_cast<unsigned short>(chars + 1);
            entry[3] = static_cast<unsigned short>(textAt);
            char *dst = out.text.get() + textAt;
            _ORVOmemcpy(dst, rec.Data, chars);
            dst[chars] = '|';
            textAt += chars + 1;
            break;
        }
        }
    }
    return true;
}

} // namespace
} // namespace orvo::keydir

extern "C" ORVO_API int ORVOWriteKeys(ORVO *gt)
{
    using namespace orvo::keydir;
    if (gt == nullptr)
        return 0;
    if ((gt->Flags & FlagModified) == 0)
        return 1;
    if (gt->Tif == nullptr)
        return 0;

    Block<int> order(
        static_cast<int *>(_ORVOcalloc((gt->NumKeys + 1) * static_cast<int>(sizeof(int)))));
    if (!order || SortKeysById(*gt, order.get()) != gt->NumKeys)
        return 0;
    Layout layout;
    if (!BuildLayout(*gt, order.get(), layout))
        return 0;

    // Commit: the handle takes the new directory block, and its SHORT
    // arrays point to where they were just laid out.
    unsigned short *old = gt->Shorts;
    gt->Shorts = layout.shorts.release();
    gt->NumShorts = layout.numShorts;
    State(gt).shorts_capacity = layout.shortsCapacity;
    for (int i = 0; i < gt->NumKeys; ++i) {
        GeoKeyRecord &rec = gt->Keys[order.get()[i]];
        if (HoldsShortArray(rec))
            rec.Data = gt->Shorts + gt->Shorts[4 + 4 * i + 3];
    }
    _ORVOFree(old);

    // A tag that SetTag refused (tags not registered with libtiff, memory
    // out) was not written: the write fails and the handle stays modified,
    // so that a caller never takes a lost write for a done one.
    if (gt->Methods.SetTag(gt->Tif, GeoKeyDirectoryTag, gt->NumShorts, gt->Shorts) == 0)
        return 0;
    if (gt->NumDoubles > 0 &&
        gt->Methods.SetTag(gt->Tif, GeoDoubleParamsTag, gt->NumDoubles, gt->Doubles) == 0)
        return 0;
    if (layout.textLength > 0 &&
        gt->Methods.SetTag(gt->Tif, GeoAsciiParamsTag, 0, layout.text.get()) == 0)
        return 0;
    gt->Flags &= ~FlagModified;
    return 1;
}
