// Reading a directory's GeoTIFF tags for the check, and what it knows of
// each key: its value type and its GeoTIFF 1.1 name.
#include <algorithm>

#include "check/check_internal.h"

namespace orvo::check {
namespace {

// A tag's values through the library's libtiff callbacks.
struct TagBlock {
    int count = 0;
    void *values = nullptr;
    bool present = false;
    // `present` needs both a found tag and a non-null block. When either is missing, or the count
    // is negative, the count becomes 0, so that the range built from it in Values cannot run
    // backwards.
    TagBlock(TIFF *tif, int tag)
    {
        ORVOTIFFMethods methods;
        _ORVOSetDefaultTIFF(&methods);
        present = methods.GetTag(tif, tag, &count, &values) != 0 && values != nullptr;
        if (!present || count < 0)
            count = 0;
    }
    // The block that GetTag hands over belongs to this object and is freed whether or not the tag
    // counted as present. Copying is deleted because two owners would free the same block twice.
    ~TagBlock() { _ORVOFree(values); }
    TagBlock(const TagBlock &) = delete;
    TagBlock &operator=(const TagBlock &) = delete;
};

// T must be the type the callback stores for the tag, since the untyped block is only cast. An
// absent tag gives nullopt, a present tag without values an empty vector.
template <typename T>
std::optional<std::vector<T>> Values(TIFF *tif, int tag)
{
    TagBlock block(tif, tag);
    if (!block.present)
        return std::nullopt;
    const T *v = static_cast<const T *>(block.values);
    return std::vector<T>(v, v + block.count);
}

// The length comes from the tag's count, not from a search for the terminator, so offsets of ASCII
// keys stay valid even if the text holds a NUL. A count of 6 gives 5 characters; a count of 0
// gives an empty string instead of wrapping to a huge size.
std::optional<std::string> Text(TIFF *tif, int tag)
{
    TagBlock block(tif, tag);
    if (!block.present)
        return std::nullopt;
    // The count includes the terminator.
    const char *text = static_cast<const char *>(block.values);
    return std::string(text, block.count > 0 ? static_cast<size_t>(block.count) - 1 : 0);
}

// Needs the directory, double and ASCII tags already read into `dir`. The location is 0 when the
// offset field is itself the value, and otherwise the number of the tag that offset and count
// point into. An entry that points outside its tag, into an absent tag or to another location
// keeps `readable` false and its values empty.
void ReadEntry(GeoDirectory &dir, KeyEntry &e)
{
    // In a tag of 6 values, offset 4 with count 2 fits (4 + 2 <= 6) and count 3 does not. Both
    // numbers come from 16-bit fields, so the sum cannot overflow.
    const auto fits = [&](size_t size) {
        return e.count > 0 && static_cast<size_t>(e.offset) + e.count <= size;
    };
    switch (e.location) {
    case 0:
        e.readable = e.count > 0;
        if (e.readable)
            e.shorts.push_back(static_cast<unsigned short>(e.offset));
        break;
    // The offset counts from the start of the whole tag, header included: after the header and two
    // entries the first value lies at 4 + 2 * 4 = 12.
    case GeoKeyDirectoryTag:
        e.readable = fits(dir.directory->size());
        if (e.readable) {
            e.shorts.assign(dir.directory->begin() + e.offset,
                            dir.directory->begin() + e.offset + e.count);
        }
        break;
    case GeoDoubleParamsTag:
        e.readable = dir.doubles && fits(dir.doubles->size());
        if (e.readable) {
            e.doubles.assign(dir.doubles->begin() + e.offset,
                             dir.doubles->begin() + e.offset + e.count);
        }
        break;
    case GeoAsciiParamsTag:
        e.readable = dir.ascii && fits(dir.ascii->size());
        if (e.readable) {
            e.text = dir.ascii->substr(static_cast<size_t>(e.offset), static_cast<size_t>(e.count));
            // Only one '|' is dropped: "NAD27|" with count 6 becomes "NAD27".
            if (!e.text.empty() && e.text.back() == '|')
                e.text.pop_back();
        }
        break;
    default: break;
    }
}

} // namespace

GeoDirectory ReadGeoDirectory(TIFF *tif)
{
    GeoDirectory dir;
    dir.stored = ReadStoredTags(tif);
    dir.directory = Values<unsigned short>(tif, GeoKeyDirectoryTag);
    dir.doubles = Values<double>(tif, GeoDoubleParamsTag);
    dir.ascii = Text(tif, GeoAsciiParamsTag);
    dir.tie_points = Values<double>(tif, ModelTiepointTag);
    dir.pixel_scale = Values<double>(tif, ModelPixelScaleTag);
    dir.transformation = Values<double>(tif, ModelTransformationTag);
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &dir.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &dir.height);
    // Without the four header values there are no entries to take apart; the other tags read above
    // are still returned for the tag rules.
    if (!dir.directory || dir.directory->size() < 4)
        return dir;
    const std::vector<unsigned short> &v = *dir.directory;
    const size_t declared = v[3];
    // The declared number of keys is capped by the whole entries that follow the header. A tag of
    // 14 values has room for (14 - 4) / 4 = 2 entries, even when the header declares 5.
    const size_t room = (v.size() - 4) / 4;
    const size_t n = std::min(declared, room);
    dir.entries.resize(n);
    for (size_t i = 0; i < n; ++i) {
        KeyEntry &e = dir.entries[i];
        const unsigned short *raw = v.data() + 4 + 4 * i;
        e.id = raw[0];
        e.location = raw[1];
        e.count = raw[2];
        e.offset = raw[3];
        e.index = static_cast<int>(i);
        ReadEntry(dir, e);
    }
    // The pointers are taken only after `entries` has its final size, because growing the vector
    // would leave them dangling. Going in directory order lets a repeated id overwrite the earlier
    // one.
    for (const KeyEntry &e : dir.entries)
        dir.keys[e.id] = &e;
    return dir;
}

