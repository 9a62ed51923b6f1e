// The TIFF entries of the GeoTIFF tags as the file stores them.  libtiff
// converts a tag stored in another type into the type the tag is
// registered with (or drops it), so the stored type is read from the
// directory's own bytes.
#include <unistd.h>

#include <array>
#include <cstring>

#include "check/check_internal.h"

namespace orvo::check {
namespace {

constexpr std::array<int, 6> kGeoTiffTags = {ModelPixelScaleTag,     ModelTiepointTag,
                                             ModelTransformationTag, GeoKeyDirectoryTag,
                                             GeoDoubleParamsTag,     GeoAsciiParamsTag};

// Reads exactly `size` bytes at `offset`.
bool ReadAt(int fd, std::uint64_t offset, void *buf, size_t size)
{
    auto *bytes = static_cast<unsigned char *>(buf);
    while (size > 0) {
        const ssize_t got = pread(fd, bytes, size, static_cast<off_t>(offset));
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

std::uint64_t Unsigned(const unsigned char *p, int size, bool big_endian)
{
    std::uint64_t v = 0;
    for (int i = 0; i < size; ++i) {
        const int at = big_endian ? i : size - 1 - i;
        v = (v << 8) | p[at];
    }
    return v;
}

} // namespace

std::map<int, StoredTag> ReadStoredTags(TIFF *tif)
{
    std::map<int, StoredTag> tags;
    const int fd = TIFFFileno(tif);
    if (fd < 0)
        return tags;
    unsigned char header[4];
    if (!ReadAt(fd, 0, header, sizeof header))
        return tags;
    const bool big_endian = header[0] == 'M';
    const bool big_tiff = TIFFIsBigTIFF(tif) != 0;
    const int count_size = big_tiff ? 8 : 2;
    const int entry_size = big_tiff ? 20 : 12;
    const int field_size = big_tiff ? 8 : 4;
    const std::uint64_t at = TIFFCurrentDirOffset(tif);
    unsigned char count_bytes[8];
    if (at == 0 || !ReadAt(fd, at, count_bytes, static_cast<size_t>(count_size)))
        return tags;
    const std::uint64_t entries = Unsigned(count_bytes, count_size, big_endian);
    // libtiff reads no more entries than a 16-bit count holds either.
    if (entries == 0 || entries > 65535)
        return tags;
    std::vector<unsigned char> bytes(static_cast<size_t>(entries) * entry_size);
    if (!ReadAt(fd, at + count_size, bytes.data(), bytes.size()))
        return tags;
    for (std::uint64_t i = 0; i < entries; ++i) {
        const unsigned char *e = bytes.data() + i * entry_size;
        const int tag = static_cast<int>(Unsigned(e, 2, big_endian));
        for (int geotiff : kGeoTiffTags) {
            if (tag == geotiff) {
                StoredTag &stored = tags[tag];
                stored.type = static_cast<int>(Unsigned(e + 2, 2, big_endian));
                stored.count = Unsigned(e + 4, field_size, big_endian);
            }
        }
    }
    return tags;
}

} // namespace orvo::check
