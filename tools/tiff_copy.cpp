#include "tiff_copy.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "tool_support.h"

namespace orvo::tools {

// Suitable for DirectoryEdit::drop_tags, which only CustomTags consults. A tag in kHandledTags is
// copied whatever drop_tags says; none of the tags in these two sets is listed there.
const std::set<uint32_t> kGeoKeyTags = {GeoKeyDirectoryTag, GeoDoubleParamsTag, GeoAsciiParamsTag};
const std::set<uint32_t> kModelTags = {ModelPixelScaleTag, ModelTiepointTag, ModelTransformationTag,
                                       IntergraphMatrixTag};

namespace {

// Tags that hold file offsets of other structures; their values would
// point into the input file.
bool IsSubDirectoryTag(uint32_t tag)
{
    // Private tags of this kind are not listed; CustomTags recognises them by their IFD data type.
    return tag == TIFFTAG_SUBIFD || tag == TIFFTAG_EXIFIFD || tag == TIFFTAG_GPSIFD ||
           tag == TIFFTAG_INTEROPERABILITYIFD;
}

// Tags copied by CopyKnownTags with their documented TIFFGetField forms,
// or written by libtiff itself; the generic copy skips them.
const uint32_t kHandledTags[] = {
    TIFFTAG_SUBFILETYPE,         TIFFTAG_IMAGEWIDTH,       TIFFTAG_IMAGELENGTH,
    TIFFTAG_IMAGEDEPTH,          TIFFTAG_BITSPERSAMPLE,    TIFFTAG_COMPRESSION,
    TIFFTAG_PHOTOMETRIC,         TIFFTAG_THRESHHOLDING,    TIFFTAG_FILLORDER,
    TIFFTAG_ORIENTATION,         TIFFTAG_SAMPLESPERPIXEL,  TIFFTAG_MINSAMPLEVALUE,
    TIFFTAG_MAXSAMPLEVALUE,      TIFFTAG_PLANARCONFIG,     TIFFTAG_RESOLUTIONUNIT,
    TIFFTAG_SAMPLEFORMAT,        TIFFTAG_YCBCRPOSITIONING, TIFFTAG_XRESOLUTION,
    TIFFTAG_YRESOLUTION,         TIFFTAG_XPOSITION,        TIFFTAG_YPOSITION,
    TIFFTAG_SMINSAMPLEVALUE,     TIFFTAG_SMAXSAMPLEVALUE,  TIFFTAG_PAGENUMBER,
    TIFFTAG_HALFTONEHINTS,       TIFFTAG_YCBCRSUBSAMPLING, TIFFTAG_DOTRANGE,
    TIFFTAG_EXTRASAMPLES,        TIFFTAG_COLORMAP,         TIFFTAG_TRANSFERFUNCTION,
    TIFFTAG_REFERENCEBLACKWHITE, TIFFTAG_ROWSPERSTRIP,     TIFFTAG_TILEWIDTH,
    TIFFTAG_TILELENGTH,          TIFFTAG_TILEDEPTH,        TIFFTAG_PREDICTOR,
    TIFFTAG_JPEGTABLES,          TIFFTAG_GROUP3OPTIONS,    TIFFTAG_GROUP4OPTIONS,
    TIFFTAG_STRIPOFFSETS,        TIFFTAG_STRIPBYTECOUNTS,  TIFFTAG_TILEOFFSETS,
    TIFFTAG_TILEBYTECOUNTS,      TIFFTAG_INKNAMES,         TIFFTAG_SUBIFD,
    TIFFTAG_NUMBEROFINKS,
};

// Tags the copy need not carry: the output's own image data offsets and
// sizes, and the input's free-space map (offsets into the input), which
// libtiff does not read.
bool IsFileLayoutTag(uint32_t tag)
{
    return tag == TIFFTAG_STRIPOFFSETS || tag == TIFFTAG_STRIPBYTECOUNTS ||
           tag == TIFFTAG_TILEOFFSETS || tag == TIFFTAG_TILEBYTECOUNTS ||
           tag == TIFFTAG_FREEOFFSETS || tag == TIFFTAG_FREEBYTECOUNTS;
}

// Older tags that libtiff reads into a newer one, which carries their
// value: Matteing into ExtraSamples, DataType into SampleFormat.
uint32_t NewerFormOf(uint32_t tag)
{
    switch (tag) {
    case 32995: return TIFFTAG_EXTRASAMPLES;
    case 32996: return TIFFTAG_SAMPLEFORMAT;
    default: return tag;
    }
}

// A tag listed in kHandledTags is passed over by CustomTags without a message. Anything added to
// the table must therefore be copied or refused in KnownTags, or be written by libtiff, or it
// would vanish from the copy unnoticed.
bool IsHandled(uint32_t tag)
{
    return std::find(std::begin(kHandledTags), std::end(kHandledTags), tag) !=
           std::end(kHandledTags);
}

class Copier {
public:
    Copier(TIFF *in, const std::string &in_name, TIFF *out) : in_(in), out_(out), name_(in_name) {}