const KeyEntry *GeoDirectory::Key(int id) const
{
    auto it = keys.find(id);
    return it == keys.end() ? nullptr : it->second;
}

// An absent key, an unreadable one and one stored in the double or ASCII tag all give nullopt. A
// caller that must tell a missing key from a mistyped one asks Has first, as CheckModelType does.
std::optional<int> GeoDirectory::Short(int id) const
{
    const KeyEntry *e = Key(id);
    if (e == nullptr || !e->readable || e->shorts.empty())
        return std::nullopt;
    return e->shorts[0];
}

std::optional<double> GeoDirectory::Double(int id) const
{
    const KeyEntry *e = Key(id);
    if (e == nullptr || !e->readable || e->doubles.empty())
        return std::nullopt;
    return e->doubles[0];
}

// The location is tested and not the text, so a readable ASCII key that holds just "|" gives an
// empty string and not null. The pointer is valid as long as the directory's entries are.
const std::string *GeoDirectory::Text(int id) const
{
    const KeyEntry *e = Key(id);
    if (e == nullptr || !e->readable || e->location != GeoAsciiParamsTag)
        return nullptr;
    return &e->text;
}

int GeoDirectory::MinorRevision() const
{
    return directory && directory->size() >= 4 ? (*directory)[2] : 0;
}

int KeyType(int key)
{
    switch (key) {
    case GTModelTypeGeoKey:
    case GTRasterTypeGeoKey:
    case GeographicTypeGeoKey:
    case GeogGeodeticDatumGeoKey:
    case GeogPrimeMeridianGeoKey:
    case GeogLinearUnitsGeoKey:
    case GeogAngularUnitsGeoKey:
    case GeogEllipsoidGeoKey:
    case GeogAzimuthUnitsGeoKey:
    case ProjectedCSTypeGeoKey:
    case ProjectionGeoKey:
    case ProjCoordTransGeoKey:
    case ProjLinearUnitsGeoKey:
    case VerticalCSTypeGeoKey:
    case VerticalDatumGeoKey:
    case VerticalUnitsGeoKey: return TYPE_SHORT;
    case GTCitationGeoKey:
    case GeogCitationGeoKey:
    case PCSCitationGeoKey:
    case VerticalCitationGeoKey: return TYPE_ASCII;
    case GeogLinearUnitSizeGeoKey:
    case GeogAngularUnitSizeGeoKey:
    case GeogSemiMajorAxisGeoKey:
    case GeogSemiMinorAxisGeoKey:
    case GeogInvFlatteningGeoKey:
    case GeogPrimeMeridianLongGeoKey:
    case 2062: // GeogTOWGS84GeoKey
    case ProjLinearUnitSizeGeoKey: return TYPE_DOUBLE;
    default:
        // The projection parameters have consecutive ids, so one range test covers them.
        return key >= ProjStdParallel1GeoKey && key <= ProjRectifiedGridAngleGeoKey ? TYPE_DOUBLE
                                                                                    : 0;
    }
}

std::string KeyName11(int key)
{
    switch (key) {
    case 2048: return "GeodeticCRSGeoKey";
    case 2049: return "GeodeticCitationGeoKey";
    case 2050: return "GeodeticDatumGeoKey";
    case 2051: return "PrimeMeridianGeoKey";
    case 2056: return "EllipsoidGeoKey";
    case 2057: return "EllipsoidSemiMajorAxisGeoKey";
    case 2058: return "EllipsoidSemiMinorAxisGeoKey";
    case 2059: return "EllipsoidInvFlatteningGeoKey";
    case 2061: return "PrimeMeridianLongitudeGeoKey";
    case 2062: return "GeogTOWGS84GeoKey";
    case 3072: return "ProjectedCRSGeoKey";
    case 3073: return "ProjectedCitationGeoKey";
    case 3075: return "ProjMethodGeoKey";
    case 4096: return "VerticalGeoKey";
    default: return ORVOKeyName(key);
    }
}

std::string KeyLabel(int key) { return KeyName11(key) + " (" + std::to_string(key) + ")"; }

void Findings::Error(std::string id, std::string message, Repair repair, int value)
{
    // The two empty fields are Finding::text and Finding::why. A finding that needs `text` is
    // filled in by its caller and passed to Add.
    list_.push_back({Level::Error, std::move(id), std::move(message), repair, value, {}, {}});
}

void Findings::Warning(std::string id, std::string message, Repair repair, int value)
{
    list_.push_back({Level::Warning, std::move(id), std::move(message), repair, value, {}, {}});
}

void Findings::Unrepairable(Level level, std::string id, std::string message, std::string why)
{
    list_.push_back(
        {level, std::move(id), std::move(message), Repair::None, 0, {}, std::move(why)});
}

} // namespace orvo::check
