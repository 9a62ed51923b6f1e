/*
 * Provides GeoTIFF tags to tests in two ways: in real files written and read by libtiff, and in
 * memory behind a handle's callbacks. WriteTiff and ReadGeoTags are the two ends of a file round
 * trip and share the tag setters and getters. For the in-memory way, the address of a TagStore
 * travels as the TIFF pointer, and the callbacks turn it back with From before they touch its
 * maps. Values set by a test and values set through the SetTag callback land in the same map, so a
 * test can read back what the library stored.
 */
#include "support/tiff_fixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "keydir/keydir_internal.h"

namespace fs = std::filesystem;

namespace orvo_test {

// ---------------------------------------------------------------- TempDir

TempDir::TempDir()
{
    // An empty variable counts as unset, so the base is then /tmp.
    const char *root = std::getenv("ORVO_TEST_TMP");
    fs::path base = (root != nullptr && *root != '\0') ? fs::path(root) : fs::path("/tmp");
    std::error_code ec;
    // The error is not examined here: if the base is missing, mkdtemp fails below and the program
    // aborts.
    fs::create_directories(base, ec);
    // mkdtemp replaces the six X characters in place, so this must be a writable string;
    // afterwards it holds the real name.
    std::string pattern = (base / "orvo-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort(); // no temporary directory: no test can run
    path_ = pattern;
}

TempDir::~TempDir()
{
    // With an error_code, a failed removal is not thrown out of the destructor, which would end
    // the program.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string TempDir::file(std::string_view name) const { return path_ + "/" + std::string(name); }

// ------------------------------------------------------------ TIFF files

std::vector<unsigned short> MakeKeyDirectory(const std::vector<KeyEntry> &entries,
                                             const std::vector<unsigned short> &values)
{
    std::vector<unsigned short> dir = {1, 1, 0, static_cast<unsigned short>(entries.size())};
    for (const KeyEntry &e : entries)
        dir.insert(dir.end(), {e.key, e.location, e.count, e.offset});
    // The first of these values lands at index 4 + 4 * entries.size(), which is 8 for one entry
    // and 12 for two. That index is the offset a location-34735 key has to give; entries are
    // copied as they are, so the caller works it out.
    dir.insert(dir.end(), values.begin(), values.end());
    return dir;
}

void TiffCloser::operator()(TIFF *tif) const
{
    if (tif != nullptr)
        XTIFFClose(tif);
}

TiffPtr OpenTiff(const std::string &path, const char *mode)
{
    return TiffPtr(XTIFFOpen(path.c_str(), mode));
}

void SetShortsTag(TIFF *tif, int tag, const std::vector<unsigned short> &v)
{
    // TIFFSetField is variadic and converts nothing, so the count is cast to int; a size_t would
    // be wider than what libtiff takes from the argument list.
    TIFFSetField(tif, static_cast<uint32_t>(tag), static_cast<int>(v.size()), v.data());
}

void SetDoublesTag(TIFF *tif, int tag, const std::vector<double> &v)
{
    TIFFSetField(tif, static_cast<uint32_t>(tag), static_cast<int>(v.size()), v.data());
}

void SetAsciiTag(TIFF *tif, int tag, const std::string &text)
{
    // No length is passed, so libtiff takes the text up to its first NUL.
    TIFFSetField(tif, static_cast<uint32_t>(tag), text.c_str());
}

std::optional<std::vector<unsigned short>> GetShortsTag(TIFF *tif, int tag)
{
    uint16_t count = 0;
    const unsigned short *values = nullptr;
    if (TIFFGetField(tif, static_cast<uint32_t>(tag), &count, &values) == 0)
        return std::nullopt;
    if (values == nullptr)
        return std::vector<unsigned short>{};
    // The array belongs to libtiff and lasts no longer than the open directory, so the caller gets
    // a copy.
    return std::vector<unsigned short>(values, values + count);
}

std::optional<std::vector<double>> GetDoublesTag(TIFF *tif, int tag)
{
    uint16_t count = 0;
    const double *values = nullptr;
    if (TIFFGetField(tif, static_cast<uint32_t>(tag), &count, &values) == 0)
        return std::nullopt;
    if (values == nullptr)
        return std::vector<double>{};
    return std::vector<double>(values, values + count);
}

std::optional<std::string> GetAsciiTag(TIFF *tif, int tag)
{
    const char *text = nullptr;
    if (TIFFGetField(tif, static_cast<uint32_t>(tag), &text) == 0 || text == nullptr)
        return std::nullopt;
    return std::string(text);
}

bool WriteTiff(const std::string &path, const GeoTags &tags,
               const std::function<void(TIFF *)> &more)
{
    TiffPtr tif = OpenTiff(path, "w");
    if (!tif)
        return false;
    TIFF *t = tif.get();
    constexpr uint32_t kSide = 4;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kSide);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, kSide);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // All four rows go into one strip.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, kSide);
    if (!tags.key_directory.empty())
        SetShortsTag(t, GeoKeyDirectoryTag, tags.key_directory);
    if (!tags.double_params.empty())
        SetDoublesTag(t, GeoDoubleParamsTag, tags.double_params);
    if (tags.ascii_params)
        SetAsciiTag(t, GeoAsciiParamsTag, *tags.ascii_params);
    if (!tags.tie_points.empty())
        SetDoublesTag(t, ModelTiepointTag, tags.tie_points);
    if (!tags.pixel_scale.empty())
        SetDoublesTag(t, ModelPixelScaleTag, tags.pixel_scale);
    if (!tags.transformation.empty())
        SetDoublesTag(t, ModelTransformationTag, tags.transformation);
    // Runs before the first scanline because libtiff refuses changes to layout tags such as the
    // width once image writing has begun.
    if (more)
        more(t);
    unsigned char row[kSide] = {0, 64, 128, 255};
    for (uint32_t y = 0; y < kSide; ++y) {
        if (TIFFWriteScanline(t, row, y, 0) < 0)
            return false;
    }
    // Writing the directory here, not leaving it to the close, lets a failure reach the caller:
    // the deleter of TiffPtr returns nothing.
    return TIFFWriteDirectory(t) != 0;
}

std::optional<GeoTags> ReadGeoTags(const std::string &path)
{
    TiffPtr tif = OpenTiff(path, "r");
    if (!tif)
        return std::nullopt;
    GeoTags tags;
    TIFF *t = tif.get();
    // A missing numeric tag becomes an empty vector, so the result does not tell missing from
    // empty; ascii_params keeps that difference.
    tags.key_directory =
        GetShortsTag(t, GeoKeyDirectoryTag).value_or(std::vector<unsigned short>{});
    tags.double_params = GetDoublesTag(t, GeoDoubleParamsTag).value_or(std::vector<double>{});
    tags.ascii_params = GetAsciiTag(t, GeoAsciiParamsTag);
    tags.tie_points = GetDoublesTag(t, ModelTiepointTag).value_or(std::vector<double>{});
    tags.pixel_scale = GetDoublesTag(t, ModelPixelScaleTag).value_or(std::vector<double>{});
    tags.transformation = GetDoublesTag(t, ModelTransformationTag).value_or(std::vector<double>{});
    return tags;
}

// --------------------------------------------------------------- TagStore

namespace {
constexpr unsigned kStoreMagic = 0x7a67u;
constexpr int kSpare = orvo::keydir::kSpareValues;
} // namespace

TagStore::TagStore() : magic_(kStoreMagic) {}

int TagStore::TypeOf(int tag) const
{
    // An override wins over the mapping below. It does not convert bytes already stored, but
    // changes the element size the callbacks use from then on.
    auto it = types_.find(tag);
    if (it != types_.end())
        return it->second;
    switch (tag) {
    case GeoKeyDirectoryTag: return TYPE_SHORT;
    case GeoAsciiParamsTag: return TYPE_ASCII;
    case ModelPixelScaleTag:
    case ModelTiepointTag:
    case ModelTransformationTag:
    case GeoDoubleParamsTag: return TYPE_DOUBLE;
    default: return TYPE_UNKNOWN;
    }
}

void TagStore::SetShorts(int tag, std::vector<unsigned short> values)
{
    Value v;
    v.count = static_cast<int>(values.size());
    v.bytes.resize(values.size() * sizeof(unsigned short));
    // data() of an empty vector may be null, which memcpy does not allow even for zero bytes. The
    // tag is still stored, so Has is true and its count is 0.
    if (!values.empty())
        std::memcpy(v.bytes.data(), values.data(), v.bytes.size());
    values_[tag] = std::move(v);
}

void TagStore::SetDoubles(int tag, std::vector<double> values)
{
    Value v;
    v.count = static_cast<int>(values.size());
    v.bytes.resize(values.size() * sizeof(double));
    if (!values.empty())
        std::memcpy(v.bytes.data(), values.data(), v.bytes.size());
    values_[tag] = std::move(v);
}

void TagStore::SetAscii(int tag, std::string text)
{
    Value v;
    // The count includes the closing NUL: "abc" is kept as 4 bytes with count 4.
    v.count = static_cast<int>(text.size()) + 1;
    v.bytes.assign(text.begin(), text.end());
    v.bytes.push_back('\0');
    values_[tag] = std::move(v);
}

void TagStore::SetType(int tag, int type) { types_[tag] = type; }
// The tag's type override and its SetTag call count stay in place.
void TagStore::Erase(int tag) { values_.erase(tag); }
bool TagStore::Has(int tag) const { return values_.count(tag) != 0; }

std::optional<std::vector<unsigned short>> TagStore::Shorts(int tag) const
{
    auto it = values_.find(tag);
    if (it == values_.end())
        return std::nullopt;
    // The length comes from the stored bytes, not from the tag's type or count, and a trailing
    // partial element is dropped: 5 bytes give 2 values.
    std::vector<unsigned short> out(it->second.bytes.size() / sizeof(unsigned short));
    if (!out.empty())
        std::memcpy(out.data(), it->second.bytes.data(), out.size() * sizeof(unsigned short));
    return out;
}

std::optional<std::vector<double>> TagStore::Doubles(int tag) const
{
    auto it = values_.find(tag);
    if (it == values_.end())
        return std::nullopt;
    std::vector<double> out(it->second.bytes.size() / sizeof(double));
    if (!out.empty())
        std::memcpy(out.data(), it->second.bytes.data(), out.size() * sizeof(double));
    return out;
}

std::optional<std::string> TagStore::Ascii(int tag) const
{
    auto it = values_.find(tag);
    if (it == values_.end())
        return std::nullopt;
    const auto &b = it->second.bytes;
    std::string text(b.begin(), b.end());
    // Removes one NUL at most, the one SetAscii appends, so NULs inside the text survive.
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

int TagStore::SetCalls(int tag) const
{
    auto it = set_calls_.find(tag);
    return it == set_calls_.end() ? 0 : it->second;
}

int TagStore::SetCalls() const
{
    int total = 0;
    for (const auto &entry : set_calls_)
        total += entry.second;
    return total;
}

TIFF *TagStore::tif() { return reinterpret_cast<TIFF *>(this); }

TagStore *TagStore::From(TIFF *tif)
{
    auto *store = reinterpret_cast<TagStore *>(tif);
    // magic_ is read through the pointer before it is known to be a store, so a non-null pointer
    // must lead to readable memory.
    return (store != nullptr && store->magic_ == kStoreMagic) ? store : nullptr;
}

ORVOTIFFMethods TagStore::methods() const
{
    // The callbacks are static and carry no store of their own; they find it through the TIFF
    // pointer. The table therefore works just with a handle whose Tif is tif().
    ORVOTIFFMethods m;
    m.GetTag = GetTagCb;
    m.SetTag = SetTagCb;
    m.GetTagType = GetTagTypeCb;
    return m;
}

ORVO *TagStore::NewHandle(int load) { return orvo::keydir::NewHandle(tif(), load, methods()); }

// The handle keeps the store's address, so the store must outlive any use of these methods.
void TagStore::Install(ORVO *gt)
{
    gt->Tif = tif();
    gt->Methods = methods();
}

int TagStore::GetTagCb(TIFF *tif, int tag, int *count, void **value)
{
    TagStore *store = From(tif);
    if (store == nullptr)
        return 0;
    auto it = store->values_.find(tag);
    if (it == store->values_.end())
        return 0;
    const int size = TagTypeSize[store->TypeOf(tag)];
    const Value &v = it->second;
    *count = v.count;
    // The block is handed to the caller and the store keeps no pointer to it. Six doubles take (6
    // + 1000) * 8 bytes, of which the first 48 are filled from the store.
    void *block = _ORVOcalloc((v.count + kSpare) * size);
    if (block == nullptr)
        return 0;
    // SetType may have changed the element size since the value was stored, so the copy is held to
    // the smaller length. Three doubles (24 bytes) served as SHORT copy 6 bytes; four shorts
    // served as DOUBLE copy 8 of 32, and the rest stays zero.
    const size_t bytes = std::min(v.bytes.size(), static_cast<size_t>(v.count) * size);
    if (bytes > 0)
        std::memcpy(block, v.bytes.data(), bytes);
    *value = block;
    return 1;
}

int TagStore::SetTagCb(TIFF *tif, int tag, int count, void *value)
{
    TagStore *store = From(tif);
    if (store == nullptr)
        return 0;
    // Counted before the arguments are checked, so refused calls show up in SetCalls too. The
    // store's own setters do not count.
    ++store->set_calls_[tag];
    if (count < 0 || value == nullptr)
        return 0;
    const int type = store->TypeOf(tag);
    // Text ignores count and is read up to its first NUL, so the library must pass a terminated
    // string.
    if (type == TYPE_ASCII) {
        store->SetAscii(tag, static_cast<const char *>(value));
        return 1;
    }
    Value v;
    v.count = count;
    const auto *bytes = static_cast<const unsigned char *>(value);
    // count is in elements, not bytes: 3 values for a DOUBLE tag copy 24 bytes. Zero with a
    // non-null pointer stores an empty but present tag.
    v.bytes.assign(bytes, bytes + static_cast<size_t>(count) * TagTypeSize[type]);
    store->values_[tag] = std::move(v);
    return 1;
}

int TagStore::GetTagTypeCb(TIFF *tif, int tag)
{
    TagStore *store = From(tif);
    return store == nullptr ? TYPE_UNKNOWN : store->TypeOf(tag);
}

} // namespace orvo_test