    bool Ok() const { return ok_; }

    void Fail(const std::string &what)
    {
        // Nothing sets ok_ back to true, so one failure decides the outcome for the whole
        // directory.
        Report(name_, what);
        ok_ = false;
    }

    // A tag the copy refused, with the reason: the final check of every
    // tag does not name it again with a reason of its own.
    void FailTag(uint32_t tag, const std::string &what)
    {
        refused_.insert(tag);
        Fail(what);
    }

    // A set that libtiff refused has been reported by libtiff.
    void Check(int set_result, uint32_t tag)
    {
        if (!set_result) {
            FailTag(tag, "tag " + std::to_string(tag) + " could not be copied");
            return;
        }
        copied_.insert(tag);
    }

    // A tag whose value is the one a reader assumes without it: nothing is
    // lost when the copy leaves it out.
    void Unneeded(uint32_t tag) { copied_.insert(tag); }

    bool Copied(uint32_t tag) const { return copied_.count(tag) != 0; }

    // T must be the exact type libtiff stores for the tag, since TIFFGetField writes through an
    // untyped variadic pointer: a uint16_t variable for a 32-bit tag would be overrun. A tag the
    // input lacks is skipped without an error.
    template <typename T>
    void One(uint32_t tag)
    {
        T value{};
        if (TIFFGetField(in_, tag, &value))
            Check(TIFFSetField(out_, tag, value), tag);
    }

    void Pair16(uint32_t tag)
    {
        uint16_t a = 0, b = 0;
        if (TIFFGetField(in_, tag, &a, &b))
            Check(TIFFSetField(out_, tag, a, b), tag);
    }

    void FloatArray(uint32_t tag)
    {
        // libtiff lends a pointer to its own array, which must not be freed here. The length is
        // not passed, as libtiff knows it from the tag.
        float *values = nullptr;
        if (TIFFGetField(in_, tag, &values))
            Check(TIFFSetField(out_, tag, values), tag);
    }

    void KnownTags(bool tiled)
    {
        // Compression first: it installs the codec whose own tags follow.
        One<uint16_t>(TIFFTAG_COMPRESSION);
        for (uint32_t tag :
             {TIFFTAG_SUBFILETYPE, TIFFTAG_IMAGEWIDTH, TIFFTAG_IMAGELENGTH, TIFFTAG_IMAGEDEPTH}) {
            One<uint32_t>(tag);
        }
        for (uint32_t tag :
             {TIFFTAG_BITSPERSAMPLE, TIFFTAG_PHOTOMETRIC, TIFFTAG_THRESHHOLDING, TIFFTAG_FILLORDER,
              TIFFTAG_ORIENTATION, TIFFTAG_SAMPLESPERPIXEL, TIFFTAG_MINSAMPLEVALUE,
              TIFFTAG_MAXSAMPLEVALUE, TIFFTAG_PLANARCONFIG, TIFFTAG_RESOLUTIONUNIT,
              TIFFTAG_SAMPLEFORMAT, TIFFTAG_YCBCRPOSITIONING}) {
            One<uint16_t>(tag);
        }
        // libtiff keeps the number of inks, and the fax codec its line
        // counts, outside the list of tags it read.
        One<uint16_t>(TIFFTAG_NUMBEROFINKS);
        for (uint32_t tag :
             {TIFFTAG_XRESOLUTION, TIFFTAG_YRESOLUTION, TIFFTAG_XPOSITION, TIFFTAG_YPOSITION}) {
            One<float>(tag);
        }
        One<double>(TIFFTAG_SMINSAMPLEVALUE);
        One<double>(TIFFTAG_SMAXSAMPLEVALUE);
        for (uint32_t tag : {TIFFTAG_PAGENUMBER, TIFFTAG_HALFTONEHINTS, TIFFTAG_YCBCRSUBSAMPLING,
                             TIFFTAG_DOTRANGE}) {
            Pair16(tag);
        }
        FloatArray(TIFFTAG_REFERENCEBLACKWHITE);

        uint16_t extra_count = 0;
        uint16_t *extra = nullptr;
        if (TIFFGetField(in_, TIFFTAG_EXTRASAMPLES, &extra_count, &extra)) {
            Check(TIFFSetField(out_, TIFFTAG_EXTRASAMPLES, extra_count, extra),
                  TIFFTAG_EXTRASAMPLES);
        }
        uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
        if (TIFFGetField(in_, TIFFTAG_COLORMAP, &red, &green, &blue)) {
            Check(TIFFSetField(out_, TIFFTAG_COLORMAP, red, green, blue), TIFFTAG_COLORMAP);
        }
        // libtiff fills one or three curves, as the samples ask, and reads
        // back as many.
        uint16_t *curve[3] = {nullptr, nullptr, nullptr};
        if (TIFFGetField(in_, TIFFTAG_TRANSFERFUNCTION, &curve[0], &curve[1], &curve[2])) {
            Check(TIFFSetField(out_, TIFFTAG_TRANSFERFUNCTION, curve[0], curve[1], curve[2]),
                  TIFFTAG_TRANSFERFUNCTION);
        }

        if (tiled) {
            for (uint32_t tag : {TIFFTAG_TILEWIDTH, TIFFTAG_TILELENGTH, TIFFTAG_TILEDEPTH}) {
                One<uint32_t>(tag);
            }
            // Tiled data has no rows per strip; libtiff reads past the tag.
            Unneeded(TIFFTAG_ROWSPERSTRIP);
        } else {
            One<uint32_t>(TIFFTAG_ROWSPERSTRIP);
        }
        CodecTags();

        char *inks = nullptr;
        if (TIFFGetField(in_, TIFFTAG_INKNAMES, &inks)) {
            FailTag(TIFFTAG_INKNAMES, "the InkNames tag cannot be copied");
        }
    }

