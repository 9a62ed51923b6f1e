/*
 * Reads the raw GeoTIFF tags again through the handle's GetTag method and words each mismatch as a
 * sentence. The entries of the key directory are measured against the lengths of the directory
 * itself and of the two parameter tags, and each finding carries the key it affects.
 * CheckGeoTiffTags keeps only the sentences of those findings and adds the ones about the model
 * tags. The keys already parsed into the handle are not consulted, and nothing in it is changed.
 */
#include "directory_check.h"

#include <cmath>
#include <map>
#include <utility>

namespace orvo::tools {
namespace {

// A tag's values as GetTag hands them out (values, then spare room).
struct TagValues {
    int count = 0;
    void *values = nullptr;
    bool present = false;
    // An absent tag ends with a count of 0, so bounds tests against count work without asking for
    // present first.
    TagValues(ORVO *gt, int tag)
    {
        present = gt->Methods.GetTag(gt->Tif, tag, &count, &values) != 0 && values != nullptr;
        if (!present || count < 0)
            count = 0;
    }
    // The array belongs to this object, so a pointer from As is valid only while it lives. Copying
    // is deleted because two owners would free the same array.
    ~TagValues() { _ORVOFree(values); }
    TagValues(const TagValues &) = delete;
    TagValues &operator=(const TagValues &) = delete;
    // T must be the tag's own value type, as nothing here checks it: unsigned short for the key
    // directory, double for the model tags.
    template <typename T>
    const T *As() const
    {
        return static_cast<const T *>(values);
    }
};

std::string KeyLabel(int key)
{
    return std::string(ORVOKeyName(key)) + " (" + std::to_string(key) + ")";
}

std::string PastTheEnd(const std::string &label, int count, int offset, const char *type,
                       const char *tag, int tag_count)
{
    return label + ": its " + std::to_string(count) + " " + type + " values at " +
           std::to_string(offset) + " lie past the end of " + tag + " (" +
           std::to_string(tag_count) + " values)";
}

// Adds a problem that changes no key's values.
void Add(std::vector<KeyProblem> &problems, std::string text)
{
    problems.push_back({std::move(text), 0});
}

// For a problem that does change a key's values; the key is kept so that a caller of
// CheckKeyDirectory can tell which one.
void Add(std::vector<KeyProblem> &problems, int key, std::string text)
{
    problems.push_back({std::move(text), key});
}

void CheckEntries(ORVO *gt, std::vector<KeyProblem> &problems)
{
    TagValues dir(gt, GeoKeyDirectoryTag);
    if (!dir.present)
        return;
    // The key count is read from v[3] below, so fewer than four values must end the check here.
    if (dir.count < 4) {
        Add(problems, "GeoKeyDirectoryTag holds " + std::to_string(dir.count) +
                          " values, less than its header of 4: read as a directory "
                          "without keys");
        return;
    }
    const unsigned short *v = dir.As<unsigned short>();
    const int declared = v[3];
    // Entries take four values after the header of four, and a partial one is dropped: 14 values
    // give (14 - 4) / 4 = 2 entries.
    const int room = (dir.count - 4) / 4;
    if (declared > room) {
        Add(problems, "GeoKeyDirectoryTag names " + std::to_string(declared) +
                          " keys but holds entries for " + std::to_string(room) +
                          ": the count is cut short to " + std::to_string(room));
    }
    TagValues doubles(gt, GeoDoubleParamsTag);
    TagValues text(gt, GeoAsciiParamsTag);
    // The last value of the text tag is taken as its terminator and not counted as text.
    const int text_length = text.count > 0 ? text.count - 1 : 0;
    std::map<int, int> seen;
    int previous = -1;
    bool unordered = false;
    // The smaller of the two counts keeps every entry read below inside the array.
    const int entries = declared < room ? declared : room;
    for (int i = 1; i <= entries; ++i) {
        const unsigned short *e = v + 4 * i;
        const int key = e[0], location = e[1], count = e[2], offset = e[3];
        const std::string label = KeyLabel(key);
        // A repeated key also counts as out of order, since the comparison includes equality.
        if (key <= previous)
            unordered = true;
        previous = key;
        // Testing for exactly 2 reports a key once, however often it is repeated.
        if (++seen[key] == 2) {
            Add(problems, key,
                label + " is in the directory more than once: the last entry is used");
        }
        if (count == 0) {
            Add(problems, key, label + " has no values: not loaded");
            continue;
        }
        switch (location) {
        case 0:
            if (count != 1) {
                Add(problems, key,
                    label + " holds its value in its entry with a count of " +
                        std::to_string(count) + ": read as one value");
            }
            break;
        case GeoKeyDirectoryTag:
            // Offsets into the directory count from its first value, header included. Both numbers
            // are 16-bit, so their sum cannot overflow an int.
            if (offset + count > dir.count) {
                Add(problems, key,
                    PastTheEnd(label, count, offset, "SHORT", "GeoKeyDirectoryTag", dir.count));
            }
            break;
        case GeoDoubleParamsTag:
            // When the tag is absent its count is 0, so every entry that points there is reported.
            if (offset + count > doubles.count) {
                Add(problems, key,
                    PastTheEnd(label, count, offset, "DOUBLE", "GeoDoubleParamsTag",
                               doubles.count));
            }
            break;
        case GeoAsciiParamsTag:
            // With 10 characters of text, an entry at offset 8 with count 3 ends at 11, just past
            // the terminator, and is accepted; count 4 ends at 12 and is reported.
            if (offset + count != text_length + 1 && offset < text_length &&
                offset + count > text_length) {
                Add(problems, key,
                    label + ": its text runs past the end of GeoAsciiParamsTag and is cut short");
            }
            break;
        default:
            // No such entry gets here: ORVONew refuses a directory with an
            // entry whose values lie anywhere else.
            break;
        }
    }
    if (unordered) {
        Add(problems, "the keys of GeoKeyDirectoryTag are not in ascending order");
    }
}

void CheckModelTags(ORVO *gt, std::vector<std::string> &problems)
{
    TagValues scale(gt, ModelPixelScaleTag);
    if (scale.present) {
        const double *s = scale.As<double>();
        // The count is tested first so that s[0] and s[1] are read only when they exist. NaN is
        // not equal to 0.0, so the isfinite tests are what catch it.
        if (scale.count < 2 || s[0] == 0.0 || s[1] == 0.0 || !std::isfinite(s[0]) ||
            !std::isfinite(s[1])) {
            problems.push_back("ModelPixelScaleTag has a zero or missing X or Y scale: pixel "
                               "positions cannot be converted through it");
        }
    }
    TagValues ties(gt, ModelTiepointTag);
    if (ties.present && ties.count % 6 != 0) {
        problems.push_back("ModelTiepointTag holds " + std::to_string(ties.count) +
                           " values, not a whole number of tie points of 6");
    }
    TagValues matrix(gt, ModelTransformationTag);
    if (matrix.present && matrix.count != 16) {
        problems.push_back("ModelTransformationTag holds " + std::to_string(matrix.count) +
                           " values instead of 16");
    }
}

} // namespace

std::vector<KeyProblem> CheckKeyDirectory(ORVO *gt)
{
    std::vector<KeyProblem> problems;
    if (gt != nullptr && gt->Methods.GetTag != nullptr)
        CheckEntries(gt, problems);
    return problems;
}

std::vector<std::string> CheckGeoTiffTags(ORVO *gt)
{
    std::vector<std::string> problems;
    if (gt == nullptr || gt->Methods.GetTag == nullptr)
        return problems;
    // The texts are moved out of a temporary list that lives until the loop ends; the key numbers
    // are dropped.
    for (KeyProblem &problem : CheckKeyDirectory(gt))
        problems.push_back(std::move(problem.text));
    CheckModelTags(gt, problems);
    return problems;
}

} // namespace orvo::tools
