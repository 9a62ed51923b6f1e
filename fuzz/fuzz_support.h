// Helpers shared by the fuzz targets: an in-memory stand-in for a TIFF
// file's tags served through ORVOTIFFMethods, a reader over the fuzz input,
// a TIFF file held in memory for XTIFFClientOpen, and a directory of small
// EPSG tables for the lookups.
#ifndef ORVO_FUZZ_FUZZ_SUPPORT_H
#define ORVO_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "orvo.h"

namespace orvo_fuzz {

// Takes little-endian fields from the front of the input; once the input
// runs out every field reads as zero.
class ByteReader {
public:
    ByteReader(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }
    size_t remaining() const { return size_ - pos_; }

    uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t u16()
    {
        const uint16_t lo = u8();
        return static_cast<uint16_t>(lo | (u8() << 8));
    }
    uint32_t u32()
    {
        const uint32_t lo = u16();
        return lo | (static_cast<uint32_t>(u16()) << 16);
    }
    double f64()
    {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= static_cast<uint64_t>(u8()) << (8 * i);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // Up to n bytes (fewer when the input ends).
    std::string bytes(size_t n)
    {
        n = n < remaining() ? n : remaining();
        std::string out(reinterpret_cast<const char *>(data_ + pos_), n);
        pos_ += n;
        return out;
    }
    std::string rest() { return bytes(remaining()); }

private:
    const uint8_t *data_;
    size_t size_;
    size_t pos_ = 0;
};

// The tags of one pretend TIFF file.  GetTag hands out a _ORVOcalloc block
// holding the values and 1000 zero-filled spare values, as the libtiff
// callbacks do; a text tag ends at its first NUL, as libtiff's strings do.
// The store is reached through the handle's Tif pointer, which is set to
// the store's address.
class TagStore {
public:
    struct Tag {
        int count = 0;
        std::vector<unsigned char> bytes;
    };

    void SetShorts(int tag, const std::vector<uint16_t> &v)
    {
        Put(tag, static_cast<int>(v.size()), v.data(), v.size() * 2);
    }
    void SetDoubles(int tag, const std::vector<double> &v)
    {
        Put(tag, static_cast<int>(v.size()), v.data(), v.size() * 8);
    }
    void SetAscii(int tag, const std::string &text)
    {
        const std::string s(text.c_str()); // up to the first NUL
        Put(tag, static_cast<int>(s.size() + 1), s.c_str(), s.size() + 1);
    }
    void Erase(int tag) { tags_.erase(tag); }
    const std::map<int, Tag> &tags() const { return tags_; }
    bool operator==(const TagStore &other) const
    {
        if (tags_.size() != other.tags_.size())
            return false;
        for (const auto &[tag, value] : tags_) {
            auto it = other.tags_.find(tag);
            if (it == other.tags_.end() || it->second.count != value.count ||
                it->second.bytes != value.bytes)
                return false;
        }
        return true;
    }

    TIFF *tif() { return reinterpret_cast<TIFF *>(this); }
    static ORVOTIFFMethods methods() { return {GetTagCb, SetTagCb, GetTagTypeCb}; }
    void Install(ORVO *gt)
    {
        gt->Tif = tif();
        gt->Methods = methods();
    }