    // Announces n SubIFDs on the output: libtiff writes the next n
    // directories as SubIFDs of this one and fills in their offsets.
    void SubDirectories(uint16_t n)
    {
        if (n == 0)
            return;
        // The zeros only reserve room for the offsets. libtiff copies the array, so the vector may
        // go when this returns. The caller must write exactly n SubIFDs next.
        std::vector<uint64_t> placeholders(n, 0);
        Check(TIFFSetField(out_, TIFFTAG_SUBIFD, n, placeholders.data()), TIFFTAG_SUBIFD);
    }

    // The tags of the compression scheme that raw data depends on.
    void CodecTags()
    {
        uint16_t compression = COMPRESSION_NONE;
        TIFFGetField(in_, TIFFTAG_COMPRESSION, &compression);
        uint16_t predictor = 1;
        if (TIFFGetField(in_, TIFFTAG_PREDICTOR, &predictor)) {
            if (predictor != 1) {
                Check(TIFFSetField(out_, TIFFTAG_PREDICTOR, predictor), TIFFTAG_PREDICTOR);
            } else {
                Unneeded(TIFFTAG_PREDICTOR);
            }
        }
        if (compression == COMPRESSION_JPEG) {
            uint32_t size = 0;
            void *tables = nullptr;
            if (TIFFGetField(in_, TIFFTAG_JPEGTABLES, &size, &tables)) {
                if (size > 0) {
                    Check(TIFFSetField(out_, TIFFTAG_JPEGTABLES, size, tables), TIFFTAG_JPEGTABLES);
                } else {
                    Unneeded(TIFFTAG_JPEGTABLES);
                }
            }
        }
        const bool fax =
            compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTRLEW ||
            compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4;
        if (compression == COMPRESSION_CCITTFAX3)
            One<uint32_t>(TIFFTAG_GROUP3OPTIONS);
        if (compression == COMPRESSION_CCITTFAX4)
            One<uint32_t>(TIFFTAG_GROUP4OPTIONS);
        if (fax) {
            One<uint32_t>(TIFFTAG_BADFAXLINES);
            One<uint16_t>(TIFFTAG_CLEANFAXDATA);
            One<uint32_t>(TIFFTAG_CONSECUTIVEBADFAXLINES);
        }
        // A codec's tag in data of another compression, which libtiff
        // meets as unknown, describes nothing in the data.
        for (uint32_t tag : {TIFFTAG_PREDICTOR, TIFFTAG_JPEGTABLES, TIFFTAG_GROUP3OPTIONS,
                             TIFFTAG_GROUP4OPTIONS}) {
            const TIFFField *field = TIFFFindField(in_, tag, TIFF_ANY);
            if (field != nullptr && TIFFFieldIsAnonymous(field))
                Unneeded(tag);
        }
    }

