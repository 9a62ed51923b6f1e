// The rules of the GeoTIFF tags and of the key directory's structure:
// the TIFF types the tags are stored in, the directory header and
// entries, where each key's values lie, the key ID ranges, the value type
// of every key GeoTIFF defines, and the model tags.
#include <algorithm>
#include <array>
#include <utility>

#include "check/check_internal.h"

namespace orvo::check {
namespace {

// TIFF field types.
constexpr int kTiffAscii = 2;
constexpr int kTiffShort = 3;
constexpr int kTiffDouble = 12;

// The type comes straight from the file's 16-bit field, so it can be anything up to 65535. The
// range test must come before the table lookup; a type past the table, such as 200, comes out as
// "type 200".
std::string TiffTypeName(int type)
{
    // The index is the TIFF type code, so the order is fixed. The entries "type 14" and "type 15"
    // are placeholders that keep LONG8 at 16, SLONG8 at 17 and IFD8 at 18.
    static const std::array<const char *, 19> kNames = {
        "type 0",    "BYTE",    "ASCII", "SHORT",     "LONG",  "RATIONAL", "SBYTE",
        "UNDEFINED", "SSHORT",  "SLONG", "SRATIONAL", "FLOAT", "DOUBLE",   "IFD",
        "type 14",   "type 15", "LONG8", "SLONG8",    "IFD8"};
    return type >= 0 && type < static_cast<int>(kNames.size()) ? kNames[type]
                                                               : "type " + std::to_string(type);
}

// The default case stands for ModelTransformationTag, so a tag outside the six GeoTIFF ones would
// be given that name. A new tag needs its own case here.
const char *TagName(int tag)
{
    switch (tag) {
    case GeoKeyDirectoryTag: return "GeoKeyDirectoryTag";
    case GeoDoubleParamsTag: return "GeoDoubleParamsTag";
    case GeoAsciiParamsTag: return "GeoAsciiParamsTag";
    case ModelPixelScaleTag: return "ModelPixelScaleTag";
    case ModelTiepointTag: return "ModelTiepointTag";
    default: return "ModelTransformationTag";
    }
}

std::string TagLabel(int tag)
{
    return std::string(TagName(tag)) + " (" + std::to_string(tag) + ")";
}

// Judges the types that ReadStoredTags took from the file's own bytes, not the values libtiff
// hands over, which may already be converted. A tag that is not in the file has no entry in the
// map and gives no finding.
void CheckStoredTypes(const GeoDirectory &dir, Findings &out)
{
    for (const auto &[tag, stored] : dir.stored) {
        // DOUBLE is the fallback for GeoDoubleParamsTag and the three model tags. This holds
        // because ReadStoredTags records no tags beyond its list of six; one added there with
        // another type needs a branch here.
        const int expected = tag == GeoKeyDirectoryTag  ? kTiffShort
                             : tag == GeoAsciiParamsTag ? kTiffAscii
                                                        : kTiffDouble;
        if (stored.type != expected) {
            out.Error(TagName(tag), TagLabel(tag) + " is stored as " + TiffTypeName(stored.type) +
                                        ", expected " + TiffTypeName(expected));
        }
    }
}

// Both ends are inclusive: first 10 and count 3 give "10..12". The count must be at least 1, which
// is why CheckLocation deals with Count 0 before it builds a range.
std::string Range(int first, int count)
{
    return std::to_string(first) + ".." + std::to_string(first + count - 1);
}

// Where an entry's values lie, and whether that is inside their tag.
void CheckLocation(const GeoDirectory &dir, const KeyEntry &e, size_t entries_end, Findings &out)
{
    const std::string key = KeyLabel(e.id);
    // Each entry gets at most one finding from this switch, because the tests in a case run from
    // the most basic fault to the most specific.
    switch (e.location) {
    case 0:
        if (e.count != 1) {
            out.Error("GeoKeyDirectoryTag", key +
                                                " holds its value in its entry (location 0) "
                                                "with Count " +
                                                std::to_string(e.count) + ", expected 1");
        }
        return;
    case GeoKeyDirectoryTag:
        if (e.count == 0) {
            out.Error("GeoKeyDirectoryTag", key + " has Count 0, expected at least 1");
        } else if (!e.readable) {
            // Offsets into GeoKeyDirectoryTag count values from the start of the whole tag, header
            // included, so the limit named here is the size of the full directory. Dereferencing
            // dir.directory relies on CheckTags having returned early when it is absent.
            out.Error("GeoKeyDirectoryTag", key + ": its values at " + Range(e.offset, e.count) +
                                                " lie past the end of GeoKeyDirectoryTag (" +
                                                std::to_string(dir.directory->size()) + " values)");
        } else if (static_cast<size_t>(e.offset) < entries_end) {
            // A key whose values lie in the directory itself must point behind the last entry.
            // With 3 entries entries_end is 4 + 4 * 3 = 16, so offset 12 lands in the third entry
            // and is reported, while 16 is the first offset allowed.
            out.Error("GeoShortParamsTag",
                      key + ": its values at " + Range(e.offset, e.count) +
                          " overlap the directory's header and entries (values 0.." +
                          std::to_string(entries_end - 1) + ")");
        }
        return;
    case GeoDoubleParamsTag:
    case GeoAsciiParamsTag: {
        const bool has_tag =
            e.location == GeoDoubleParamsTag ? dir.doubles.has_value() : dir.ascii.has_value();
        // An absent tag counts as size 0 here so that the optional is not dereferenced. The size
        // is used only in the message about values past the end, which is reached only when the
        // tag exists.
        const size_t size = e.location == GeoDoubleParamsTag
                                ? (dir.doubles ? dir.doubles->size() : 0)
                                : (dir.ascii ? dir.ascii->size() : 0);
        if (!has_tag) {
            out.Error(TagName(e.location),
                      key + " points into " + TagLabel(e.location) + ", which the directory lacks");
        } else if (e.count == 0) {
            out.Error("GeoKeyDirectoryTag", key + " has Count 0, expected at least 1");
        } else if (!e.readable) {
            out.Error("GeoKeyDirectoryTag", key + ": its values at " + Range(e.offset, e.count) +
                                                " lie past the end of " + TagName(e.location) +
                                                " (" + std::to_string(size) + " values)");
        }
        return;
    }
    default:
        out.Error("GeoKeyDirectoryTag", key + " has TIFFTagLocation " + std::to_string(e.location) +
                                            ", expected 0, 34735, 34736 or 34737");
    }
}

// The type a key's location gives its values.
int TypeOfLocation(int location)
{
    switch (location) {
    case 0:
    case GeoKeyDirectoryTag: return TYPE_SHORT;
    case GeoDoubleParamsTag: return TYPE_DOUBLE;
    case GeoAsciiParamsTag: return TYPE_ASCII;
    default: return 0;
    }
}

// Anything but SHORT and DOUBLE is named ASCII, so callers must rule out the value 0 first, as
// CheckKeyType does.
const char *KeyTypeName(int type)
{
    switch (type) {
    case TYPE_SHORT: return "SHORT";
    case TYPE_DOUBLE: return "DOUBLE";
    default: return "ASCII";
    }
}

// Compares the type implied by the entry's location with the one KeyType gives for the key, then
// the number of values. A wrong type ends the check, so one entry gives at most one finding here.
void CheckKeyType(const KeyEntry &e, Findings &out)
{
    const int expected = KeyType(e.id);
    const int stored = TypeOfLocation(e.location);
    // Without an expected type there is nothing to compare. An unknown location and, outside
    // location 0 too, a Count of 0 are left to CheckLocation, which would otherwise be echoed by a
    // second finding on the same entry.
    if (expected == 0 || stored == 0 || e.count == 0)
        return;
    const std::string key = KeyLabel(e.id);
    if (stored != expected) {
        out.Error(KeyName11(e.id), key + " holds " + KeyTypeName(stored) + " values (location " +
                                       std::to_string(e.location) + "), expected " +
                                       KeyTypeName(expected));
        return;
    }
    // The Count of a text is its length in characters, so no fixed number can be expected.
    if (expected == TYPE_ASCII)
        return;
    // Key 2062 is the exception among the numeric keys: it holds a set of 3 or 7 values, where the
    // others must hold exactly 1.
    const bool to_wgs84 = e.id == 2062;
    if (to_wgs84 ? (e.count != 3 && e.count != 7) : e.count != 1) {
        out.Error(KeyName11(e.id), key + " has " + std::to_string(e.count) + " values, expected " +
                                       (to_wgs84 ? "3 or 7" : "1"));
    }
}

void CheckKeyId(int id, Findings &out)
{
    // Stays null for an ID outside the reserved ranges, which means no finding. For example 5119
    // and 32768 pass, while 5120 and 32767 are reported.
    const char *range = nullptr;
    if (id < 1024)
        range = "0..1023";
    else if (id >= 5120 && id <= 32767)
        range = "5120..32767";
    if (range != nullptr) {
        out.Error("GeoKeyCode", "key ID " + std::to_string(id) + " lies in the reserved range " +
                                    range + " (configuration keys are 1024..2047, geodetic " +
                                    "2048..3071, projected 3072..4095, vertical 4096..5119, " +
                                    "private 32768..65535)");
    }
}

// Makes one pass over the entries for order, duplicates and the checks of each single entry,
// collecting the readable texts on the way. Overlaps between texts need them sorted by offset, so
// they are looked for afterwards.
void CheckEntries(const GeoDirectory &dir, Findings &out)
{
    // The header takes 4 values and each entry 4 more, so this is the index of the first value
    // behind the entries.
    const size_t entries_end = 4 + 4 * dir.entries.size();
    std::map<int, int> seen;
    bool reported_order = false;
    std::vector<std::pair<size_t, const KeyEntry *>> texts;
    for (const KeyEntry &e : dir.entries) {
        // Only the first break in the order is reported, as one misplaced key can cause several.
        // The lookup of the previous entry needs e.index to be the entry's position in
        // dir.entries.
        if (e.index > 0 && !reported_order) {
            const KeyEntry &before = dir.entries[static_cast<size_t>(e.index) - 1];
            // Equal IDs are not a break in the order; they are left to the duplicate test below.
            if (e.id < before.id) {
                reported_order = true;
                out.Error("GeoKeyDirectoryTag",
                          "the key entries are not sorted by key ID: " + KeyLabel(e.id) +
                              " follows " + KeyLabel(before.id),
                          Repair::Rewrite);
            }
        }
        // Comparing with exactly 2 reports a repeated key once, at its second entry; a third or
        // fourth entry adds no finding.
        if (++seen[e.id] == 2) {
            out.Error("GeoKeyDirectoryTag",
                      KeyLabel(e.id) + " has more than one entry, expected each key once");
        }
        CheckKeyId(e.id, out);
        CheckLocation(dir, e, entries_end, out);
        CheckKeyType(e, out);
        if (e.location == GeoAsciiParamsTag && e.readable) {
            texts.emplace_back(static_cast<size_t>(e.offset), &e);
            // Relies on readable being set only when dir.ascii exists and holds the entry's whole
            // range, with at least one character. With offset 5 and Count 4 the character looked
            // at is number 8.
            const char last = (*dir.ascii)[static_cast<size_t>(e.offset + e.count - 1)];
            if (last != '|') {
                out.Error("GeoAsciiParamsTag",
                          KeyLabel(e.id) + ": its text does not end with '|', expected a '|' "
                                           "as its last character, counted in its Count",
                          Repair::Rewrite);
            }
        }
    }
    // Sorting by offset makes it enough to compare neighbours: a text that reaches into any later
    // one also reaches past the start of the next.
    std::sort(texts.begin(), texts.end());
    for (size_t i = 1; i < texts.size(); ++i) {
        const KeyEntry &a = *texts[i - 1].second;
        const KeyEntry &b = *texts[i].second;
        // The sum is the first position behind text a. Offset 0 with Count 10 overlaps a text at
        // 8, but one at 10 merely follows it.
        if (static_cast<size_t>(a.offset) + static_cast<size_t>(a.count) > texts[i].first) {
            out.Error("GeoAsciiParamsTag",
                      "the texts of " + KeyLabel(a.id) + " and " + KeyLabel(b.id) +
                          " overlap in GeoAsciiParamsTag",
                      Repair::Rewrite);
        }
    }
}

// Returns false only when the four header values are not all there. Other faults are reported and
// still return true, so that the entries get checked as well.
bool CheckHeader(const GeoDirectory &dir, Findings &out)
{
    const std::vector<unsigned short> &v = *dir.directory;
    if (v.size() < 4) {
        out.Error("GeoKeyDirectoryTag", "GeoKeyDirectoryTag (34735) holds " +
                                            std::to_string(v.size()) +
                                            " values, expected at least the header's 4");
        return false;
    }
    if (v[0] != 1) {
        out.Error("GeoKeyDirectoryTag",
                  "KeyDirectoryVersion is " + std::to_string(v[0]) + ", expected 1");
    }
    // A header that says neither version is mended by the version that
    // the keys need.
    if (v[1] != 1) {
        out.Error("GeoKeyDirectoryTag", "KeyRevision is " + std::to_string(v[1]) + ", expected 1",
                  Repair::KeyVersion, 1);
    }
    if (v[2] > 1) {
        out.Error("GeoKeyDirectoryTag",
                  "MinorRevision is " + std::to_string(v[2]) +
                      ", expected 0 (GeoTIFF 1.0) or 1 (GeoTIFF 1.1)",
                  Repair::KeyVersion, 1);
    }
    const size_t declared = v[3];
    // Counts whole entries only, as the division drops a partial one. With 18 values there is room
    // for (18 - 4) / 4 = 3 entries, so a declared 5 is reported with 4 + 4 * 5 = 24 values
    // expected. The subtraction cannot wrap, because sizes below 4 have returned above.
    const size_t room = (v.size() - 4) / 4;
    if (declared > room) {
        out.Error("GeoKeyDirectoryTag", "NumberOfKeys is " + std::to_string(declared) +
                                            " but GeoKeyDirectoryTag (34735) holds " +
                                            std::to_string(v.size()) + " values, room for " +
                                            std::to_string(room) + " entries; expected " +
                                            std::to_string(4 + 4 * declared) + " values or more");
    }
    return true;
}

void CheckModelTags(const GeoDirectory &dir, Findings &out)
{
    // This is the number of values, not of points; a tie point takes 6. An absent tag and an empty
    // one both give 0, so the test below also asks whether the tag is present.
    const size_t ties = dir.tie_points ? dir.tie_points->size() : 0;
    if (dir.tie_points && (ties == 0 || ties % 6 != 0)) {
        out.Error("ModelTiepointTag", "ModelTiepointTag (33922) holds " + std::to_string(ties) +
                                          " values, expected a multiple of 6 (I, J, K, X, Y, Z "
                                          "per tie point)");
    }
    if (dir.pixel_scale) {
        if (dir.pixel_scale->size() != 3) {
            out.Error("ModelPixelScaleTag", "ModelPixelScaleTag (33550) holds " +
                                                std::to_string(dir.pixel_scale->size()) +
                                                " values, expected 3 (ScaleX, ScaleY, ScaleZ)");
        }
        if (!dir.tie_points) {
            out.Error("ModelPixelScaleTag",
                      "ModelPixelScaleTag (33550) without ModelTiepointTag (33922): a pixel "
                      "scale needs a tie point");
        }
    }
    // The warning in the else branch is thus given only when neither a transformation nor a pixel
    // scale goes with at least one full tie point.
    if (dir.transformation) {
        if (dir.transformation->size() != 16) {
            out.Error("ModelTransformationTag", "ModelTransformationTag (34264) holds " +
                                                    std::to_string(dir.transformation->size()) +
                                                    " values, expected 16");
        }
        if (dir.pixel_scale) {
            out.Error("ModelTransformationTag",
                      "ModelTransformationTag (34264) together with ModelPixelScaleTag (33550), "
                      "expected one of them");
        }
        if (ties > 6) {
            out.Error("ModelTransformationTag", "ModelTransformationTag (34264) together with " +
                                                    std::to_string(ties / 6) +
                                                    " tie points, expected at most one");
        }
    } else if (dir.tie_points && !dir.pixel_scale && ties >= 6) {
        out.Warning("hazard.TiePointsWithoutScale",
                    "ModelTiepointTag (33922) holds " + std::to_string(ties / 6) +
                        " tie points without ModelPixelScaleTag or ModelTransformationTag: "
                        "readers that fit no grid to tie points find no georeferencing");
    }
}

} // namespace

// The stored types and the model tags are checked first because they do not depend on the key
// directory, whose absence ends the function early.
void CheckTags(const GeoDirectory &dir, Findings &out)
{
    CheckStoredTypes(dir, out);
    CheckModelTags(dir, out);
    if (!dir.directory) {
        // The directory can be in the file and still be absent from dir.directory, for instance
        // when libtiff drops it for its type. It is then not called missing, and CheckStoredTypes
        // has already judged its type.
        if (dir.stored.count(GeoKeyDirectoryTag) == 0) {
            out.Error("GeoKeyDirectoryTag",
                      "GeoTIFF tags without GeoKeyDirectoryTag (34735), expected the key "
                      "directory with at least GTModelTypeGeoKey and GTRasterTypeGeoKey");
        }
        return;
    }
    // CheckEntries depends on this result: a directory too short for its header has no entries to
    // judge.
    if (CheckHeader(dir, out))
        CheckEntries(dir, out);
}

} // namespace orvo::check
