// Adding, changing and deleting keys in memory.
#include <climits>
#include <cstdarg>
#include <cstring>

#include "keydir/keydir_internal.h"

namespace orvo::keydir {
namespace {

// The values of one ORVOKeySet call, taken from its argument list.
struct NewValue {
    int type = 0;
    int count = 0; // values to store
    unsigned short shortValue = 0;
    double doubleValue = 0.0;
    const void *source = nullptr; // count x TagTypeSize[type] bytes
};

// Reads the value argument; false for a type or count that is refused.
bool TakeValue(int type, int count, va_list ap, NewValue &v)
{
    v.type = type;
    switch (type) {
    case TYPE_ASCII: {
        const char *text = va_arg(ap, const char *);
        if (text == nullptr)
            return false;
        const size_t length = std::strlen(text);
        if (length >= static_cast<size_t>(INT_MAX))
            return false; // its count would not fit an int
        v.count = static_cast<int>(length) + 1;
        v.source = text;
        return true;
    }
    case TYPE_DOUBLE:
        if (count == 0 || count == 1) {
            v.doubleValue = va_arg(ap, double);
            v.source = &v.doubleValue;
        } else if (count >= 2) {
            v.source = va_arg(ap, const double *);
            if (v.source == nullptr)
                return false;
        } else {
            return false;
        }
        v.count = count;
        return true;
    case TYPE_SHORT:
        if (count != 0 && count != 1)
            return false;
        v.shortValue = static_cast<unsigned short>(va_arg(ap, int));
        v.source = &v.shortValue;
        v.count = count;
        return true;
    default: return false;
    }
}

int DeleteKey(ORVO *gt, int key)
{
    const int pos = gt->KeyIndex[key];
    if (pos == 0)
        return 0;
    GeoKeyRecord *keys = gt->Keys;
    if (keys[pos].Type == TYPE_ASCII)
        _ORVOFree(keys[pos].Data);
    for (int i = pos; i < gt->NumKeys; ++i) {
        keys[i] = keys[i + 1];
        gt->KeyIndex[keys[i].KeyId] = i;
    }
    keys[gt->NumKeys] = GeoKeyRecord{};
    gt->NumKeys -= 1;
    gt->NumShorts -= 4;
    gt->KeyIndex[key] = 0;
    gt->Flags |= FlagModified;
    return 1;
}

// The first index of Shorts behind everything in use: the values the tag
// is written with and every SHORT array, wherever it lies.
long ShortsInUse(const ORVO &gt)
{
    long end = gt.NumShorts;
    for (int i = 1; i <= gt.NumKeys; ++i) {
        const GeoKeyRecord &rec = gt.Keys[i];
        if (HoldsShortArray(rec)) {
            const long last = static_cast<const unsigned short *>(rec.Data) - gt.Shorts + rec.Count;
            if (last > end)
                end = last;
        }
    }
    return end;
}

// Blocks a key's new values replace, freed only once the values are
// copied: the caller's values may lie in them (a key set from another
// key's Data).
struct RetiredBlocks {
    void *shorts = nullptr; // Shorts before it grew
    void *text = nullptr;   // the key's former ASCII value
    RetiredBlocks() = default;
    RetiredBlocks(const RetiredBlocks &) = delete;
    RetiredBlocks &operator=(const RetiredBlocks &) = delete;
    ~RetiredBlocks()
    {
        _ORVOFree(shorts);
        _ORVOFree(text);
    }
};

// Room for count more SHORT values behind those in use: the index of the
// first, or -1 when memory ran out or the tag could not hold them.  Shorts
// grows when its spare room is used up; the arrays move with it, and the
// old block is handed to retired.
long ShortsRoom(HandleState &st, int count, RetiredBlocks &retired)
{
    ORVO &gt = st.gt;
    const long at = ShortsInUse(gt);
    if (at < 0 || at + count > kMaxField)
        return -1;
    if (at + count <= st.shorts_capacity)
        return at;
    const long capacity = at + count + kSpareValues;
    auto *grown = static_cast<unsigned short *>(_ORVOcalloc(static_cast<int>(capacity * 2)));
    if (grown == nullptr)
        return -1;
    _ORVOmemcpy(grown, gt.Shorts, st.shorts_capacity * 2);
    for (int i = 1; i <= gt.NumKeys; ++i) {
        GeoKeyRecord &rec = gt.Keys[i];
        if (HoldsShortArray(rec))
            rec.Data = grown + (static_cast<unsigned short *>(rec.Data) - gt.Shorts);
    }
    retired.shorts = gt.Shorts;
    gt.Shorts = grown;
    st.shorts_capacity = static_cast<int>(capacity);
    return at;
}

// Storage for the values when the key cannot reuse what it has: returns
// the new Data (null when it does not fit or memory ran out).  Nothing in
// the handle changes until the caller commits, except that Shorts may have
// grown (and its arrays moved) to make room.
bool NewStorage(HandleState &st, const NewValue &v, void *&data, int &doublesUsed,
                RetiredBlocks &retired)
{
    ORVO &gt = st.gt;
    doublesUsed = 0;
    switch (v.type) {
    case TYPE_SHORT: {
        if (v.count <= 1) {
            data = InlineData(v.shortValue);
            return true;
        }
        const long at = ShortsRoom(st, v.count, retired);
        if (at < 0)
            return false;
        data = gt.Shorts + at;
        // Like a loaded array, the values count among those the tag holds.
        gt.NumShorts = static_cast<int>(at + v.count);
        return true;
    }
    case TYPE_DOUBLE:
        if (gt.NumDoubles < 0 || v.count > st.doubles_capacity - gt.NumDoubles)
            return false;
        data = gt.Doubles + gt.NumDoubles;
        doublesUsed = v.count;
        return true;
    case TYPE_ASCII: data = _ORVOcalloc(v.count); return data != nullptr;
    default: return false;
    }
}

void CopyValues(GeoKeyRecord &rec, const NewValue &v)
{
    if (v.type == TYPE_SHORT && v.count <= 1) {
        // A SHORT key holds its single value (or none) in Data itself.
        rec.Data = InlineData(v.count == 1 ? v.shortValue : 0);
        return;
    }
    // The values may overlap the key's own (doubles written over in place).
    std::memmove(rec.Data, v.source, static_cast<std::size_t>(v.count) * TagTypeSize[v.type]);
}

int SetKey(HandleState &st, int key, const NewValue &v)
{
    ORVO &gt = st.gt;
    RetiredBlocks retired;
    int pos = gt.KeyIndex[key];
    if (pos != 0) {
        GeoKeyRecord &rec = gt.Keys[pos];
        // SHORT values always get new storage: one goes inline, and several
        // never overwrite an array in place, since a loaded directory may
        // let arrays share values.
        if (rec.Type == v.type && v.count <= rec.Count && v.type != TYPE_SHORT) {
            if (v.type == TYPE_ASCII) {
                void *buf = _ORVOcalloc(v.count);
                if (buf == nullptr)
                    return 0;
                retired.text = rec.Data;
                rec.Data = buf;
            }
            // DOUBLE values are written over the key's own doubles.
        } else {
            // Another type, more values, or one SHORT value (which is held
            // inline, even where the key had several values before).
            void *data = nullptr;
            int doublesUsed = 0;
            if (!NewStorage(st, v, data, doublesUsed, retired))
                return 0;
            if (rec.Type == TYPE_ASCII)
                retired.text = rec.Data;
            rec.Type = v.type;
            rec.ValueSize = TagTypeSize[v.type];
            rec.Data = data;
            gt.NumDoubles += doublesUsed;
        }
        rec.Count = v.count;
        CopyValues(rec, v);
    } else {
        // The limit is NumKeys reaching 100 exactly: a file loaded with more
        // keys still takes new ones into its spare records.
        if (gt.NumKeys == kMaxKeys || gt.NumKeys + 1 >= st.record_capacity)
            return 0;
        void *data = nullptr;
        int doublesUsed = 0;
        if (!NewStorage(st, v, data, doublesUsed, retired))
            return 0;
        pos = ++gt.NumKeys;
        gt.KeyIndex[key] = pos;
        GeoKeyRecord &rec = gt.Keys[pos];
        rec.KeyId = key;
        rec.Type = v.type;
        rec.Count = v.count;
        rec.ValueSize = TagTypeSize[v.type];
        rec.Data = data;
        gt.NumDoubles += doublesUsed;
        if (key < gt.KeyMin)
            gt.KeyMin = key;
        if (key > gt.KeyMax)
            gt.KeyMax = key;
        gt.NumShorts += 4;
        CopyValues(rec, v);
    }
    gt.Flags |= FlagModified;
    return 1;
}

} // namespace
} // namespace orvo::keydir

extern "C" ORVO_API int ORVOKeySet(ORVO *gt, int key, TagType type, int count, ...)
{
    using namespace orvo::keydir;
    // Ids outside 0..65535 have no place in KeyIndex: refused.
    if (gt == nullptr || !IsValidKeyId(key))
        return 0;
    if (count == -1)
        return DeleteKey(gt, key);
    NewValue v;
    va_list ap;
    va_start(ap, count);
    const bool accepted = TakeValue(type, count, ap, v);
    va_end(ap);
    if (!accepted)
        return 0;
    return SetKey(State(gt), key, v);
}

extern "C" ORVO_API int ORVOKeySetShorts(ORVO *gt, int key, int count, const unsigned short *values)
{
    using namespace orvo::keydir;
    if (gt == nullptr || !IsValidKeyId(key) || values == nullptr || count < 1 || count > kMaxField)
        return 0;
    NewValue v;
    v.type = TYPE_SHORT;
    v.count = count;
    if (count == 1) {
        v.shortValue = values[0];
        v.source = &v.shortValue;
    } else {
        v.source = values;
    }
    return SetKey(State(gt), key, v);
}