    // Every tag of the input directory's entries must have reached the
    // copy (or be left out by the edit): libtiff keeps some tags where
    // neither the known-tag copy nor its list of tags read finds them.
    void EveryTagCopied(const std::vector<uint32_t> &file_tags, const DirectoryEdit *edit)
    {
        // A tag libtiff dropped with a warning fails the run already, with
        // libtiff's own words.
        if (DataLossCount() != 0)
            return;
        for (uint32_t tag : file_tags) {
            if (IsFileLayoutTag(tag) || Copied(NewerFormOf(tag)) || refused_.count(tag) != 0)
                continue;
            if (edit != nullptr && edit->drop_tags.count(tag) != 0)
                continue;
            const TIFFField *field = TIFFFieldWithTag(in_, tag);
            const bool named =
                field != nullptr && !TIFFFieldIsAnonymous(field) && TIFFFieldName(field) != nullptr;
            Fail("tag " + std::to_string(tag) +
                 (named ? std::string(" (") + TIFFFieldName(field) + ")" : std::string()) +
                 " cannot be copied: libtiff does not hand out its value");
        }
    }

    // Every other tag the directory holds, by the storage libtiff uses.
    void CustomTags(const DirectoryEdit *edit)
    {
        const int count = TIFFGetTagListCount(in_);
        for (int i = 0; i < count; ++i) {
            const uint32_t tag = TIFFGetTagListEntry(in_, i);
            if (IsHandled(tag))
                continue;
            if (edit != nullptr && edit->drop_tags.count(tag) != 0)
                continue;
            const TIFFField *field = TIFFFieldWithTag(in_, tag);
            if (field == nullptr) {
                FailTag(tag, "tag " + std::to_string(tag) + " cannot be read for copying");
                continue;
            }
            const TIFFDataType type = TIFFFieldDataType(field);
            if (IsSubDirectoryTag(tag) || type == TIFF_IFD || type == TIFF_IFD8) {
                FailTag(tag, "tag " + std::to_string(tag) +
                                 " points to a directory of its own (EXIF, GPS or private), "
                                 "which cannot be copied");
                continue;
            }
            if (TIFFFieldIsAnonymous(field) && !RegisterOnOutput(tag, type)) {
                continue;
            }
            if (TIFFFindField(out_, tag, TIFF_ANY) == nullptr) {
                FailTag(tag, "tag " + std::to_string(tag) +
                                 " is unknown to libtiff on the "
                                 "output and cannot be copied");
                continue;
            }
            CopyCustom(tag, field, type);
        }
    }

    // A tag libtiff met in the input without knowing it: the output learns
    // it in the same form (any count, passed with the values), so that
    // private tags survive the copy.
    bool RegisterOnOutput(uint32_t tag, TIFFDataType type)
    {
        if (TIFFFindField(out_, tag, TIFF_ANY) != nullptr)
            return true;
        // libtiff keeps the name pointer for the life of the file.
        static std::deque<std::string> names;
        names.push_back("Tag " + std::to_string(tag));
        TIFFFieldInfo info = {tag, TIFF_VARIABLE2,     TIFF_VARIABLE2, type, FIELD_CUSTOM, 1,
                              1,   names.back().data()};
        if (TIFFMergeFieldInfo(out_, &info, 1) != 0) {
            FailTag(tag, "tag " + std::to_string(tag) + " could not be registered");
            return false;
        }
        return true;
    }

