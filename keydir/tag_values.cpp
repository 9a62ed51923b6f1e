// Handles whose tags are values in memory rather than a TIFF file: the
// values a TIFF reader handed out, copied into a store the handle owns and
// served through the handle's TIFF callbacks.
#include <climits>
#include <cstring>

#include "keydir/keydir_internal.h"

namespace orvo::keydir {
namespace {

// The six GeoTIFF tags a store holds, in a fixed order.
constexpr int kStoredTags[] = {GeoKeyDirectoryTag, GeoDoubleParamsTag, GeoAsciiParamsTag,
                               ModelPixelScaleTag, ModelTiepointTag,   ModelTransformationTag};
constexpr int kStoredTagCount = sizeof kStoredTags / sizeof kStoredTags[0];

// One tag: `count` values of the tag's type in `values` (a text's count
// includes its terminator, which the block holds).
struct StoredTag {
    bool present = false;
    int count = 0;
    void *values = nullptr;
};

struct TagStore {
    StoredTag tags[kStoredTagCount];
};

int SlotOf(int tag)
{
    for (int i = 0; i < kStoredTagCount; ++i)
        if (kStoredTags[i] == tag)
            return i;
    return -1;
}

// The most values of `size` bytes that a tag may hold so that GetTag's
// copy, with its spare values behind, still fits an int.
bool CountFits(int count, int size)
{
    return count >= 0 && count <= INT_MAX / size - kSpareValues - 1;
}

// Replaces a stored tag with `count` values copied from `values` (for
// text, `count` bytes read up to the first NUL).  False, with the tag
// unchanged, when the count is out of range or memory runs out.
bool StoreTag(StoredTag &stored, int type, const void *values, int count)
{
    const int size = TagTypeSize[type];
    if (!CountFits(count, size) || (values == nullptr && count > 0))
        return false;
    if (type == TYPE_ASCII) {
        const void *nul =
            count > 0 ? std::memchr(values, '\0', static_cast<size_t>(count)) : nullptr;
        if (nul != nullptr)
            count = static_cast<int>(static_cast<const char *>(nul) -
                                     static_cast<const char *>(values));
        ++count; // the terminator
    }
    void *block = _ORVOcalloc(count * size + size);
    if (block == nullptr)
        return false;
    const int copied = type == TYPE_ASCII ? count - 1 : count;
    if (copied > 0)
        _ORVOmemcpy(block, values, copied * size);
    _ORVOFree(stored.values);
    stored = StoredTag{true, count, block};
    return true;
}

TagStore *StoreOf(TIFF *tif) { return reinterpret_cast<TagStore *>(tif); }

void ReleaseStore(TIFF *tif)
{
    TagStore *store = StoreOf(tif);
    if (store == nullptr)
        return;
    for (StoredTag &stored : store->tags)
        _ORVOFree(stored.values);
    _ORVOFree(store);
}

int StoreTagType(TIFF *, int tag) { return GeoTagType(tag); }

// As the libtiff callback: a new block of the values with 1000 zero-filled
// spare values behind them.
int StoreGetTag(TIFF *tif, int tag, int *count, void **value)
{
    const int slot = SlotOf(tag);
    if (tif == nullptr || slot < 0 || count == nullptr || value == nullptr)
        return 0;
    const StoredTag &stored = StoreOf(tif)->tags[slot];
    if (!stored.present)
        return 0;
    const int size = TagTypeSize[GeoTagType(tag)];
    *count = stored.count;
    void *block = _ORVOcalloc((stored.count + kSpareValues) * size);
    if (block == nullptr)
        return 0;
    if (stored.count > 0)
        _ORVOmemcpy(block, stored.values, stored.count * size);
    *value = block;
    return 1;
}

int StoreSetTag(TIFF *tif, int tag, int count, void *value)
{
    const int slot = SlotOf(tag);
    if (tif == nullptr || slot < 0)
        return 0;
    const int type = GeoTagType(tag);
    // A text comes without a count, as libtiff takes it.
    if (type == TYPE_ASCII) {
        if (value == nullptr)
            return 0;
        const size_t length = std::strlen(static_cast<const char *>(value));
        if (length > static_cast<size_t>(INT_MAX / 2))
            return 0;
        count = static_cast<int>(length);
    }
    return StoreTag(StoreOf(tif)->tags[slot], type, value, count) ? 1 : 0;
}

} // namespace
} // namespace orvo::keydir

using namespace orvo::keydir;

extern "C" ORVO_API ORVO *ORVONewFromTagValues(const ORVOTagValues *values)
{
    if (values == nullptr)
        return nullptr;
    auto *store = static_cast<TagStore *>(_ORVOcalloc(sizeof(TagStore)));
    if (store == nullptr)
        return nullptr;
    const struct {
        const void *values;
        int count;
    } given[kStoredTagCount] = {
        {values->GeoKeyDirectory, values->GeoKeyDirectoryCount},
        {values->GeoDoubleParams, values->GeoDoubleParamsCount},
        {values->GeoAsciiParams, values->GeoAsciiParamsCount},
        {values->ModelPixelScale, values->ModelPixelScaleCount},
        {values->ModelTiepoint, values->ModelTiepointCount},
        {values->ModelTransformation, values->ModelTransformationCount},
    };
    auto *tif = reinterpret_cast<TIFF *>(store);
    for (int i = 0; i < kStoredTagCount; ++i) {
        if (given[i].values != nullptr && !StoreTag(store->tags[i], GeoTagType(kStoredTags[i]),
                                                    given[i].values, given[i].count)) {
            ReleaseStore(tif);
            return nullptr;
        }
    }
    const ORVOTIFFMethods methods = {StoreGetTag, StoreSetTag, StoreTagType};
    ORVO *gt = NewHandle(tif, 1, methods);
    if (gt == nullptr) {
        ReleaseStore(tif);
        return nullptr;
    }
    State(gt).release_tif = ReleaseStore;
    return gt;
}
