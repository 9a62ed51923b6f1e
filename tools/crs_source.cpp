/*
 * Carries a coordinate system from a --crs argument into a file's keys and checks it there.
 * ReadCrs fills a CrsSource, ApplyCrs writes that system into a handle's keys, and CheckWrittenCrs
 * opens the written file afresh and compares its keys with the same source. ReadReference stands
 * apart and takes keys and model tags from another file. Failures of the bridge are reported with
 * its LastError text under the label of the source or the output name.
 */
#include "crs_source.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orvo::tools {
namespace {

// More than any coordinate system text needs; a bigger file is not one.
constexpr long kMaxSpecBytes = 1L << 20;

bool ReadSpecFile(const std::string &path, std::string *text)
{
    std::FILE *fp = std::fopen(path.c_str(), "rb");
    if (fp == nullptr) {
        Report(path, std::strerror(errno));
        return false;
    }
    char buffer[4096];
    size_t got;
    bool too_big = false;
    while ((got = std::fread(buffer, 1, sizeof buffer, fp)) > 0) {
        text->append(buffer, got);
        // The size is tested after each block, so at most one buffer is held beyond the limit. A
        // file of exactly 1048576 bytes passes and one more byte fails.
        if (static_cast<long>(text->size()) > kMaxSpecBytes) {
            too_big = true;
            break;
        }
    }
    // The error flag belongs to the stream and has to be read before fclose.
    const bool failed = std::ferror(fp) != 0;
    std::fclose(fp);
    if (failed || too_big) {
        Report(path, failed ? "read error" : "larger than any coordinate system text (1 MiB)");
        return false;
    }
    while (!text->empty() && std::strchr(" \t\r\n", text->back()) != nullptr)
        text->pop_back();
    // A NUL left in the text would cut it short where ReadCrs passes it on as a C string.
    if (text->find('\0') != std::string::npos) {
        Report(path, "not a text file");
        return false;
    }
    return true;
}

} // namespace

bool ReadCrs(const std::string &argument, bool user_defined, CrsSource *out)
{
    std::string text = argument;
    out->label = "--crs";
    if (!argument.empty() && argument[0] == '@') {
        // The label is set before the file is read, so it already names the file when anything
        // fails.
        out->label = argument.substr(1);
        text.clear();
        if (!ReadSpecFile(out->label, &text))
            return false;
    }
    out->user_defined = user_defined;
    out->crs.reset(Bridge().CRSFromText(text.c_str()));
    if (!out->crs) {
        Report(out->label, Bridge().LastError());
        return false;
    }
    return true;
}

bool ApplyCrs(const CrsSource &source, ORVO *gt)
{
    SetCurrentFile(source.label);
    const int flags = source.user_defined ? ORVO_PROJ_USER_DEFINED : 0;
    if (!Bridge().SetKeysFromCRS(gt, source.crs.get(), flags)) {
        Report(source.label, Bridge().LastError());
        return false;
    }
    return true;
}

// The file is opened at path but reported as out_name, so the two may differ.
bool CheckWrittenCrs(const CrsSource &source, const std::string &path, long directory,
                     const std::string &out_name)
{
    TiffPtr written = OpenTiffForReading(path, nullptr);
    if (!written || !TIFFSetDirectory(written.get(), static_cast<tdir_t>(directory))) {
        Report(out_name, "cannot read back the file written");
        return false;
    }
    // Declared after the TIFF, the handle is destroyed before it.
    HandlePtr keys(ORVONew(written.get()));
    if (!keys) {
        Report(out_name, "cannot read back the keys written");
        return false;
    }
    if (!Bridge().CheckKeys(keys.get(), source.crs.get())) {
        Report(out_name, std::string("not written: ") + Bridge().LastError());
        return false;
    }
    return true;
}

// A file with model tags but no key directory succeeds and leaves *keys null, so callers must test
// it. The map has to come in empty, since its emptiness is taken to mean that no model tag was
// found.
bool ReadReference(const std::string &path, HandlePtr *keys,
                   std::map<int, std::vector<double>> *model_tags)
{
    TiffPtr ref = OpenTiffForReading(path, nullptr);
    if (!ref)
        return false;
    SetCurrentFile(path);
    ORVOTIFFMethods methods;
    _ORVOSetDefaultTIFF(&methods);
    for (int tag : {ModelTiepointTag, ModelPixelScaleTag, ModelTransformationTag}) {
        int count = 0;
        void *values = nullptr;
        // An absent tag gets no entry in the map. Values that are found are copied, and the
        // library's buffer is then freed here.
        if (!methods.GetTag(ref.get(), tag, &count, &values))
            continue;
        const auto *doubles = static_cast<const double *>(values);
        if (doubles != nullptr && count > 0)
            (*model_tags)[tag].assign(doubles, doubles + count);
        _ORVOFree(values);
    }
    int count = 0;
    void *directory = nullptr;
    // The key directory is looked up by itself first, so that a null handle from ORVONew below
    // means unreadable keys and not absent ones.
    const bool has_keys = methods.GetTag(ref.get(), GeoKeyDirectoryTag, &count, &directory) != 0;
    _ORVOFree(directory);
    if (!has_keys && model_tags->empty()) {
        Report(path, "has no GeoTIFF tags to take");
        return false;
    }
    keys->reset(has_keys ? ORVONew(ref.get()) : nullptr);
    if (has_keys && !*keys) {
        Report(path, "cannot read the GeoTIFF key directory (unsupported version or malformed "
                     "entries)");
        return false;
    }
    if (*keys) {
        // The handle outlives the reference file: it keeps the keys only.
        (*keys)->Tif = nullptr;
    }
    return true;
}

} // namespace orvo::tools
