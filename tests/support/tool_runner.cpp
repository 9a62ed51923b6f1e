/*
 * Lets tests compare files by their raw content and build a TIFF byte by byte. RawImageData walks
 * the main directories in file order, visits the SubIFDs of a directory right after it, and
 * collects strips or tiles without decoding them. HandMadeTiff puts its fields together with Le
 * and makes no libtiff calls, so it can hold entries libtiff would not write.
 */
#include "support/tool_runner.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace orvo_test {

std::vector<std::string> DirectoryNames(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // directory_iterator has no defined order, so sorting makes results comparable.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

std::vector<std::string> Chunks(TIFF *tif)
{
    std::vector<std::string> chunks;
    const bool tiled = TIFFIsTiled(tif);
    const uint32_t n = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    for (uint32_t i = 0; i < n; ++i) {
        std::string bytes(TIFFGetStrileByteCount(tif, i), '\0');
        const tmsize_t got = tiled ? TIFFReadRawTile(tif, i, bytes.data(), bytes.size())
                                   : TIFFReadRawStrip(tif, i, bytes.data(), bytes.size());
        // A failed read leaves an empty string, so later chunks keep their index.
        bytes.resize(got < 0 ? 0 : static_cast<size_t>(got));
        chunks.push_back(bytes);
    }
    return chunks;
}

} // namespace

std::vector<std::vector<std::string>> RawImageData(const std::string &path)
{
    std::vector<std::vector<std::string>> dirs;
    TiffPtr tif = OpenTiff(path);
    if (!tif)
        return dirs;
    for (tdir_t index = 0;; ++index) {
        dirs.push_back(Chunks(tif.get()));
        uint16_t count = 0;
        uint64_t *offsets = nullptr;
        // Copied because libtiff owns the offsets and replaces them when it moves to a SubIFD.
        std::vector<uint64_t> subifds;
        if (TIFFGetField(tif.get(), TIFFTAG_SUBIFD, &count, &offsets))
            subifds.assign(offsets, offsets + count);
        for (uint64_t offset : subifds) {
            if (!TIFFSetSubDirectory(tif.get(), offset))
                return dirs;
            dirs.push_back(Chunks(tif.get()));
        }
        // TIFFReadDirectory goes on from the current directory, so after SubIFDs the main one must
        // be current again or the walk would leave the main chain.
        if (!subifds.empty() && !TIFFSetDirectory(tif.get(), index))
            return dirs;
        if (!TIFFReadDirectory(tif.get()))
            break;
    }
    return dirs;
}

namespace {

std::string Le(uint64_t value, int bytes)
{
    std::string out;
    // Lowest byte first: Le(258, 2) gives 0x02, 0x01. Bits above the requested bytes are dropped.
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
    return out;
}

} // namespace

std::string DoubleBytes(const std::vector<double> &values)
{
    std::string out(values.size() * 8, '\0');
    std::memcpy(out.data(), values.data(), out.size());
    return out;
}

std::string HandMadeTiff(const std::vector<RawEntry> &extra)
{
    std::vector<RawEntry> entries = {
        {256, 3, 1, Le(1, 2)}, {257, 3, 1, Le(1, 2)}, {258, 3, 1, Le(8, 2)},
        {259, 3, 1, Le(1, 2)}, {262, 3, 1, Le(1, 2)}, {273, 4, 1, ""},
        {277, 3, 1, Le(1, 2)}, {278, 4, 1, Le(1, 4)}, {279, 4, 1, Le(1, 4)},
    };
    // TIFF wants ascending tags and nothing is sorted here, so a well-formed file needs extra tags
    // in order and above 279.
    entries.insert(entries.end(), extra.begin(), extra.end());
    // File header, entry count, 12 bytes per entry, next-directory offset: 122 for the nine basic
    // entries. One extra entry with a 24-byte value makes it 134 and puts the pixel at 158.
    const uint32_t data_at = 8 + 2 + 12 * static_cast<uint32_t>(entries.size()) + 4;
    uint32_t data_size = 0;
    for (const RawEntry &e : entries)
        data_size += e.value.size() > 4 ? static_cast<uint32_t>(e.value.size()) : 0;
    std::string directory = Le(entries.size(), 2), data;
    for (RawEntry &e : entries) {
        if (e.tag == 273)
            e.value = Le(data_at + data_size, 4); // the pixel, behind the values
        directory += Le(e.tag, 2) + Le(e.type, 2) + Le(e.count, 4);
        // Up to 4 bytes sit in the entry itself, padded with zeros; a longer value goes to data
        // and the entry holds its file offset.
        if (e.value.size() <= 4) {
            directory += e.value + std::string(4 - e.value.size(), '\0');
        } else {
            directory += Le(data_at + data.size(), 4);
            data += e.value;
        }
    }
    // The NUL is added separately because a literal would end at it. The directory starts at byte
    // 8, and the 0 after it says no other follows.
    return "II*" + std::string(1, '\0') + Le(8, 4) + directory + Le(0, 4) + data + "\x7f";
}

} // namespace orvo_test
