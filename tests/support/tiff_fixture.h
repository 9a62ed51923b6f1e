// Test fixtures shared by every test program:
//  - TempDir: a private temporary directory, removed with its contents.
//  - WriteTiff / OpenTiff: small real TIFF files written and read through
//    the library's XTIFF wrappers, with any GeoTIFF tags the test wants.
//  - TagStore: an in-memory stand-in for a TIFF file's tags, installed as
//    a handle's ORVOTIFFMethods, for directories libtiff would not write.
#ifndef ORVO_TESTS_SUPPORT_TIFF_FIXTURE_H
#define ORVO_TESTS_SUPPORT_TIFF_FIXTURE_H

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvo.h"

namespace orvo_test {

// A fresh directory under $ORVO_TEST_TMP (or /tmp when unset), removed
// recursively when the object is destroyed.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    // path() + "/" + name.
    std::string file(std::string_view name) const;

private:
    std::string path_;
};

// The GeoTIFF tags of a test file.  Empty vectors and an empty optional
// are not written.
struct GeoTags {
    std::vector<unsigned short> key_directory; // GeoKeyDirectoryTag 34735
    std::vector<double> double_params;         // GeoDoubleParamsTag 34736
    std::optional<std::string> ascii_params;   // GeoAsciiParamsTag 34737
    std::vector<double> tie_points;            // ModelTiepointTag 33922
    std::vector<double> pixel_scale;           // ModelPixelScaleTag 33550
    std::vector<double> transformation;        // ModelTransformationTag 34264
};

// One GeoKeyDirectoryTag entry.
struct KeyEntry {
    unsigned short key, location, count, offset;
};

// A GeoKeyDirectoryTag: header 1, 1, 0, entries.size(), the entries, then
// `values` (the SHORT values of location-34735 keys, or anything else).
std::vector<unsigned short> MakeKeyDirectory(const std::vector<KeyEntry> &entries,
                                             const std::vector<unsigned short> &values = {});

// Closes a TIFF with XTIFFClose.
struct TiffCloser {
    void operator()(TIFF *tif) const;
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// Opens a file with XTIFFOpen (tags registered); null on failure.
TiffPtr OpenTiff(const std::string &path, const char *mode = "r");

// Writes a 4x4 8-bit grey TIFF at path with XTIFFOpen.  `more`, when
// given, runs after `tags` were set and before the image is written, so a
// test can set further tags (or call ORVONewX/ORVOKeySet/ORVOWriteKeys on
// the open file).  Returns false when libtiff failed.
bool WriteTiff(const std::string &path, const GeoTags &tags = {},
               const std::function<void(TIFF *)> &more = {});

// Sets one GeoTIFF tag on an open file the way libtiff expects it.
void SetShortsTag(TIFF *tif, int tag, const std::vector<unsigned short> &v);
void SetDoublesTag(TIFF *tif, int tag, const std::vector<double> &v);
void SetAsciiTag(TIFF *tif, int tag, const std::string &text);

// Reads one tag straight from libtiff (nullopt when the file lacks it).
std::optional<std::vector<unsigned short>> GetShortsTag(TIFF *tif, int tag);
std::optional<std::vector<double>> GetDoublesTag(TIFF *tif, int tag);
std::optional<std::string> GetAsciiTag(TIFF *tif, int tag);

// Reads all GeoTIFF tags of a file (opened and closed here).
std::optional<GeoTags> ReadGeoTags(const std::string &path);

// An in-memory tag store that serves a handle's GetTag, SetTag and
// GetTagType.  Values are kept per tag as raw bytes of the tag's type;
// GetTag hands out a _ORVOcalloc block with the values followed by 1000
// zero-filled spare values (text: the string, its NUL, then 1000 zeros),
// exactly as the libtiff callbacks do.  Tag types follow the GeoTIFF
// mapping (34735 SHORT, 34737 ASCII, the other five tags DOUBLE) unless
// SetType overrides them.
//
// The store identifies itself through the handle's Tif pointer, which is
// set to the store's address (so never pass it to libtiff).
class TagStore {
public:
    TagStore();
    TagStore(const TagStore &) = delete;
    TagStore &operator=(const TagStore &) = delete;

    void SetShorts(int tag, std::vector<unsigned short> values);
    void SetDoubles(int tag, std::vector<double> values);
    void SetAscii(int tag, std::string text);
    void SetType(int tag, int type);
    void Erase(int tag);
    bool Has(int tag) const;

    std::optional<std::vector<unsigned short>> Shorts(int tag) const;
    std::optional<std::vector<double>> Doubles(int tag) const;
    std::optional<std::string> Ascii(int tag) const;

    // Number of SetTag calls received for a tag (and in total).
    int SetCalls(int tag) const;
    int SetCalls() const;

    // The TIFF pointer standing for this store.
    TIFF *tif();
    // A method table whose callbacks serve this store.
    ORVOTIFFMethods methods() const;
    // A new handle on this store, loading through its methods when load is
    // non-zero (null when the library refuses the directory).
    ORVO *NewHandle(int load = 1);
    // Points an existing handle's Tif and Methods at this store.
    void Install(ORVO *gt);

    // The same table for a TIFF pointer obtained from tif(); null when the
    // pointer is not a store.
    static TagStore *From(TIFF *tif);

private:
    struct Value {
        int count = 0;
        std::vector<unsigned char> bytes;
    };
    int TypeOf(int tag) const;
    static int GetTagCb(TIFF *tif, int tag, int *count, void **value);
    static int SetTagCb(TIFF *tif, int tag, int count, void *value);
    static int GetTagTypeCb(TIFF *tif, int tag);

    unsigned magic_;
    std::map<int, Value> values_;
    std::map<int, int> types_;
    std::map<int, int> set_calls_;
};

// Deletes a handle with ORVOFree.
struct HandleDeleter {
    void operator()(ORVO *gt) const { ORVOFree(gt); }
};
using HandlePtr = std::unique_ptr<ORVO, HandleDeleter>;

} // namespace orvo_test

#endif
