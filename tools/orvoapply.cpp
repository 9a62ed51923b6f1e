// orvoapply: writes a copy of a TIFF file whose GeoTIFF keys and model
// tags are replaced from a key listing, set from an EPSG code, or removed.
// The input is never modified; the output appears only when complete.
#include <getopt.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "code_system.h"
#include "crs_source.h"
#include "directory_check.h"
#include "key_edit.h"
#include "key_repair.h"
#include "orvo.h"
#include "output_file.h"
#include "tiff_copy.h"
#include "tool_support.h"

namespace orvo::tools {
namespace {

// Long options without a short form.
constexpr int kSetOption = 1000;
constexpr int kDeleteOption = 1001;
constexpr int kRasterTypeOption = 1002;
constexpr int kFixCitationsOption = 1003;
constexpr int kKeyVersionOption = 1004;
constexpr int kFixOption = 1005;
constexpr int kCrsOption = 1006;
constexpr int kUserDefinedOption = 1007;
constexpr int kLikeOption = 1008;

enum class Source { None, Listing, Epsg, Strip, Crs, Like };

struct Options {
    Source source = Source::None;
    std::string listing;
    long epsg = 0;
    long directory = 0;
    bool all = false;      // --all: every directory (with --strip)
    bool in_place = false; // --in-place: OUT is IN
    std::vector<KeyEdit> edits;
    Repairs repairs;          // applied before the key edits
    std::string crs_argument; // --crs
    bool user_defined = false;
    CrsSource crs;
    std::string like; // --like
    std::string in, out;
};

void PrintHelp()
{
    std::printf("Usage: orvoapply [OPTION]... IN.tif OUT.tif\n"
                "       orvoapply [OPTION]... --in-place FILE.tif...\n"
                "Write OUT.tif as a copy of IN.tif (every directory and SubIFD, image\n"
                "data copied without recompression) with its GeoTIFF keys and model\n"
                "tags replaced or edited.  IN.tif is not modified; OUT.tif appears only\n"
                "once it is complete, under a temporary name beside it until then.\n"
                "\n"
                "One of these, or only --set and --delete:\n"
                "  -g, --listing FILE  take keys and model tags from a key listing, as\n"
                "                      printed by orvoinfo --no-norm; the listing must\n"
                "                      read cleanly; a model tag it cannot hold whole is\n"
                "                      kept from IN.tif, unless the listing changes it\n"
                "  -e, --epsg CODE     set an EPSG projected or geographic system: the\n"
                "                      keys that name the old system are replaced, the\n"
                "                      others (raster type, vertical keys, citations) and\n"
                "                      the model tags are kept; citations that name the\n"
                "                      old system name the new one\n"
                "      --crs SPEC      set the coordinate system SPEC, any that PROJ reads:\n"
                "                      AUTH:CODE (EPSG:32633, ESRI:54030), WKT1, WKT2,\n"
                "                      ESRI WKT, PROJJSON or a PROJ string; @FILE reads\n"
                "                      SPEC from FILE.  A system PROJ identifies as one\n"
                "                      EPSG code (100 %%, equivalent) is written as that\n"
                "                      code, any other as its defining keys (EPSG codes\n"
                "                      for the datum, ellipsoid, prime meridian and units\n"
                "                      PROJ identifies, values for the rest); a compound\n"
                "                      system adds the vertical keys of its vertical part.\n"
                "                      The citations name the system.  The keys written\n"
                "                      are read back and compared with SPEC (PROJ's\n"
                "                      equivalence, else points over its area of use\n"
                "                      within 1 mm): what differs, or a system keys cannot\n"
                "                      carry, is reported and nothing is written\n"
                "      --user-defined  with --crs: always write the defining keys, never\n"
                "                      the system's own code\n"
                "      --like REF.tif  take the key directory and the model tags (tie\n"
                "                      points, pixel scale, transformation) of REF.tif's\n"
                "                      first directory; REF.tif must have GeoTIFF tags\n"
                "  -s, --strip         remove all GeoTIFF keys and model tags\n"
                "Key edits, after the above, in the order given (several allowed):\n"
                "      --set KEY=VALUE set one key; KEY is a name (GeoTIFF 1.0 or 1.1)\n"
                "                      or a number, VALUE a code name or number, numbers\n"
                "                      separated by commas, or a text, as the key's type\n"
                "                      asks (an unknown key takes the type its value\n"
                "                      reads as: integers SHORT, numbers DOUBLE, else text);\n"
                "                      a new ProjectedCSTypeGeoKey or GeographicTypeGeoKey\n"
                "                      code updates the citations as -e does\n"
                "      --delete KEY    remove one key\n"
                "Repairs of what orvoinfo --check finds (before --set and --delete; not\n"
                "with --listing, --epsg or --strip):\n"
                "      --raster-type area|point\n"
                "                      set GTRasterTypeGeoKey; switching from the other\n"
                "                      type moves the tie points (or the matrix\n"
                "                      translation) by half a pixel, so every pixel keeps\n"
                "                      its ground position\n"
                "      --fix-citations set the citations that name another system than\n"
                "                      the keys' to the names of the keys' system\n"
                "      --key-version 1.0|1.1\n"
                "                      write the key directory header of that GeoTIFF\n"
                "                      version; refused when a key needs the other one\n"
                "      --fix           every repair that a finding of the directory names,\n"
                "                      in one run; when a finding has none (it needs the\n"
                "                      system written anew, or the keys say too little),\n"
                "                      each such finding is reported, nothing is written\n"
                "                      and the exit status is 1\n"
                "Other options:\n"
                "  -d, --dir N         change TIFF directory N, counted from 0 (default 0);\n"
                "                      the other directories are copied unchanged\n"
                "  -a, --all           with --strip: strip every directory and SubIFD\n"
                "  -i, --in-place      replace each FILE.tif itself, through its own\n"
                "                      temporary file and rename: never a half-written\n"
                "                      file; a file that fails is left as it was, the\n"
                "                      others are still done, and the run ends with 1\n"
                "                      naming every file that failed\n"
                "  -c, --csv DIR       read the EPSG tables from DIR (before $ORVO_CSV)\n"
                "  -h, --help          show this help and exit\n"
                "  -V, --version       show the version and exit\n"
                "\n"
                "OUT.tif, when it exists, must be a regular file that may be written;\n"
                "it is replaced and keeps its permissions.  A symbolic link, FIFO or\n"
                "device is refused, never replaced or written through.  A new OUT.tif\n"
                "gets the permissions of IN.tif under the umask.  With --in-place the\n"
                "same holds for FILE.tif, which is replaced by the new file (other hard\n"
                "links to it keep the old content).\n"
                "\n"
                "Exit status: 0 on success; 1 when a file cannot be read or written, the\n"
                "new keys cannot be made or do not read back as --crs gave them, the\n"
                "EPSG tables are missing, PROJ cannot be loaded, or anything of\n"
                "the input would be lost (libtiff drops a tag, a structure cannot be\n"
                "copied, a key of the edited directory reads otherwise than the file\n"
                "holds it and the edit does not replace it), a repair is refused or --fix\n"
                "meets a finding it cannot repair; 2 for a usage error.\n");
}

// ---------------------------------------------------------------------
// The new GeoTIFF content, built before the output is opened so that a
// bad listing or code never produces a file.

struct NewGeoTiff {
    HandlePtr keys; // null: no key directory at all
    std::map<int, std::vector<double>> model_tags;
    std::set<uint32_t> drop_tags; // left out of the edited directory
};

// Model tags that the listing reader hands to SetTag while the handle
// has no file; the tool runs one import at a time.
std::map<int, std::vector<double>> *g_recorded_tags = nullptr;

int RecordTag(TIFF *, int tag, int count, void *value)
{
    if (g_recorded_tags == nullptr || count < 0 || value == nullptr)
        return 0;
    const double *values = static_cast<const double *>(value);
    (*g_recorded_tags)[tag].assign(values, values + count);
    return 1;
}

int NoTag(TIFF *, int, int *, void **) { return 0; }

int GeoTagType(TIFF *, int tag)
{
    if (tag == GeoKeyDirectoryTag)
        return TYPE_SHORT;
    if (tag == GeoAsciiParamsTag)
        return TYPE_ASCII;
    return TYPE_DOUBLE;
}

// A handle that holds keys in memory only.
HandlePtr NewDetachedHandle()
{
    HandlePtr gt(ORVONewX(nullptr, 0));
    if (gt) {
        gt->Methods.GetTag = NoTag;
        gt->Methods.SetTag = RecordTag;
        gt->Methods.GetTagType = GeoTagType;
    }
    return gt;
}

struct ListingFile {
    std::string path;
    std::FILE *fp = nullptr;
    int line = 0; // number of the line handed over last
    bool too_long = false;
};

// Hands the listing reader one non-blank line at a time, without its
// leading blanks and line end; a line longer than the reader's buffer
// ends the input.
int ScanListingLine(char *buf, void *aux)
{
    auto *listing = static_cast<ListingFile *>(aux);
    buf[0] = '\0';
    if (listing->too_long)
        return EOF;
    for (;;) {
        if (std::fgets(buf, ORVO_SCAN_BUFFER_SIZE, listing->fp) == nullptr) {
            buf[0] = '\0';
            return EOF;
        }
        ++listing->line;
        size_t len = std::strlen(buf);
        if (len > 0 && buf[len - 1] == '\n') {
            --len;
        } else if (!std::feof(listing->fp)) {
            listing->too_long = true;
            buf[0] = '\0';
            return EOF;
        }
        while (len > 0 && buf[len - 1] == '\r')
            --len;
        buf[len] = '\0';
        size_t start = std::strspn(buf, " \t");
        if (start == len)
            continue;
        std::memmove(buf, buf + start, len - start + 1);
        return static_cast<int>(len - start);
    }
}

// "FILE:LINE: message: 'text'" for each problem the reader finds.
void ReportListingProblem(int warning, const char *message, const char *text, void *aux)
{
    auto *listing = static_cast<ListingFile *>(aux);
    if (listing->too_long)
        return; // reported once the import has stopped
    std::string where = listing->path + ":" + std::to_string(listing->line);
    std::string what = message;
    if (*text != '\0')
        what += std::string(": '") + text + "'";
    if (warning) {
        Warn(where, what);
    } else {
        Report(where, what);
    }
}

bool ReadListing(const std::string &path, NewGeoTiff &geo)
{
    ListingFile listing;
    listing.path = path;
    listing.fp = std::fopen(path.c_str(), "r");
    if (listing.fp == nullptr) {
        Report(path, std::strerror(errno));
        return false;
    }
    geo.keys = NewDetachedHandle();
    if (!geo.keys) {
        std::fclose(listing.fp);
        Report("", "out of memory");
        return false;
    }
    g_recorded_tags = &geo.model_tags;
    const int imported = ORVOImportChecked(geo.keys.get(), ScanListingLine, &listing,
                                           ReportListingProblem, &listing);
    g_recorded_tags = nullptr;
    const bool read_error = std::ferror(listing.fp) != 0;
    std::fclose(listing.fp);
    if (read_error) {
        Report(path, "read error");
        return false;
    }
    if (listing.too_long) {
        Report(path + ":" + std::to_string(listing.line + 1),
               "line longer than " + std::to_string(ORVO_SCAN_BUFFER_SIZE - 1) +
                   " characters; not a key listing");
        return false;
    }
    if (!imported) {
        Report(path, "not a valid key listing; nothing written");
        return false;
    }
    // The listing's model tags replace the file's.  It cannot hold the
    // older matrix tag 33920, which therefore stays unless the listing
    // sets the transformation matrix that it is the older form of.
    geo.drop_tags = kGeoKeyTags;
    geo.drop_tags.insert(kModelTags.begin(), kModelTags.end());
    if (geo.model_tags.count(ModelTransformationTag) == 0) {
        geo.drop_tags.erase(IntergraphMatrixTag);
    }
    return true;
}

// Replaces the coordinate system of the directory's keys by an EPSG code:
// the code's definition, as the tables give it, is written by the library
// (which keeps the raster type, vertical keys and the citations that do
// not name the old system).
bool ApplyEpsg(long code, ORVO *gt)
{
    const std::string label = CodeLabel(code);
    if (code > 65535 || code == KvUserDefined) {
        Report(label, "unknown code: not a projected or geographic system");
        return false;
    }
    const int epsg = static_cast<int>(code);
    const int model = ModelOfCode(epsg);
    ORVODeaccessCSV();
    if (ReportMissingTables(label))
        return false;
    if (model == 0) {
        Report(label, "unknown code: not a projected or geographic system in "
                      "the EPSG tables");
        return false;
    }
    HandlePtr coded = NewDetachedHandle();
    if (!coded) {
        Report(label, "out of memory");
        return false;
    }
    const bool projected = model == ModelTypeProjected;
    ORVOKeySet(coded.get(), GTModelTypeGeoKey, TYPE_SHORT, 1, model);
    ORVOKeySet(coded.get(), projected ? ProjectedCSTypeGeoKey : GeographicTypeGeoKey, TYPE_SHORT, 1,
               epsg);
    ORVODefn defn;
    ORVOGetDefn(coded.get(), &defn);
    SetCurrentFile(label);
    if (!ORVOSetFromDefn(gt, &defn)) {
        Report(label, "cannot set the keys");
        return false;
    }
    return true;
}

// One --set or --delete.  A new projected or geographic system code
// makes the citations that name the old system name the new one.
bool ApplyEdit(ORVO *gt, const KeyEdit &edit, const std::string &file)
{
    const bool system_code =
        !edit.remove && (edit.key == ProjectedCSTypeGeoKey || edit.key == GeographicTypeGeoKey);
    ORVODefn before;
    if (system_code)
        ORVOGetDefn(gt, &before);
    if (!ApplyKeyEdit(gt, edit, file))
        return false;
    if (system_code && !ORVOUpdateCitations(gt, &before)) {
        Report(file, edit.option + ": cannot update the citations");
        return false;
    }
    return true;
}

// The key directory of directory `index` of the input, to be edited.
HandlePtr LoadKeys(TIFF *in, const std::string &in_name, long index)
{
    if (!TIFFSetDirectory(in, static_cast<tdir_t>(index))) {
        Report(in_name, "cannot read TIFF directory " + std::to_string(index));
        return nullptr;
    }
    HandlePtr gt(ORVONew(in));
    if (!gt) {
        Report(in_name, "cannot read the GeoTIFF key directory (unsupported "
                        "version or malformed entries)");
    }
    TIFFSetDirectory(in, 0);
    return gt;
}

// ---------------------------------------------------------------------
// What the edited directory holds that the new content would not carry
// over as it stands.

// The keys that define the coordinate system, which a code replaces
// (the citations, which it may keep, are left out).
bool DefinesTheSystem(int key)
{
    return key == GTModelTypeGeoKey ||
           (key >= GeographicTypeGeoKey && key <= 2062 && key != GeogCitationGeoKey) ||
           (key >= ProjectedCSTypeGeoKey && key <= ProjRectifiedGridAngleGeoKey &&
            key != PCSCitationGeoKey);
}

// Whether the edit gives `key` content of its own, so that what the file's
// entry for it holds is not carried over: a listing or --strip replaces
// every key, as does --like, a code or --crs the keys of the coordinate
// system, --set and --delete their key.
bool EditReplacesKey(const Options &options, int key)
{
    for (const KeyEdit &edit : options.edits) {
        if (edit.key == key)
            return true;
    }
    switch (options.source) {
    case Source::Listing:
    case Source::Like:
    case Source::Strip: return true;
    case Source::Epsg:
    case Source::Crs: return DefinesTheSystem(key);
    case Source::None: return false;
    }
    return false;
}

// A key the file's directory holds otherwise than the library reads it
// (values past the end of their tag, an entry without values, a key
// listed twice) would be written back changed: the run is refused, unless
// the edit replaces that key, which is then said not to be carried over.
bool CheckKeysCarriedOver(ORVO *file_keys, const Options &options)
{
    bool ok = true;
    for (const KeyProblem &problem : CheckKeyDirectory(file_keys)) {
        if (problem.key == 0)
            continue; // no key's values change
        if (EditReplacesKey(options, problem.key)) {
            Warn(options.in, problem.text + " (not carried over: the edit replaces the key)");
        } else {
            Report(options.in, problem.text);
            ok = false;
        }
    }
    if (!ok) {
        Report(options.in, "not written: these keys cannot be written back as the file holds "
                           "them; replace or delete them (--set, --delete), or replace the "
                           "keys (--listing, --epsg, --crs, --like, --strip)");
    }
    return ok;
}

// The columns of a model tag's rows in a key listing.
int ListingColumns(int tag) { return tag == ModelTransformationTag ? 4 : 3; }

bool SameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// A model tag of the file whose values are no whole number of listing
// rows cannot come back whole from the listing, which holds its first rows
// or none.  Such a tag is kept as the file has it when the listing holds
// nothing else for it; a listing that changes it is refused.
bool KeepModelTagsListingsCannotHold(ORVO *file_keys, const Options &options, NewGeoTiff &geo)
{
    for (int tag : {ModelTiepointTag, ModelPixelScaleTag, ModelTransformationTag}) {
        int count = 0;
        void *raw = nullptr;
        if (!file_keys->Methods.GetTag(file_keys->Tif, tag, &count, &raw))
            continue;
        if (raw == nullptr || count <= 0) {
            _ORVOFree(raw);
            continue;
        }
        const std::vector<double> file_values(static_cast<const double *>(raw),
                                              static_cast<const double *>(raw) + count);
        _ORVOFree(raw);
        const int columns = ListingColumns(tag);
        if (count % columns == 0)
            continue;
        const auto listed = geo.model_tags.find(tag);
        const bool unchanged =
            listed == geo.model_tags.end() || listed->second.empty() ||
            (listed->second.size() == static_cast<size_t>(count - count % columns) &&
             std::equal(listed->second.begin(), listed->second.end(), file_values.begin(),
                        SameValue));
        if (!unchanged) {
            Report(options.in, std::string(ORVOTagName(tag)) + " holds " + std::to_string(count) +
                                   " values, not whole rows of " + std::to_string(columns) +
                                   ", which a key listing cannot hold; the listing changes "
                                   "it: not written");
            return false;
        }
        if (listed != geo.model_tags.end())
            geo.model_tags.erase(listed);
        geo.drop_tags.erase(static_cast<uint32_t>(tag));
    }
    return true;
}

// Both checks on the directory the edit changes.
bool CheckEditedDirectory(TIFF *in, const Options &options, NewGeoTiff &geo)
{
    if (options.all)
        return true; // --strip --all replaces everything
    if (!TIFFSetDirectory(in, static_cast<tdir_t>(options.directory))) {
        Report(options.in, "cannot read TIFF directory " + std::to_string(options.directory));
        return false;
    }
    HandlePtr file_keys(ORVONewX(in, 0));
    bool ok = file_keys != nullptr;
    if (!ok)
        Report("", "out of memory");
    if (ok && options.source == Source::Listing)
        ok = KeepModelTagsListingsCannotHold(file_keys.get(), options, geo);
    if (ok)
        ok = CheckKeysCarriedOver(file_keys.get(), options);
    TIFFSetDirectory(in, 0);
    return ok;
}

// ---------------------------------------------------------------------
// Writing the output.

// Sets the new model tags and key directory on the output's directory.
bool AddGeoTiff(NewGeoTiff &geo, TIFF *out, const std::string &out_name)
{
    for (const auto &[tag, values] : geo.model_tags) {
        if (values.empty())
            continue;
        if (values.size() > 65535 ||
            !TIFFSetField(out, static_cast<uint32_t>(tag), static_cast<uint16_t>(values.size()),
                          values.data())) {
            Report(out_name, "cannot set tag " + std::to_string(tag));
            return false;
        }
    }
    if (!geo.keys)
        return true;
    ORVO *gt = geo.keys.get();
    gt->Tif = out;
    _ORVOSetDefaultTIFF(&gt->Methods);
    // The directory is written whether or not it changed: the copy left
    // the input's key tags out.
    gt->Flags |= FlagModified;
    // A tag that libtiff refuses fails the write too.
    const int written = ORVOWriteKeys(gt);
    gt->Tif = nullptr;
    if (!written) {
        Report(out_name, "cannot write the GeoTIFF key directory");
        return false;
    }
    return true;
}

bool SameFile(const std::string &a, const std::string &b)
{
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Copies every directory of `in` into the output; the edited one gets
// the new GeoTIFF content.
bool CopyAll(TIFF *in, const Options &options, std::uint64_t in_size, TIFF *out,
             const DirectoryEdit &edit)
{
    long index = 0;
    for (;;) {
        SetCurrentFile(options.in);
        const int errors_before = TiffErrorCount();
        bool visited_sub_directories = false;
        const bool edited = options.all || index == options.directory;
        if (!CopyDirectory(in, options.in, in_size, out, edited ? &edit : nullptr,
                           &visited_sub_directories)) {
            return false;
        }
        SetCurrentFile(options.in);
        // Back from the SubIFDs to the main chain of directories.
        if (visited_sub_directories && !TIFFSetDirectory(in, static_cast<tdir_t>(index))) {
            return false;
        }
        if (!TIFFReadDirectory(in)) {
            if (TiffErrorCount() != errors_before)
                return false;
            break;
        }
        ++index;
    }
    return true;
}

int Apply(const Options &options)
{
    NewGeoTiff geo;
    if (options.source == Source::Listing && !ReadListing(options.listing, geo)) {
        return kExitFailure;
    }

    std::uint64_t in_size = 0;
    TiffPtr in = OpenTiffForReading(options.in, &in_size);
    if (!in)
        return kExitFailure;
    if (TIFFNumberOfDirectories(in.get()) <= options.directory) {
        Report(options.in, "has no TIFF directory " + std::to_string(options.directory));
        return kExitFailure;
    }
    const int tiff_errors = TiffErrorCount(), data_loss = DataLossCount();
    switch (options.source) {
    case Source::Crs:
    case Source::Epsg:
    case Source::None: // key edits alone
        geo.keys = LoadKeys(in.get(), options.in, options.directory);
        if (!geo.keys)
            return kExitFailure;
        if (options.source == Source::Epsg && !ApplyEpsg(options.epsg, geo.keys.get())) {
            return kExitFailure;
        }
        if (options.source == Source::Crs && !ApplyCrs(options.crs, geo.keys.get()))
            return kExitFailure;
        geo.drop_tags = kGeoKeyTags;
        break;
    case Source::Strip:
        geo.drop_tags = kGeoKeyTags;
        geo.drop_tags.insert(kModelTags.begin(), kModelTags.end());
        break;
    case Source::Listing: break;
    case Source::Like:
        if (!ReadReference(options.like, &geo.keys, &geo.model_tags))
            return kExitFailure;
        geo.drop_tags = kGeoKeyTags;
        geo.drop_tags.insert(kModelTags.begin(), kModelTags.end());
        break;
    }
    if (options.repairs.Any()) {
        RepairedTags repaired;
        if (!ApplyRepairs(in.get(), options.directory, options.in, options.repairs, geo.keys.get(),
                          repaired)) {
            return kExitFailure;
        }
        geo.model_tags = std::move(repaired.values);
        geo.drop_tags.insert(repaired.replaced.begin(), repaired.replaced.end());
    }
    for (const KeyEdit &key_edit : options.edits) {
        if (!ApplyEdit(geo.keys.get(), key_edit, options.in))
            return kExitFailure;
    }
    if (!CheckEditedDirectory(in.get(), options, geo))
        return kExitFailure;

    struct stat in_stat;
    if (fstat(TIFFFileno(in.get()), &in_stat) != 0)
        in_stat.st_mode = 0644;
    OutputFile output;
    if (!output.Prepare(options.out, in_stat.st_mode))
        return kExitFailure;
    RemoveOutputOnFatalSignals();
    TiffPtr out = output.Open(OutputModeFor(in.get()));
    if (!out)
        return kExitFailure;

    DirectoryEdit edit;
    edit.drop_tags = geo.drop_tags;
    edit.sub_directories_too = options.all;
    if (options.source != Source::Strip) {
        edit.add_tags = [&](TIFF *tif) { return AddGeoTiff(geo, tif, options.out); };
    }
    if (!CopyAll(in.get(), options, in_size, out.get(), edit))
        return kExitFailure;

    SetCurrentFile(options.out);
    if (!TIFFFlush(out.get()))
        return kExitFailure;
    out.reset();
    in.reset();
    // Every libtiff error of the run, the opens included, and every
    // warning that dropped data fails it: the output would not hold what
    // the input holds.
    if (TiffErrorCount() != tiff_errors)
        return kExitFailure;
    if (DataLossCount() != data_loss) {
        Report(options.out, "not written: libtiff dropped or changed data of the input "
                            "(see the warnings above)");
        return kExitFailure;
    }
    // The keys as they are in the file, against the system asked for.
    if (options.source == Source::Crs &&
        !CheckWrittenCrs(options.crs, output.TemporaryPath(), options.directory, options.out))
        return kExitFailure;
    return output.Commit() ? kExitOk : kExitFailure;
}

int Main(int argc, char **argv)
{
    InitTool("orvoapply");
    static const option kLongOptions[] = {
        {"listing", required_argument, nullptr, 'g'},
        {"epsg", required_argument, nullptr, 'e'},
        {"strip", no_argument, nullptr, 's'},
        {"dir", required_argument, nullptr, 'd'},
        {"all", no_argument, nullptr, 'a'},
        {"in-place", no_argument, nullptr, 'i'},
        {"set", required_argument, nullptr, kSetOption},
        {"delete", required_argument, nullptr, kDeleteOption},
        {"raster-type", required_argument, nullptr, kRasterTypeOption},
        {"fix-citations", no_argument, nullptr, kFixCitationsOption},
        {"key-version", required_argument, nullptr, kKeyVersionOption},
        {"fix", no_argument, nullptr, kFixOption},
        {"crs", required_argument, nullptr, kCrsOption},
        {"user-defined", no_argument, nullptr, kUserDefinedOption},
        {"like", required_argument, nullptr, kLikeOption},
        {"csv", required_argument, nullptr, 'c'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    Options options;
    std::string tables;
    int sources = 0;
    opterr = 0;
    int c;
    bool directory_given = false;
    while ((c = getopt_long(argc, argv, ":g:e:sd:aic:hV", kLongOptions, nullptr)) != -1) {
        switch (c) {
        case kSetOption:
        case kDeleteOption: {
            std::string error;
            auto key_edit = ParseKeyEdit(optarg, c == kDeleteOption, &error);
            if (!key_edit)
                return UsageError(error);
            options.edits.push_back(*key_edit);
            break;
        }
        case kRasterTypeOption: {
            const std::string type = optarg;
            if (type != "area" && type != "point")
                return UsageError("--raster-type takes area or point, not '" + type + "'");
            options.repairs.raster_type = type == "area" ? RasterPixelIsArea : RasterPixelIsPoint;
            break;
        }
        case kFixCitationsOption: options.repairs.fix_citations = true; break;
        case kKeyVersionOption: {
            const std::string version = optarg;
            if (version != "1.0" && version != "1.1")
                return UsageError("--key-version takes 1.0 or 1.1, not '" + version + "'");
            options.repairs.key_version = version == "1.1" ? 1 : 0;
            break;
        }
        case kFixOption: options.repairs.fix = true; break;
        case kCrsOption:
            options.source = Source::Crs;
            options.crs_argument = optarg;
            ++sources;
            break;
        case kUserDefinedOption: options.user_defined = true; break;
        case kLikeOption:
            options.source = Source::Like;
            options.like = optarg;
            ++sources;
            break;
        case 'a': options.all = true; break;
        case 'i': options.in_place = true; break;
        case 'g':
            options.source = Source::Listing;
            options.listing = optarg;
            ++sources;
            break;
        case 'e': {
            auto code = ParseInteger(optarg, 1, 2147483647L);
            if (!code) {
                return UsageError(std::string("invalid EPSG code '") + optarg + "'");
            }
            options.source = Source::Epsg;
            options.epsg = *code;
            ++sources;
            break;
        }
        case 's':
            options.source = Source::Strip;
            ++sources;
            break;
        case 'd': {
            auto n = ParseInteger(optarg, 0, 65535);
            if (!n) {
                return UsageError(std::string("invalid directory number '") + optarg + "'");
            }
            options.directory = *n;
            directory_given = true;
            break;
        }
        case 'c': tables = optarg; break;
        case 'h': PrintHelp(); return kExitOk;
        case 'V': PrintVersion(); return kExitOk;
        default: return OptionError(c, argv);
        }
    }
    if (options.repairs.Any() && sources > 0) {
        return UsageError("--raster-type, --fix-citations, --key-version and --fix cannot be "
                          "combined with --listing, --epsg, --crs, --like or --strip");
    }
    if (sources > 1 || (sources == 0 && options.edits.empty() && !options.repairs.Any())) {
        return UsageError("give one of --listing, --epsg, --crs, --like and --strip, or --set "
                          "and --delete");
    }
    if (options.user_defined && options.source != Source::Crs)
        return UsageError("--user-defined goes with --crs");
    if (options.source == Source::Strip && !options.edits.empty()) {
        return UsageError("--set and --delete cannot be combined with --strip");
    }
    if (options.all && (options.source != Source::Strip || directory_given)) {
        return UsageError("--all goes with --strip, and not with --dir");
    }
    std::vector<std::string> files;
    if (options.in_place) {
        if (argc - optind < 1)
            return UsageError("expected FILE.tif with --in-place");
        files.assign(argv + optind, argv + argc);
    } else {
        if (argc - optind != 2)
            return UsageError("expected IN.tif and OUT.tif");
        options.in = argv[optind];
        options.out = argv[optind + 1];
        if (options.in == options.out || SameFile(options.in, options.out)) {
            return UsageError("OUT.tif must not be IN.tif (use --in-place to replace it)");
        }
    }
    if (!SetUpTables(tables))
        return kExitFailure;
    if (options.source == Source::Crs &&
        !ReadCrs(options.crs_argument, options.user_defined, &options.crs))
        return kExitFailure;
    if (!options.in_place)
        return Apply(options);
    // The same edits for each file in place, each on its own.
    std::string failed;
    for (const std::string &file : files) {
        options.in = options.out = file;
        if (Apply(options) != kExitOk)
            failed += (failed.empty() ? "" : ", ") + file;
    }
    if (failed.empty())
        return kExitOk;
    if (files.size() > 1)
        Report("", "left unchanged after a failure: " + failed);
    return kExitFailure;
}

} // namespace
} // namespace orvo::tools

int main(int argc, char **argv) { return orvo::tools::RunMain(orvo::tools::Main, argc, argv); }
