// orvoapply: writes a copy of a TIFF file whose GeoTIFF keys and model
// tags are replaced from a key listing, set from an EPSG code, or removed.
// The input is never modified; the output appears only when complete.
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "orvo.h"
#include "tiff_copy.h"
#include "tool_support.h"

using namespace orvo_tools;

namespace {

enum class Source { None, Listing, Epsg, Strip };

struct Options {
    Source source = Source::None;
    std::string listing;
    long epsg = 0;
    long directory = 0;
    std::string in, out;
};

void PrintHelp() {
    std::printf(
        "Usage: orvoapply [OPTION]... IN.tif OUT.tif\n"
        "Write OUT.tif as a copy of IN.tif (every directory, image data copied\n"
        "without recompression) with its GeoTIFF keys and model tags replaced.\n"
        "IN.tif is never modified; OUT.tif appears only once it is complete.\n"
        "\n"
        "Exactly one of:\n"
        "  -g, --listing FILE  take keys and model tags from a key listing, as\n"
        "                      printed by orvoinfo --no-norm\n"
        "  -e, --epsg CODE     set the keys of an EPSG projected or geographic\n"
        "                      system; model tags are kept\n"
        "  -s, --strip         remove all GeoTIFF keys and model tags\n"
        "Other options:\n"
        "  -d, --dir N         change TIFF directory N, counted from 0 (default 0);\n"
        "                      the other directories are copied unchanged\n"
        "  -c, --csv DIR       read the EPSG tables from DIR (before $ORVO_CSV)\n"
        "  -h, --help          show this help and exit\n"
        "  -V, --version       show the version and exit\n"
        "\n"
        "Exit status: 0 on success, 1 when a file cannot be read or written or\n"
        "the new keys cannot be made, 2 for a usage error.\n");
}

// ---------------------------------------------------------------------
// The new GeoTIFF content, built before the output is opened so that a
// bad listing or code never produces a file.

struct NewGeoTiff {
    HandlePtr keys; // null: no key directory at all
    std::map<int, std::vector<double>> model_tags;
    bool keep_model_tags = false;
};

// Model tags that the listing reader hands to SetTag while the handle
// has no file; the tool runs one import at a time.
std::map<int, std::vector<double>> *g_recorded_tags = nullptr;

int RecordTag(TIFF *, int tag, int count, void *value) {
    if (g_recorded_tags == nullptr || count < 0 || value == nullptr) return 0;
    const double *values = static_cast<const double *>(value);
    (*g_recorded_tags)[tag].assign(values, values + count);
    return 1;
}

int NoTag(TIFF *, int, int *, void **) { return 0; }

int GeoTagType(TIFF *, int tag) {
    if (tag == GeoKeyDirectoryTag) return TYPE_SHORT;
    if (tag == GeoAsciiParamsTag) return TYPE_ASCII;
    return TYPE_DOUBLE;
}

// A handle that holds keys in memory only.
HandlePtr NewDetachedHandle() {
    HandlePtr gt(ORVONewX(nullptr, 0));
    if (gt) {
        gt->Methods.GetTag = NoTag;
        gt->Methods.SetTag = RecordTag;
        gt->Methods.GetTagType = GeoTagType;
    }
    return gt;
}

struct ListingReader {
    std::FILE *fp = nullptr;
    bool too_long = false;
};

// Hands the listing reader one non-blank line at a time, without its
// leading blanks and line end; a line longer than the reader's buffer
// ends the input.
int ScanListingLine(char *buf, void *aux) {
    auto *reader = static_cast<ListingReader *>(aux);
    buf[0] = '\0';
    if (reader->too_long) return EOF;
    for (;;) {
        if (std::fgets(buf, ORVO_SCAN_BUFFER_SIZE, reader->fp) == nullptr) {
            buf[0] = '\0';
            return EOF;
        }
        size_t len = std::strlen(buf);
        if (len > 0 && buf[len - 1] == '\n') {
            --len;
        } else if (!std::feof(reader->fp)) {
            reader->too_long = true;
            buf[0] = '\0';
            return EOF;
        }
        while (len > 0 && buf[len - 1] == '\r') --len;
        buf[len] = '\0';
        size_t start = std::strspn(buf, " \t");
        if (start == len) continue;
        std::memmove(buf, buf + start, len - start + 1);
        return static_cast<int>(len - start);
    }
}

bool ReadListing(const std::string &path, NewGeoTiff &geo) {
    std::FILE *fp = std::fopen(path.c_str(), "r");
    if (fp == nullptr) {
        Report(path, std::strerror(errno));
        return false;
    }
    geo.keys = NewDetachedHandle();
    if (!geo.keys) {
        std::fclose(fp);
        Report("", "out of memory");
        return false;
    }
    ListingReader reader{fp, false};
    g_recorded_tags = &geo.model_tags;
    const int imported = ORVOImport(geo.keys.get(), ScanListingLine, &reader);
    g_recorded_tags = nullptr;
    const bool read_error = std::ferror(fp) != 0;
    std::fclose(fp);
    if (read_error) {
        Report(path, "read error");
        return false;
    }
    if (reader.too_long) {
        Report(path, "line longer than " +
                         std::to_string(ORVO_SCAN_BUFFER_SIZE - 1) +
                         " characters; not a key listing");
        return false;
    }
    if (!imported) {
        Report(path, "not a valid key listing");
        return false;
    }
    return true;
}

bool KeysForEpsg(long code, NewGeoTiff &geo) {
    const std::string name = "EPSG:" + std::to_string(code);
    short projection = 0, unit = 0, gcs = 0, datum = 0, pm = 0;
    int model = 0;
    if (ORVOGetPCSInfo(static_cast<int>(code), nullptr, &projection, &unit, &gcs)) {
        model = ModelTypeProjected;
    } else if (ORVOGetGCSInfo(static_cast<int>(code), nullptr, &datum, &pm,
                              &unit)) {
        model = ModelTypeGeographic;
    } else {
        // UTM and State Plane systems are known to the library even where
        // the tables lack them.
        int map_datum = 0, zone = 0;
        if (ORVOPCSToMapSys(static_cast<int>(code), &map_datum, &zone) !=
            KvUserDefined) {
            model = ModelTypeProjected;
        }
    }
    ORVODeaccessCSV();
    if (model == 0) {
        Report(name, "unknown code: not a projected or geographic system in "
                     "the EPSG tables (" +
                         std::string(orvoCSVFilename("pcs.csv")) + ")");
        return false;
    }
    geo.keys = NewDetachedHandle();
    geo.keep_model_tags = true;
    const int key = model == ModelTypeProjected ? ProjectedCSTypeGeoKey
                                                : GeographicTypeGeoKey;
    if (!geo.keys || !ORVOKeySet(geo.keys.get(), GTModelTypeGeoKey, TYPE_SHORT, 1, model) ||
        !ORVOKeySet(geo.keys.get(), key, TYPE_SHORT, 1, static_cast<int>(code))) {
        Report(name, "cannot set the keys");
        return false;
    }
    return true;
}

// Sets the new model tags and key directory on the output's directory.
bool AddGeoTiff(NewGeoTiff &geo, TIFF *out, const std::string &out_name) {
    for (const auto &[tag, values] : geo.model_tags) {
        if (values.empty()) continue;
        if (values.size() > 65535 ||
            !TIFFSetField(out, static_cast<uint32_t>(tag),
                          static_cast<uint16_t>(values.size()), values.data())) {
            Report(out_name, "cannot set tag " + std::to_string(tag));
            return false;
        }
    }
    if (!geo.keys) return true;
    ORVO *gt = geo.keys.get();
    gt->Tif = out;
    _ORVOSetDefaultTIFF(&gt->Methods);
    const int written = ORVOWriteKeys(gt);
    gt->Tif = nullptr;
    if (!written) {
        Report(out_name, "cannot write the GeoTIFF key directory");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------
// The output, written under a temporary name beside OUT.

// The temporary file's name for the signal handler, which may only make
// async-signal-safe calls.
char g_temp_path[4096];

void RemoveTempAndDie(int sig) {
    if (g_temp_path[0] != '\0') unlink(g_temp_path);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

class TempOutput {
public:
    ~TempOutput() {
        if (fd_ >= 0) close(fd_);
        if (!temp_.empty() && !committed_) unlink(temp_.c_str());
        g_temp_path[0] = '\0';
    }

    // Creates the temporary file; returns its libtiff handle, or null.
    TiffPtr Open(const std::string &out, const std::string &mode) {
        out_ = out;
        const size_t slash = out.rfind('/');
        const std::string dir = slash == std::string::npos ? "" : out.substr(0, slash + 1);
        const std::string base = slash == std::string::npos ? out : out.substr(slash + 1);
        std::string pattern = dir + "." + base + ".XXXXXX";
        if (pattern.size() >= sizeof g_temp_path) {
            Report(out, "path too long");
            return nullptr;
        }
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        fd_ = mkostemp(name.data(), O_CLOEXEC);
        if (fd_ < 0) {
            Report(out, std::string("cannot create a file beside it: ") +
                            std::strerror(errno));
            return nullptr;
        }
        temp_ = name.data();
        std::memcpy(g_temp_path, temp_.c_str(), temp_.size() + 1);
        // mkostemp makes the file private; give it the usual mode.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd_, 0666 & ~mask);
        SetCurrentFile(out);
        // libtiff closes its own descriptor; ours stays for the final sync.
        const int tiff_fd = dup(fd_);
        if (tiff_fd < 0) {
            Report(out, std::strerror(errno));
            return nullptr;
        }
        TiffPtr tif = OpenTiffDescriptor(tiff_fd, out, mode.c_str());
        if (!tif) {
            close(tiff_fd);
            Report(out, "cannot start writing");
        }
        return tif;
    }

    // Flushes the closed file to disk and renames it to OUT.
    bool Commit() {
        if (fsync(fd_) != 0) {
            Report(out_, std::strerror(errno));
            return false;
        }
        const int fd = fd_;
        fd_ = -1;
        if (close(fd) != 0) {
            Report(out_, std::strerror(errno));
            return false;
        }
        if (rename(temp_.c_str(), out_.c_str()) != 0) {
            Report(out_, std::strerror(errno));
            return false;
        }
        committed_ = true;
        return true;
    }

private:
    std::string out_, temp_;
    int fd_ = -1;
    bool committed_ = false;
};

bool SameFile(const std::string &a, const std::string &b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int Apply(const Options &options, NewGeoTiff &geo) {
    std::uint64_t in_size = 0;
    TiffPtr in = OpenTiffForReading(options.in, &in_size);
    if (!in) return kExitFailure;
    if (TIFFNumberOfDirectories(in.get()) <= options.directory) {
        Report(options.in, "has no TIFF directory " +
                               std::to_string(options.directory));
        return kExitFailure;
    }

    TempOutput temp;
    TiffPtr out = temp.Open(options.out, OutputModeFor(in.get()));
    if (!out) return kExitFailure;

    DirectoryEdit edit;
    edit.drop_geokeys = true;
    edit.drop_model_tags = !geo.keep_model_tags;
    edit.add_tags = [&](TIFF *tif) { return AddGeoTiff(geo, tif, options.out); };

    long index = 0;
    for (;;) {
        SetCurrentFile(options.in);
        const int errors_before = TiffErrorCount();
        if (!CopyDirectory(in.get(), options.in, in_size, out.get(),
                           index == options.directory ? &edit : nullptr)) {
            return kExitFailure;
        }
        SetCurrentFile(options.in);
        if (!TIFFReadDirectory(in.get())) {
            if (TiffErrorCount() != errors_before) return kExitFailure;
            break;
        }
        ++index;
    }
    SetCurrentFile(options.out);
    const int errors_before = TiffErrorCount();
    if (!TIFFFlush(out.get()) || TiffErrorCount() != errors_before) {
        return kExitFailure;
    }
    out.reset();
    if (TiffErrorCount() != errors_before) return kExitFailure;
    return temp.Commit() ? kExitOk : kExitFailure;
}

} // namespace

int main(int argc, char **argv) {
    InitTool("orvoapply");
    static const option kLongOptions[] = {
        {"listing", required_argument, nullptr, 'g'},
        {"epsg", required_argument, nullptr, 'e'},
        {"strip", no_argument, nullptr, 's'},
        {"dir", required_argument, nullptr, 'd'},
        {"csv", required_argument, nullptr, 'c'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    Options options;
    std::string tables;
    std::string epsg_text;
    int sources = 0;
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, ":g:e:sd:c:hV", kLongOptions, nullptr)) !=
           -1) {
        switch (c) {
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
                return UsageError(std::string("invalid directory number '") +
                                  optarg + "'");
            }
            options.directory = *n;
            break;
        }
        case 'c': tables = optarg; break;
        case 'h': PrintHelp(); return kExitOk;
        case 'V': PrintVersion(); return kExitOk;
        default: return OptionError(c, argv);
        }
    }
    if (sources != 1) {
        return UsageError("give exactly one of --listing, --epsg and --strip");
    }
    if (argc - optind != 2) return UsageError("expected IN.tif and OUT.tif");
    options.in = argv[optind];
    options.out = argv[optind + 1];
    if (options.in == options.out || SameFile(options.in, options.out)) {
        return UsageError("OUT.tif must not be IN.tif: the input is never "
                          "modified");
    }
    if (tables.empty()) {
        UseInstalledTablesByDefault();
    } else if (!UseTablesDirectory(tables)) {
        return kExitFailure;
    }

    NewGeoTiff geo;
    switch (options.source) {
    case Source::Listing:
        if (!ReadListing(options.listing, geo)) return kExitFailure;
        break;
    case Source::Epsg:
        if (options.epsg > 65535 || options.epsg == KvUserDefined) {
            Report("EPSG:" + std::to_string(options.epsg),
                   "unknown code: not a projected or geographic system");
            return kExitFailure;
        }
        if (!KeysForEpsg(options.epsg, geo)) return kExitFailure;
        break;
    case Source::Strip:
    case Source::None:
        break;
    }

    for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, RemoveTempAndDie);
    return Apply(options, geo);
}