    static int TypeOf(int tag)
    {
        switch (tag) {
        case GeoKeyDirectoryTag: return TYPE_SHORT;
        case GeoAsciiParamsTag: return TYPE_ASCII;
        case GeoDoubleParamsTag:
        case ModelPixelScaleTag:
        case ModelTiepointTag:
        case ModelTransformationTag:
        case IntergraphMatrixTag: return TYPE_DOUBLE;
        default: return TYPE_UNKNOWN;
        }
    }

private:
    void Put(int tag, int count, const void *src, size_t n)
    {
        Tag &t = tags_[tag];
        t.count = count;
        t.bytes.assign(static_cast<const unsigned char *>(src),
                       static_cast<const unsigned char *>(src) + n);
    }
    static int GetTagCb(TIFF *tif, int tag, int *count, void **value)
    {
        auto *self = reinterpret_cast<TagStore *>(tif);
        auto it = self->tags_.find(tag);
        if (it == self->tags_.end())
            return 0;
        const int size = TagTypeSize[TypeOf(tag)];
        const size_t total = it->second.bytes.size() + static_cast<size_t>(1000) * size;
        void *block = _ORVOcalloc(static_cast<int>(total));
        if (block == nullptr)
            return 0;
        if (!it->second.bytes.empty())
            std::memcpy(block, it->second.bytes.data(), it->second.bytes.size());
        *count = it->second.count;
        *value = block;
        return 1;
    }
    static int SetTagCb(TIFF *tif, int tag, int count, void *value)
    {
        auto *self = reinterpret_cast<TagStore *>(tif);
        const int type = TypeOf(tag);
        if (type == TYPE_ASCII) {
            self->SetAscii(tag, static_cast<const char *>(value));
            return 1;
        }
        // As libtiff does, the count travels as a 16-bit value.
        count = static_cast<uint16_t>(count);
        self->Put(tag, count, value, static_cast<size_t>(count) * TagTypeSize[type]);
        return 1;
    }
    static int GetTagTypeCb(TIFF *, int tag) { return TypeOf(tag); }

    std::map<int, Tag> tags_;
};

// A print callback that appends every piece to a std::string.
inline int AppendText(const char *text, void *aux)
{
    static_cast<std::string *>(aux)->append(text);
    return 0;
}

// A scan callback over a text split into lines: each call hands out the
// next line without its line end and leading blanks, cut to fit the
// reader's buffer; after the last line it leaves the buffer empty and
// returns EOF.
class LineSource {
public:
    explicit LineSource(std::string text) : text_(std::move(text)) {}
    static int Scan(char *buf, void *aux)
    {
        auto *self = static_cast<LineSource *>(aux);
        buf[0] = '\0';
        if (self->pos_ >= self->text_.size())
            return EOF;
        size_t end = self->text_.find('\n', self->pos_);
        if (end == std::string::npos)
            end = self->text_.size();
        size_t start = self->pos_;
        self->pos_ = end + 1;
        while (start < end && (self->text_[start] == ' ' || self->text_[start] == '\t'))
            ++start;
        size_t n = end - start;
        if (n > ORVO_SCAN_BUFFER_SIZE - 1)
            n = ORVO_SCAN_BUFFER_SIZE - 1;
        std::memcpy(buf, self->text_.data() + start, n);
        buf[n] = '\0';
        return static_cast<int>(n);
    }

private:
    std::string text_;
    size_t pos_ = 0;
};

// A read-only TIFF file in memory for XTIFFClientOpen.
class MemoryTiff {
public:
    MemoryTiff(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    TIFF *Open();

private:
    static tmsize_t Read(thandle_t h, void *buf, tmsize_t n);
    static tmsize_t Write(thandle_t, void *, tmsize_t) { return 0; }
    static toff_t Seek(thandle_t h, toff_t off, int whence);
    static int Close(thandle_t) { return 0; }
    static toff_t Size(thandle_t h) { return static_cast<MemoryTiff *>(h)->size_; }
    static int Map(thandle_t, void **, toff_t *) { return 0; }
    static void Unmap(thandle_t, void *, toff_t) {}

    const uint8_t *data_;
    size_t size_;
    uint64_t pos_ = 0;
};

// Silences libtiff's warnings and errors (malformed files are the point).
void SilenceLibtiff();

// A directory holding small EPSG tables: the bundled tables cut down to
// their header, their first rows and the rows of codes the seeds use.
// Empty (lookups then fail) when the bundled tables are missing.  Made
// once per process; its path stays valid for the process's life.
const std::string &SmallCsvDir();
// Installs a filename hook that points every table lookup at SmallCsvDir.
void UseSmallCsvTables();

// Reports a property a target found broken, as "TARGET: WHAT" on the
// sanitizer's report stream (which fuzz/run keeps open) and on stderr,
// and aborts so that the input is kept.
[[noreturn]] void Fail(const char *target, const char *what);

// Writes bytes to a file; false on failure.
bool WriteFile(const std::string &path, const std::string &bytes);

} // namespace orvo_fuzz

#endif
