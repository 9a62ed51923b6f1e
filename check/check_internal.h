// What the check reads of a directory before it applies the rules: the
// GeoTIFF tags as they stand in the file (their stored type and count,
// read from the TIFF directory itself) and their values, with the key
// entries taken apart as the directory tag holds them.
#ifndef ORVO_CHECK_CHECK_INTERNAL_H
#define ORVO_CHECK_CHECK_INTERNAL_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "check/geotiff_check.h"

namespace orvo::check {

// A tag's entry in the TIFF directory: its TIFF field type and count.
struct StoredTag {
    int type = 0;
    std::uint64_t count = 0;
};

// The GeoTIFF tags of the directory's entries, by tag number; empty when
// the directory cannot be read from the file's bytes (then the stored
// types are not checked).
std::map<int, StoredTag> ReadStoredTags(TIFF *tif);

// One key entry of GeoKeyDirectoryTag and the values it points to.
struct KeyEntry {
    int id = 0;
    int location = 0;
    int count = 0;
    int offset = 0;
    int index = 0;         // position among the entries, from 0
    bool readable = false; // its values lie inside their tag
    std::vector<unsigned short> shorts;
    std::vector<double> doubles;
    std::string text; // without its closing '|'
};

struct GeoDirectory {
    GeoDirectory() = default;
    // `keys` points into `entries`: a move keeps them, a copy would not.
    GeoDirectory(const GeoDirectory &) = delete;
    GeoDirectory &operator=(const GeoDirectory &) = delete;
    GeoDirectory(GeoDirectory &&) = default;
    GeoDirectory &operator=(GeoDirectory &&) = default;

    std::map<int, StoredTag> stored;
    std::optional<std::vector<unsigned short>> directory; // GeoKeyDirectoryTag
    std::optional<std::vector<double>> doubles;           // GeoDoubleParamsTag
    std::optional<std::string> ascii;                     // GeoAsciiParamsTag
    std::optional<std::vector<double>> tie_points, pixel_scale, transformation;
    std::vector<KeyEntry> entries; // in the directory's order
    // The key of each id (the last entry of a repeated id, as readers
    // take it).
    std::map<int, const KeyEntry *> keys;
    uint32_t width = 0, height = 0;

    const KeyEntry *Key(int id) const;
    // The key's one SHORT value, when it is a SHORT key with a value.
    std::optional<int> Short(int id) const;
    std::optional<double> Double(int id) const;
    const std::string *Text(int id) const;
    bool Has(int id) const { return keys.count(id) != 0; }
    // The header's MinorRevision, 0 when the directory has none.
    int MinorRevision() const;
};

// Reads the directory's GeoTIFF tags through libtiff and the TIFF entries.
GeoDirectory ReadGeoDirectory(TIFF *tif);

// "GTRasterTypeGeoKey (1025)".
std::string KeyLabel(int key);

class Findings {
public:
    void Error(std::string id, std::string message, Repair repair = Repair::None, int value = 0);
    void Warning(std::string id, std::string message, Repair repair = Repair::None, int value = 0);
    // A finding nothing can repair, with the reason.
    void Unrepairable(Level level, std::string id, std::string message, std::string why);
    void Add(Finding finding) { list_.push_back(std::move(finding)); }
    std::vector<Finding> Take() { return std::move(list_); }

private:
    std::vector<Finding> list_;
};

// The rules of the tags and the key directory's structure.
void CheckTags(const GeoDirectory &dir, Findings &out);
// The rules of the key values: configuration keys, code ranges, the keys
// a user-defined code needs, and the hazards.
void CheckKeys(const GeoDirectory &dir, Findings &out);

} // namespace orvo::check

#endif