    void CopyCustom(uint32_t tag, const TIFFField *field, TIFFDataType type)
    {
        if (TIFFFieldPassCount(field)) {
            void *data = nullptr;
            if (TIFFFieldSetGetCountSize(field) == 4) {
                uint32_t n = 0;
                if (TIFFGetField(in_, tag, &n, &data)) {
                    Check(TIFFSetField(out_, tag, n, data), tag);
                }
            } else {
                uint16_t n = 0;
                if (TIFFGetField(in_, tag, &n, &data)) {
                    Check(TIFFSetField(out_, tag, n, data), tag);
                }
            }
            return;
        }
        if (type == TIFF_ASCII || TIFFFieldReadCount(field) != 1) {
            // Text and fixed-size arrays travel as a pointer.
            void *data = nullptr;
            if (TIFFGetField(in_, tag, &data))
                Check(TIFFSetField(out_, tag, data), tag);
            return;
        }
        switch (type) {
        case TIFF_BYTE:
        case TIFF_UNDEFINED: One<uint8_t>(tag); break;
        case TIFF_SBYTE: One<int8_t>(tag); break;
        case TIFF_SHORT: One<uint16_t>(tag); break;
        case TIFF_SSHORT: One<int16_t>(tag); break;
        case TIFF_LONG: One<uint32_t>(tag); break;
        case TIFF_SLONG: One<int32_t>(tag); break;
        case TIFF_LONG8: One<uint64_t>(tag); break;
        case TIFF_SLONG8: One<int64_t>(tag); break;
        case TIFF_FLOAT: One<float>(tag); break;
        case TIFF_DOUBLE: One<double>(tag); break;
        case TIFF_RATIONAL:
        case TIFF_SRATIONAL:
            if (TIFFFieldSetGetSize(field) == 8) {
                One<double>(tag);
            } else {
                One<float>(tag);
            }
            break;
        default: FailTag(tag, "tag " + std::to_string(tag) + " has a type that cannot be copied");
        }
    }

