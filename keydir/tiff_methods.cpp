// The default TIFF access callbacks (libtiff) and the value size table.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "keydir/keydir_internal.h"

extern "C" ORVO_API const int TagTypeSize[12] = {0, 1, 2, 4, 8, 1, 4, 8, 1, 2, 4, 1};

namespace orvo::keydir {
namespace {

int DefaultTagType(TIFF *, int tag) { return GeoTagType(tag); }

// libtiff takes tag arguments by the tag's registration; a call in the
// wrong form writes past the count variable or reads past libtiff's
// values.  So a tag is only served in the forms below, as the GeoTIFF tags
// are registered: text without a count, or a passed count of values at
// least as wide as the size we copy.
enum class CountForm { None, Short, Long, Refused };

CountForm FormOf(TIFF *tif, int tag, int size)
{
    const TIFFField *field = TIFFFindField(tif, static_cast<uint32_t>(tag), TIFF_ANY);
    if (field == nullptr)
        return CountForm::Refused;
    if (tag == GeoAsciiParamsTag)
        return TIFFFieldDataType(field) == TIFF_ASCII && TIFFFieldPassCount(field) == 0
                   ? CountForm::None
                   : CountForm::Refused;
    if (TIFFFieldPassCount(field) == 0 || TIFFDataWidth(TIFFFieldDataType(field)) < size)
        return CountForm::Refused;
    switch (TIFFFieldReadCount(field)) {
    case TIFF_VARIABLE:
    case TIFF_SPP: return CountForm::Short;
    case TIFF_VARIABLE2: return CountForm::Long;
    default: return CountForm::Refused;
    }
}

// The most values a tag may hold so that its count and the spare room
// behind it still fit an int.
constexpr size_t kMaxCount = INT_MAX - 1001;

// Copies libtiff's values into a block of our own with 1000 zero-filled
// spare values behind them, the room the key directory grows into.
int DefaultGetTag(TIFF *tif, int tag, int *count, void **value)
{
    if (tif == nullptr)
        return 0; // a handle made without a file has no tags
    tag = static_cast<uint16_t>(tag);
    const int size = TagTypeSize[DefaultTagType(tif, tag)];
    const auto ttag = static_cast<uint32_t>(tag);
    const void *source = nullptr;
    int result = 0;
    int n = 0;
    switch (FormOf(tif, tag, size)) {
    case CountForm::None: {
        const char *text = nullptr;
        result = TIFFGetField(tif, ttag, &text);
        if (result == 0 || text == nullptr)
            return 0;
        // The count includes the terminator.  It is not cut to 16 bits: a
        // text of 65,535 characters would read as no text at all.
        const size_t length = std::strlen(text);
        if (length >= kMaxCount)
            return 0;
        n = static_cast<int>(length) + 1;
        source = text;
        break;
    }
    case CountForm::Short: {
        uint16_t n16 = 0;
        result = TIFFGetField(tif, ttag, &n16, &source);
        n = n16;
        break;
    }
    case CountForm::Long: {
        uint32_t n32 = 0;
        result = TIFFGetField(tif, ttag, &n32, &source);
        if (n32 > kMaxCount)
            return 0;
        n = static_cast<int>(n32);
        break;
    }
    case CountForm::Refused: return 0;
    }
    if (result == 0)
        return 0;
    if (source == nullptr)
        n = 0;
    // Stored before the copy is allocated: a zero result with a count
    // tells the caller the tag is there and memory ran out.
    *count = n;
    const auto bytes = static_cast<tmsize_t>(n + 1000) * size;
    void *block = _TIFFmalloc(bytes);
    if (block == nullptr)
        return 0;
    _TIFFmemset(block, 0, bytes);
    if (n > 0)
        _TIFFmemcpy(block, source, static_cast<tmsize_t>(n) * size);
    *value = block;
    return result;
}

int DefaultSetTag(TIFF *tif, int tag, int count, void *value)
{
    if (tif == nullptr)
        return 0;
    tag = static_cast<uint16_t>(tag);
    const auto ttag = static_cast<uint32_t>(tag);
    // libtiff copies count values of the width it knows the tag by out of
    // `value`; for the GeoTIFF tags that must be the width of the values
    // handed in (a file opened without the tags registered may make libtiff
    // take the key directory as 8-byte values).
    const int type = DefaultTagType(tif, tag);
    if (type != TYPE_UNKNOWN && type != TYPE_ASCII) {
        const TIFFField *field = TIFFFindField(tif, ttag, TIFF_ANY);
        if (field == nullptr || TIFFDataWidth(TIFFFieldDataType(field)) != TagTypeSize[type])
            return 0;
    }
    switch (FormOf(tif, tag, 1)) {
    case CountForm::None: return TIFFSetField(tif, ttag, value);
    case CountForm::Short:
    case CountForm::Long:
        return TIFFSetField(tif, ttag, static_cast<int>(static_cast<uint16_t>(count)), value);
    default: return 0;
    }
}

} // namespace
} // namespace orvo::keydir

using namespace orvo::keydir;

extern "C" ORVO_API void _ORVOSetDefaultTIFF(ORVOTIFFMethods *methods)
{
    if (methods == nullptr)
        return;
    methods->GetTag = DefaultGetTag;
    methods->SetTag = DefaultSetTag;
    methods->GetTagType = DefaultTagType;
}
