// orvoinfo: prints the GeoTIFF information of TIFF files: the key
// listing, the normalized definition, its PROJ.4 string and the image
// corners in model coordinates.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "directory_check.h"
#include "orvo.h"
#include "tool_support.h"

using namespace orvo_tools;

namespace {

struct Options {
    bool listing_only = false;
    bool proj4_only = false;
    bool corners = true;
    bool strict = false;
    long directory = 0;
    std::vector<std::string> files;
};

void PrintHelp() {
    std::printf(
        "Usage: orvoinfo [OPTION]... FILE...\n"
        "Print the GeoTIFF information of each FILE: the key listing, the\n"
        "normalized definition, its PROJ.4 string and the image corners in\n"
        "model coordinates.\n"
        "\n"
        "  -n, --no-norm      print the key listing only\n"
        "  -p, --proj4        print the PROJ.4 string only\n"
        "  -x, --no-corners   do not print the corner coordinates\n"
        "  -c, --csv DIR      read the EPSG tables from DIR (before $ORVO_CSV)\n"
        "  -d, --dir N        use TIFF directory N, counted from 0 (default 0)\n"
        "      --strict       exit with 1 when anything is warned about\n"
        "  -h, --help         show this help and exit\n"
        "  -V, --version      show the version and exit\n"
        "\n"
        "What the GeoTIFF tags hold that cannot be read as it stands (entries\n"
        "left out, repeated keys, a count cut short, a zero pixel scale) and\n"
        "libtiff's warnings are reported on standard error.\n"
        "\n"
        "Exit status: 0 on success, also after warnings unless --strict; 1 when\n"
        "a file cannot be read or holds no GeoTIFF tags, or an EPSG table that\n"
        "is needed cannot be opened; 2 for a usage error.\n");
}

// True when the current directory has any of the GeoTIFF tags.
bool HasGeoTiffTags(ORVO *gt) {
    static const int kTags[] = {GeoKeyDirectoryTag, ModelTiepointTag,
                                ModelPixelScaleTag, ModelTransformationTag};
    for (int tag : kTags) {
        int count = 0;
        void *values = nullptr;
        if (gt->Methods.GetTag(gt->Tif, tag, &count, &values)) {
            _ORVOFree(values);
            return true;
        }
    }
    return false;
}

// The PROJ.4 string without its trailing blank, or "" when none was made.
std::string Proj4Of(ORVODefn *defn) {
    char *text = ORVOGetProj4Defn(defn);
    std::string result = text != nullptr ? text : "";
    std::free(text);
    while (!result.empty() && result.back() == ' ') result.pop_back();
    return result;
}

void PrintCorners(ORVO *gt, TIFF *tif, bool geographic) {
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    const struct {
        const char *label;
        double x, y;
    } corners[] = {
        {"Upper Left", 0.0, 0.0},
        {"Lower Left", 0.0, static_cast<double>(height)},
        {"Upper Right", static_cast<double>(width), 0.0},
        {"Lower Right", static_cast<double>(width), static_cast<double>(height)},
        {"Center", width / 2.0, height / 2.0},
    };
    std::printf("\nCorner Coordinates:\n");
    for (const auto &corner : corners) {
        double x = corner.x, y = corner.y;
        if (!ORVOImageToPCS(gt, &x, &y)) {
            std::printf("unavailable: the file has neither a tie point with a "
                        "pixel scale nor a transformation matrix\n");
            return;
        }
        std::printf("%-13s (", corner.label);
        if (geographic) {
            // ORVODecToDMS reuses one buffer: copy the first text.
            std::string lon = ORVODecToDMS(x, "Long", 2);
            std::printf("%12.7f,%12.7f) (%s,%s)\n", x, y, lon.c_str(),
                        ORVODecToDMS(y, "Lat", 2));
        } else {
            std::printf("%12.3f,%12.3f)\n", x, y);
        }
    }
}

// Prints one file; returns its exit status.
int InfoFile(const std::string &path, const Options &options, bool named) {
    TiffPtr tif = OpenTiffForReading(path, nullptr);
    if (!tif) return kExitFailure;
    if (options.directory != 0 &&
        !TIFFSetDirectory(tif.get(), static_cast<tdir_t>(options.directory))) {
        Report(path, "has no TIFF directory " +
                         std::to_string(options.directory));
        return kExitFailure;
    }
    HandlePtr gt(ORVONew(tif.get()));
    if (!gt) {
        Report(path, "cannot read the GeoTIFF key directory (unsupported "
                     "version or malformed entries)");
        return kExitFailure;
    }
    if (!HasGeoTiffTags(gt.get())) {
        Report(path, "no GeoTIFF tags");
        return kExitFailure;
    }
    for (const std::string &problem : CheckGeoTiffTags(gt.get())) Warn(path, problem);

    if (options.proj4_only) {
        ORVODefn defn;
        ORVOGetDefn(gt.get(), &defn);
        if (ReportMissingTables(path)) return kExitFailure;
        std::string proj4 = Proj4Of(&defn);
        if (named) {
            std::printf("%s: %s\n", path.c_str(), proj4.c_str());
        } else {
            std::printf("%s\n", proj4.c_str());
        }
        return kExitOk;
    }

    if (named) std::printf("%s:\n", path.c_str());
    ORVOPrint(gt.get(), nullptr, stdout);
    if (options.listing_only) return kExitOk;

    ORVODefn defn;
    ORVOGetDefn(gt.get(), &defn);
    if (ReportMissingTables(path)) return kExitFailure;
    std::printf("\n");
    std::fflush(stdout);
    ORVOPrintDefn(&defn, stdout);
    if (ReportMissingTables(path)) return kExitFailure;
    std::printf("\nPROJ.4 Definition: %s\n", Proj4Of(&defn).c_str());
    if (options.corners) {
        PrintCorners(gt.get(), tif.get(), defn.ModelType == ModelTypeGeographic);
    }
    return kExitOk;
}

int Main(int argc, char **argv) {
    InitTool("orvoinfo");
    static const option kLongOptions[] = {
        {"no-norm", no_argument, nullptr, 'n'},
        {"proj4", no_argument, nullptr, 'p'},
        {"no-corners", no_argument, nullptr, 'x'},
        {"csv", required_argument, nullptr, 'c'},
        {"dir", required_argument, nullptr, 'd'},
        {"strict", no_argument, nullptr, 'S'},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    Options options;
    std::string tables;
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, ":npxc:d:hV", kLongOptions, nullptr)) !=
           -1) {
        switch (c) {
        case 'n': options.listing_only = true; break;
        case 'p': options.proj4_only = true; break;
        case 'x': options.corners = false; break;
        case 'c': tables = optarg; break;
        case 'd': {
            auto n = ParseInteger(optarg, 0, 65535);
            if (!n) {
                return UsageError(std::string("invalid directory number '") +
                                  optarg + "'");
            }
            options.directory = *n;
            break;
        }
        case 'S': options.strict = true; break;
        case 'h': PrintHelp(); return kExitOk;
        case 'V': PrintVersion(); return kExitOk;
        default: return OptionError(c, argv);
        }
    }
    for (int i = optind; i < argc; ++i) options.files.emplace_back(argv[i]);
    if (options.files.empty()) return UsageError("no input file");
    if (options.listing_only && options.proj4_only) {
        return UsageError("--no-norm and --proj4 cannot be combined");
    }
    if (!SetUpTables(tables)) return kExitFailure;

    int status = kExitOk;
    const bool named = options.files.size() > 1;
    for (size_t i = 0; i < options.files.size(); ++i) {
        if (named && i > 0 && !options.proj4_only) std::printf("\n");
        if (InfoFile(options.files[i], options, named) != kExitOk) {
            status = kExitFailure;
        }
    }
    if (options.strict && WarningCount() > 0) status = kExitFailure;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Report("", "error writing to standard output");
        return kExitFailure;
    }
    return status;
}

} // namespace

int main(int argc, char **argv) { return RunMain(Main, argc, argv); }