    void ImageData(std::uint64_t in_size)
    {
        const bool tiled = TIFFIsTiled(in_);
        const char *unit = tiled ? "tile" : "strip";
        const uint32_t count = tiled ? TIFFNumberOfTiles(in_) : TIFFNumberOfStrips(in_);
        const uint32_t out_count = tiled ? TIFFNumberOfTiles(out_) : TIFFNumberOfStrips(out_);
        if (count != out_count) {
            Fail(std::string("the copy would not have the same ") + unit + " layout");
            return;
        }
        // The output gets its offset and size arrays even when no block
        // has data: a sparse input stays sparse, and readable.
        if (count > 0 && !TIFFWriteCheck(out_, tiled ? 1 : 0, name_.c_str())) {
            ok_ = false; // libtiff has reported why
            return;
        }
        std::vector<unsigned char> buffer;
        for (uint32_t i = 0; i < count && ok_; ++i) {
            int err = 0;
            const std::uint64_t size = TIFFGetStrileByteCountWithErr(in_, i, &err);
            if (err) {
                Fail(std::string("cannot read the size of ") + unit + " " + std::to_string(i));
                return;
            }
            if (size == 0)
                continue; // never written: stays absent (offset and size 0)
            if (size > in_size) {
                Fail(std::string(unit) + " " + std::to_string(i) +
                     " runs past the end of the file");
                return;
            }
            buffer.resize(static_cast<size_t>(size));
            const tmsize_t want = static_cast<tmsize_t>(size);
            const tmsize_t got = tiled ? TIFFReadRawTile(in_, i, buffer.data(), want)
                                       : TIFFReadRawStrip(in_, i, buffer.data(), want);
            if (got != want) {
                Fail(std::string("cannot read ") + unit + " " + std::to_string(i));
                return;
            }
            const tmsize_t put = tiled ? TIFFWriteRawTile(out_, i, buffer.data(), got)
                                       : TIFFWriteRawStrip(out_, i, buffer.data(), got);
            if (put != got) {
                ok_ = false; // libtiff has reported the write error
                return;
            }
        }
    }

private:
    TIFF *in_;
    TIFF *out_;
    const std::string &name_;
    bool ok_ = true;
    std::set<uint32_t> copied_;  // tags set on the output
    std::set<uint32_t> refused_; // tags reported as not copied
};

} // namespace

// Yields "wl" for a little-endian classic file and "wb8" for a big-endian BigTIFF. The byte order
// has to match because raw strips are not swapped: uncompressed 16-bit samples would otherwise
// read back with their bytes reversed.
std::string OutputModeFor(TIFF *in)
{
    std::string mode = "w";
    mode += TIFFIsBigEndian(in) ? 'b' : 'l';
    if (TIFFIsBigTIFF(in))
        mode += '8';
    return mode;
}

namespace {

// The SubIFD offsets of the current directory of `in`.
std::vector<uint64_t> SubDirectoryOffsets(TIFF *in)
{
    uint16_t count = 0;
    uint64_t *offsets = nullptr;
    if (!TIFFGetField(in, TIFFTAG_SUBIFD, &count, &offsets) || offsets == nullptr) {
        return {};
    }
    // A copy is needed because libtiff owns the array and releases it when the input moves to
    // another directory, as CopyDirectory does while still using the offsets.
    return std::vector<uint64_t>(offsets, offsets + count);
}

// The tags of the entries of the current directory of `in`, as the file
// holds them (libtiff offers no list of every tag it read).  Empty when
// the entries cannot be read again.
std::vector<uint32_t> DirectoryEntryTags(TIFF *in, std::uint64_t in_size)
{
    const int fd = TIFFFileno(in);
    const bool big = TIFFIsBigTIFF(in) != 0;
    const bool swapped = TIFFIsByteSwapped(in) != 0;
    const uint64_t offset = TIFFCurrentDirOffset(in);
    const auto read_at = [&](uint64_t at, void *buf, size_t n) {
        return at <= in_size && n <= in_size - at &&
               pread(fd, buf, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
    };
    uint64_t count = 0;
    if (big) {
        if (!read_at(offset, &count, 8))
            return {};
        if (swapped)
            TIFFSwabLong8(&count);
    } else {
        uint16_t count16 = 0;
        if (!read_at(offset, &count16, 2))
            return {};
        if (swapped)
            TIFFSwabShort(&count16);
        count = count16;
    }
    const uint64_t first = offset + (big ? 8 : 2);
    const uint64_t entry_size = big ? 20 : 12;
    if (first > in_size || count > (in_size - first) / entry_size)
        return {};
    std::vector<unsigned char> entries(static_cast<size_t>(count * entry_size));
    if (!read_at(first, entries.data(), entries.size()))
        return {};
    std::vector<uint32_t> tags;
    for (uint64_t i = 0; i < count; ++i) {
        uint16_t tag = 0;
        std::memcpy(&tag, entries.data() + i * entry_size, 2);
        if (swapped)
            TIFFSwabShort(&tag);
        tags.push_back(tag);
    }
    return tags;
}

// One directory, without its SubIFDs; `subifds` of them are announced.
bool CopyOne(TIFF *in, const std::string &in_name, std::uint64_t in_size, TIFF *out,
             const DirectoryEdit *edit, uint16_t subifds)
{
    const int errors_before = TiffErrorCount();
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetField(in, TIFFTAG_COMPRESSION, &compression);
    if (compression == COMPRESSION_OJPEG) {
        Report(in_name, "old-style JPEG compression cannot be copied");
        return false;
    }
    Copier copier(in, in_name, out);
    copier.KnownTags(TIFFIsTiled(in));
    copier.SubDirectories(subifds);
    copier.CustomTags(edit);
    copier.EveryTagCopied(DirectoryEntryTags(in, in_size), edit);
    if (copier.Ok() && edit != nullptr && edit->add_tags && !edit->add_tags(out)) {
        return false;
    }
    if (copier.Ok())
        copier.ImageData(in_size);
    if (!copier.Ok())
        return false;
    if (!TIFFWriteDirectory(out))
        return false;
    return TiffErrorCount() == errors_before;
}

} // namespace

bool CopyDirectory(TIFF *in, const std::string &in_name, std::uint64_t in_size, TIFF *out,
                   const DirectoryEdit *edit, bool *visited_sub_directories)
{
    if (visited_sub_directories != nullptr)
        *visited_sub_directories = false;
    // Read first, while the input still stands on the main directory. The count came from a
    // uint16_t, so the cast below loses nothing.
    const std::vector<uint64_t> subifds = SubDirectoryOffsets(in);
    if (!CopyOne(in, in_name, in_size, out, edit, static_cast<uint16_t>(subifds.size()))) {
        return false;
    }
    // Takes over drop_tags at most. add_tags stays empty, so new tags are set on the main
    // directory only.
    DirectoryEdit sub_edit;
    if (edit != nullptr && edit->sub_directories_too) {
        sub_edit.drop_tags = edit->drop_tags;
    }
    for (size_t i = 0; i < subifds.size(); ++i) {
        // Set before the move is tried, so the caller returns to its main chain even when the move
        // fails.
        if (visited_sub_directories != nullptr)
            *visited_sub_directories = true;
        const std::string what = "SubIFD " + std::to_string(i);
        if (!TIFFSetSubDirectory(in, subifds[i])) {
            Report(in_name, "cannot read " + what);
            return false;
        }
        // SUBIFD is in kHandledTags, so without this test the nested directories would be lost
        // silently.
        if (!SubDirectoryOffsets(in).empty()) {
            Report(in_name, what + " has SubIFDs of its own, which cannot be copied");
            return false;
        }
        // SubIFDs are written in the order of their offsets, directly after their parent, which is
        // how libtiff matches them to the places announced there.
        if (!CopyOne(in, in_name, in_size, out, &sub_edit, 0))
            return false;
    }
    return true;
}

} // namespace orvo::tools
