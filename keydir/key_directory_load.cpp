// Creating a handle: reading the three GeoTIFF parameter tags and turning
// every directory entry into a key record.
#include <cstdint>
#include <cstring>

#include "keydir/keydir_internal.h"

namespace orvo::keydir {
namespace {

// The GeoAsciiParamsTag as GetTag returned it: `length` characters before
// its terminator (the block holds at least length + 1 bytes).
struct ParamText {
    const char *chars = nullptr;
    int length = 0;
};

enum class EntryResult { Loaded, Skipped, Failed };

// Fills rec with the text of a location-34737 entry.  A key that starts at
// or beyond the end of the text fails the whole load; one that runs past
// the end is cut to what is there.
EntryResult LoadText(const ParamText &text, int offset, GeoKeyRecord &rec)
{
    const int length = text.length;
    int take;
    if (offset + rec.Count == length + 1) {
        take = rec.Count - 1;
    } else if (offset >= length) {
        return EntryResult::Failed;
    } else if (offset + rec.Count > length) {
        take = length - offset;
        rec.Count = take + 1;
    } else {
        take = rec.Count;
    }
    auto *buf = static_cast<char *>(_ORVOcalloc(take + 1));
    if (buf == nullptr)
        return EntryResult::Failed;
    if (take > 0)
        _ORVOmemcpy(buf, text.chars + offset, take);
    // A text written by this library ends in "|"; that becomes the NUL.
    const int last = take > 0 ? take - 1 : 0;
    if (buf[last] == '|')
        buf[last] = '\0';
    rec.Data = buf;
    return EntryResult::Loaded;
}

// LoadKeyEntry: one directory entry into rec.  Values that would lie past
// the blocks GetTag returned (values plus spare room) are never touched:
// such an entry is skipped and the other keys load.
EntryResult LoadKeyEntry(HandleState &st, const ParamText &text, const unsigned short *entry,
                         GeoKeyRecord &rec)
{
    ORVO &gt = st.gt;
    const int location = entry[1];
    const int count = entry[2];
    const int offset = entry[3];
    rec = GeoKeyRecord{};
    rec.KeyId = entry[0];
    rec.Count = count;
    // The value type follows from where the values are stored; a host's
    // GetTagType cannot make the record's storage disagree with its type.
    switch (location) {
    case 0:
        // The entry itself holds exactly one value, whatever Count says.
        rec.Type = TYPE_SHORT;
        rec.Count = 1;
        rec.Data = InlineData(static_cast<unsigned short>(offset));
        break;
    case GeoKeyDirectoryTag:
        if (offset + count > st.shorts_capacity)
            return EntryResult::Skipped;
        rec.Type = TYPE_SHORT;
        if (count == 1) {
            // A single SHORT value is held inline, as everywhere else.
            rec.Data = InlineData(gt.Shorts[offset]);
        } else {
            rec.Data = gt.Shorts + offset;
            if (offset + count > gt.NumShorts)
                gt.NumShorts = offset + count;
        }
        break;
    case GeoDoubleParamsTag:
        if (offset + count > st.doubles_capacity)
            return EntryResult::Skipped;
        rec.Type = TYPE_DOUBLE;
        rec.Data = gt.Doubles + offset;
        if (offset + count > gt.NumDoubles)
            gt.NumDoubles = offset + count;
        break;
    case GeoAsciiParamsTag: {
        rec.Type = TYPE_ASCII;
        const EntryResult r = LoadText(text, offset, rec);
        if (r != EntryResult::Loaded)
            return r;
        break;
    }
    default: return EntryResult::Failed;
    }
    rec.ValueSize = TagTypeSize[rec.Type];
    return EntryResult::Loaded;
}

void ReleaseRecord(GeoKeyRecord &rec)
{
    if (rec.Type == TYPE_ASCII)
        _ORVOFree(rec.Data);
    rec = GeoKeyRecord{};
}

enum class TagRead { Loaded, Absent, Failed };

// One parameter tag through GetTag.  A zero result after GetTag stored a
// count above 0 means the tag is there but its values could not be copied
// (memory ran out): that is a failure, not an absent tag, since a handle
// loaded without the tag would write the file back without its keys.
TagRead ReadTag(const ORVO &gt, int tag, int &count, void *&values)
{
    count = 0;
    values = nullptr;
    const int result = gt.Methods.GetTag(gt.Tif, tag, &count, &values);
    if (result != 0 && values != nullptr && count >= 0)
        return TagRead::Loaded;
    _ORVOFree(values);
    values = nullptr;
    return result == 0 && count > 0 ? TagRead::Failed : TagRead::Absent;
}

// Reads the directory tag into Shorts, or starts an empty directory.
// Returns the number of values the tag really holds (0 when empty), or
// -1 when memory ran out.
int LoadShorts(HandleState &st, int load)
{
    ORVO &gt = st.gt;
    if (load != 0) {
        int count = 0;
        void *values = nullptr;
        switch (ReadTag(gt, GeoKeyDirectoryTag, count, values)) {
        case TagRead::Loaded:
            gt.Shorts = static_cast<unsigned short *>(values);
            st.shorts_capacity = count + kSpareValues;
            // A tag shorter than its header still reads as a header: the
            // missing values are the zeros of the spare room.
            gt.NumShorts = count < 4 ? 4 : count;
            return count;
        case TagRead::Failed: return -1;
        case TagRead::Absent: break;
        }
    } else {
        gt.Flags = FlagModified;
    }
    gt.Shorts = static_cast<unsigned short *>(_ORVOcalloc((4 + kSpareValues) * 2));
    if (gt.Shorts == nullptr)
        return -1;
    st.shorts_capacity = 4 + kSpareValues;
    gt.Shorts[0] = 1;
    gt.Shorts[1] = 1;
    gt.NumShorts = 4;
    return 0;
}

bool LoadDoubles(HandleState &st, int load)
{
    ORVO &gt = st.gt;
    if (load != 0) {
        int count = 0;
        void *values = nullptr;
        switch (ReadTag(gt, GeoDoubleParamsTag, count, values)) {
        case TagRead::Loaded:
            gt.Doubles = static_cast<double *>(values);
            gt.NumDoubles = count;
            st.doubles_capacity = count + kSpareValues;
            return true;
        case TagRead::Failed: return false;
        case TagRead::Absent: break;
        }
    }
    gt.Doubles = static_cast<double *>(_ORVOcalloc(kSpareValues * 8));
    gt.NumDoubles = 0;
    st.doubles_capacity = kSpareValues;
    return gt.Doubles != nullptr;
}

// The text tag into `block` (null without one), released by the caller
// with _ORVOFree.  False when the tag is there but could not be read.
bool LoadTextTag(const ORVO &gt, int load, ParamText &text, void *&block)
{
    block = nullptr;
    if (load == 0)
        return true;
    int count = 0;
    const TagRead read = ReadTag(gt, GeoAsciiParamsTag, count, block);
    if (read == TagRead::Loaded) {
        text.chars = static_cast<const char *>(block);
        text.length = count > 0 ? count - 1 : 0;
    }
    return read != TagRead::Failed;
}

bool LoadEntries(HandleState &st, const ParamText &text, int entries)
{
    ORVO &gt = st.gt;
    for (int i = 1; i <= entries; ++i) {
        const unsigned short *entry = gt.Shorts + 4 * i;
        if (entry[2] == 0)
            continue; // an entry without values is no key
        GeoKeyRecord rec;
        const EntryResult r = LoadKeyEntry(st, text, entry, rec);
        if (r == EntryResult::Failed)
            return false;
        if (r == EntryResult::Skipped)
            continue;
        // A key id named twice: the later entry replaces the earlier one in
        // its record, so every record is reachable through KeyIndex and
        // NumKeys counts distinct keys.
        int pos = gt.KeyIndex[rec.KeyId];
        if (pos != 0) {
            ReleaseRecord(gt.Keys[pos]);
        } else {
            pos = ++gt.NumKeys;
            gt.KeyIndex[rec.KeyId] = pos;
        }
        gt.Keys[pos] = rec;
        if (rec.KeyId < gt.KeyMin)
            gt.KeyMin = rec.KeyId;
        if (rec.KeyId > gt.KeyMax)
            gt.KeyMax = rec.KeyId;
    }
    return true;
}

} // namespace

ORVO *NewHandle(TIFF *tif, int load, const ORVOTIFFMethods &methods)
{
    auto *st = static_cast<HandleState *>(_ORVOcalloc(sizeof(HandleState)));
    if (st == nullptr)
        return nullptr;
    ORVO *gt = &st->gt;
    gt->Tif = tif;
    gt->Methods = methods;

    const int stored = LoadShorts(*st, load);
    if (stored < 0 || gt->Shorts[0] > 1) {
        ORVOFree(gt);
        return nullptr;
    }
    gt->Version = gt->Shorts[0];
    gt->KeyRevision = gt->Shorts[1];
    gt->MinorRevision = gt->Shorts[2];
    // A NumberOfKeys beyond the values the tag holds is cut to the entries
    // that lie wholly inside them; those keys stay readable.
    int entries = gt->Shorts[3];
    const int room = stored >= 4 ? (stored - 4) / 4 : 0;
    if (entries > room)
        entries = room;

    if (!LoadDoubles(*st, load)) {
        ORVOFree(gt);
        return nullptr;
    }
    ParamText text;
    void *text_block = nullptr;
    if (!LoadTextTag(*gt, load, text, text_block)) {
        ORVOFree(gt);
        return nullptr;
    }

    st->record_capacity = entries + kSpareRecords;
    gt->Keys = static_cast<GeoKeyRecord *>(
        _ORVOcalloc(static_cast<int>(st->record_capacity * sizeof(GeoKeyRecord))));
    gt->KeyIndex = NewKeyIndex();
    gt->KeyMin = kKeyIdCount - 1;
    gt->KeyMax = 0;
    gt->NumKeys = 0;
    const bool ok =
        gt->Keys != nullptr && gt->KeyIndex != nullptr && LoadEntries(*st, text, entries);
    _ORVOFree(text_block);
    if (!ok) {
        ORVOFree(gt);
        return nullptr;
    }
    return gt;
}

} // namespace orvo::keydir

extern "C" {

ORVO_API ORVO *ORVONewX(TIFF *tif, int load)
{
    ORVOTIFFMethods methods;
    _ORVOSetDefaultTIFF(&methods);
    return orvo::keydir::NewHandle(tif, load, methods);
}

ORVO_API ORVO *ORVONew(TIFF *tif) { return ORVONewX(tif, 1); }

} // extern "C"
