// orvoinfo: prints the GeoTIFF information of TIFF files: the key
// listing, the normalized definition, its PROJ.4 string and the image
// corners in model coordinates; or all of it as JSON, or the system as
// PROJ's WKT2 or PROJJSON; or the definition of an EPSG code.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "check_report.h"
#include "crs_text.h"
#include "definition_memo.h"
#include "directory_check.h"
#include "directory_walk.h"
#include "epsg_code.h"
#include "geo_corners.h"
#include "info_json.h"
#include "orvo.h"
#include "proj_bridge.h"
#include "tool_support.h"

namespace orvo::tools {
namespace {

// What is printed for each argument; the text report by default.
enum class Output { Report, Listing, Proj4, Json, Wkt, ProjJson };

// Filled by Main from the command line and handed on by const reference. Combinations that do not
// go together are refused in Main before the first argument is processed, so the functions below
// do not test for them again.
struct Options {
    // Report doubles as the mark that no output option was given; choose() in Main counts changes
    // away from it.
    Output output = Output::Report;
    bool corners = true;
    // Consulted only where corners are printed, so --no-corners wins over --lonlat whatever their
    // order on the command line.
    bool lonlat = false;
    bool strict = false;
    bool check = false; // --check: the GeoTIFF 1.1 check instead of the report
    DirectoryChoice directories;
    // File names and EPSG:CODE arguments together, in command line order; InfoArgument tells them
    // apart.
    std::vector<std::string> files;
};

// Long options without a short form.
constexpr int kProjJsonOption = 256;
// These values lie above every unsigned char, so getopt_long cannot return one that equals a short
// option letter, ':' or '?'. Each further constant needs its own value.
constexpr int kStrictOption = 257;
constexpr int kCheckOption = 258;

void PrintHelp()
{
    // The text is itself the printf format, so a percent sign added to it has to be written twice.
    std::printf("Usage: orvoinfo [OPTION]... FILE|EPSG:CODE...\n"
                "Print the GeoTIFF information of each FILE: the key listing, the\n"
                "normalized definition, its PROJ.4 string and the image corners in\n"
                "model coordinates.  For an argument EPSG:CODE (a projected or\n"
                "geographic system; no file is read) print the definition of that\n"
                "code from the EPSG tables and its PROJ.4 string.  A file whose name\n"
                "begins with EPSG: is given as ./EPSG:...\n"
                "\n"
                "Output (at most one; the text report by default):\n"
                "  -n, --no-norm      print the key listing only\n"
                "  -p, --proj4        print the PROJ.4 string only\n"
                "  -j, --json         print everything as one JSON object per argument,\n"
                "                     one line each (JSON Lines); the members are\n"
                "                     described in orvoinfo.schema.json\n"
                "  -w, --wkt          print the coordinate system as PROJ's WKT2 (2019),\n"
                "                     from the EPSG code the file names when PROJ knows\n"
                "                     it, else from the PROJ.4 string, in the units the\n"
                "                     keys give; with a vertical system, as a compound\n"
                "                     system\n"
                "      --projjson     the same as PROJJSON, one object a line\n"
                "      --check        check each directory against GeoTIFF 1.1 (OGC\n"
                "                     19-008r4): one line per finding, 'FILE: error ID:\n"
                "                     what' for a requirement it breaks, 'FILE: warning\n"
                "                     hazard.NAME: what' for a hazard that breaks none,\n"
                "                     each with the orvoapply option that repairs it,\n"
                "                     or why nothing can;\n"
                "                     'FILE: ok' without findings.  With --json one\n"
                "                     object per file with a \"check\" member; with --all\n"
                "                     every directory that has GeoTIFF tags\n"
                "The PROJ.4 string is exact: PROJ reads it as the same system, with\n"
                "full-precision numbers in degrees and metres, the EPSG method's own\n"
                "PROJ options, +axis for westing/southing grids, +pm and +towgs84.\n"
                "The library's classic string (ORVOGetProj4Defn) keeps fixed forms:\n"
                "rounded numbers, the file's units, no prime meridian and no axes.\n"
                "When the keys define no system but a citation key holds WKT or an\n"
                "\"ESRI PE String = ...\", the system (PROJ.4 string, corners, WKT,\n"
                "JSON) is PROJ's reading of that text, noted on standard error.\n"
                "Text report:\n"
                "  -x, --no-corners   do not print the corner coordinates\n"
                "  -l, --lonlat       also give each corner in longitude/latitude of the\n"
                "                     file's own geographic system, in degrees, as PROJ\n"
                "                     converts them\n"
                "Files:\n"
                "  -d, --dir N        use TIFF directory N, counted from 0 (default 0)\n"
                "  -a, --all          report on every TIFF directory of each file;\n"
                "                     directories without GeoTIFF tags are named as such\n"
                "  -c, --csv DIR      read the EPSG tables from DIR (before $ORVO_CSV)\n"
                "      --strict       exit with 1 when anything is warned about (with\n"
                "                     --check: also for a warning finding)\n"
                "  -h, --help         show this help and exit\n"
                "  -V, --version      show the version and exit\n"
                "\n"
                "With several arguments, or with --all, each report, PROJ.4 string\n"
                "and WKT text is preceded by its file (and directory) or code, and\n"
                "each PROJJSON object is wrapped in one that names them.  The EPSG\n"
                "tables are read once for the whole invocation.\n"
                "\n"
                "What the GeoTIFF tags hold that cannot be read as it stands (entries\n"
                "left out, repeated keys, a count cut short, a zero pixel scale) and\n"
                "libtiff's warnings are reported on standard error.\n"
                "\n"
                "Exit status: 0 on success, also after warnings unless --strict; 1 when\n"
                "a file cannot be read or holds no GeoTIFF tags, a code is not in the\n"
                "EPSG tables, an EPSG table that is needed cannot be opened, or PROJ\n"
                "cannot read the coordinate system for --wkt or --projjson; 2 for a\n"
                "usage error.  With --check: 0 when no error was found (warnings too\n"
                "give 1 with --strict), 1 when any error was found or a file cannot be\n"
                "read, 2 for a usage error.\n");
}

// The vertical system of the keys, after the definition report: its
// code and name, datum and unit, or that the tables lack the code.
void PrintVerticalDefn(ORVO *gt)
{
    ORVOVerticalDefn v;
    // Without a vertical definition nothing is printed, and there is nothing to free.
    if (!ORVOGetVerticalDefn(gt, &v))
        return;
    // The user-defined code is tested first; otherwise it could be printed as a code that the EPSG
    // tables lack.
    if (v.VertCSCode == KvUserDefined)
        std::printf("Vertical CS: user-defined\n");
    else if (v.InTables)
        std::printf("Vertical CS: %d/%s\n", v.VertCSCode, v.Name);
    else
        std::printf("Vertical CS: %d (not in the EPSG tables)\n", v.VertCSCode);
    // Datum and unit are each left out when user-defined. A code without a name still prints, with
    // (unknown) in the name's place.
    if (v.VertDatumCode != KvUserDefined)
        std::printf("Vertical Datum: %d/%s\n", v.VertDatumCode,
                    v.DatumName != nullptr ? v.DatumName : "(unknown)");
    if (v.VertUnitCode != KvUserDefined)
        std::printf("Vertical Units: %d/%s (%fm)\n", v.VertUnitCode,
                    v.UnitName != nullptr ? v.UnitName : "(unknown)", v.VertUnitToMeters);
    // Comes after the last printf that reads the name pointers in v.
    ORVOFreeVerticalDefn(&v);
}

// Prints the text report (or listing, or PROJ.4 string) of one directory,
// `first` of its file; returns its exit status.
int InfoDirectory(const DirectoryView &dir, const Options &options, bool named, bool first)
{
    const std::string &path = dir.path;
    // Null for a directory without GeoTIFF tags. The branches below allow for that in the PROJ.4
    // output and under --all; the plain text report uses the handle untested, so its caller has to
    // pass one.
    ORVO *gt = dir.gt;
    const std::string directory = dir.all ? "directory " + std::to_string(dir.index) : "";
    if (options.output == Output::Proj4) {
        // One-line output has no place for a directory without keys: it is passed over silently
        // and does not count as a failure.
        if (gt == nullptr)
            return kExitOk;
        // One normalization gives the definition and its string.
        const Definition &def = DefinitionOf(gt);
        // The string is made before the table check because only the lookups show whether a table
        // is missing. Printing waits for that check, so a string built without its table never
        // reaches standard output.
        const std::string proj4 = Proj4Line(gt, def.defn, def.proj4);
        if (ReportMissingTables(path))
            return kExitFailure;
        if (CitationCrsKey(gt) != 0)
            NoteSystemOfKeys(path, gt, CrsOfKeys(gt, def.defn, def.proj4));
        // A directory is named with its file, as in the WKT and PROJJSON
        // outputs.
        if (named || dir.all)
            std::printf("%s: ", path.c_str());
        // With --all, directory 2 of a.tif gives a line that starts "a.tif: directory 2: ",
        // followed by the string.
        if (dir.all)
            std::printf("%s: ", directory.c_str());
        std::printf("%s\n", proj4.c_str());
        return kExitOk;
    }

    // The file heading appears once, above the first directory, even when --all reports on
    // several.
    if (named && first)
        std::printf("%s:\n", path.c_str());
    if (dir.all) {
        // Blank lines go between directories only; the first one follows the file heading
        // directly, or starts the output.
        if (!first)
            std::printf("\n");
        std::printf("Directory %ld:%s\n", dir.index, gt == nullptr ? " no GeoTIFF tags" : "");
        if (gt == nullptr)
            return kExitOk;
    }
    // Printed before any definition is worked out, so a missing EPSG table that stops the report
    // below still leaves the user the key listing.
    ORVOPrint(gt, nullptr, stdout);
    if (options.output == Output::Listing)
        return kExitOk;

    // One normalization gives the definition and its PROJ.4 string.
    ORVODefn defn;
    // Fills defn as well as returning the string. Both are passed on together from here, so that
    // the note, the PROJ.4 line and the corners all describe the same normalization.
    const std::string proj4 = DefinitionAndProj4(gt, &defn);
    if (ReportMissingTables(path))
        return kExitFailure;
    std::printf("\n");
    std::fflush(stdout);
    ORVOPrintDefn(&defn, stdout);
    PrintVerticalDefn(gt);
    // Checked a second time because the vertical system is looked up after the first check and may
    // need a table that the normalization did not.
    if (ReportMissingTables(path))
        return kExitFailure;
    const bool citation = CitationCrsKey(gt) != 0;
    // A citation key may hold the text of a system, and the keys then may not be the source of
    // what follows; the note is given before the PROJ.4 line and the corners.
    if (citation)
        NoteSystemOfKeys(path, gt, CrsOfKeys(gt, defn, proj4));
    std::printf("\nPROJ.4 Definition: %s\n", Proj4Line(gt, defn, proj4).c_str());
    if (options.corners) {
        Corners corners = ImageCorners(gt, dir.tif);
        // Adds to the corners already computed, so it has to run between ImageCorners and
        // PrintCorners.
        if (options.lonlat) {
            AddLonLat(corners, gt, defn, proj4);
        }
        // Degrees in one angular unit of the file: 0.9 for grads, so 100 grads are 90 degrees. A
        // factor that is zero, negative or not a number falls back to 1.0, which takes the angles
        // as degrees already.
        const double to_degrees = defn.AngularUnitToDegrees > 0.0 ? defn.AngularUnitToDegrees : 1.0;
        PrintCorners(corners, defn.ModelType == ModelTypeGeographic, to_degrees, options.lonlat);
    }
    return kExitOk;
}

// Prints what the options ask for about one argument, a file or an
// EPSG:CODE; returns its exit status.
int InfoArgument(const std::string &arg, const Options &options, bool named)
{
    // Tested ahead of the output switches because --check may come with --json, and the JSON case
    // would otherwise print the file's information instead of its findings.
    if (options.check && !IsCodeArgument(arg)) {
        return CheckFile(arg, options.directories, options.output == Output::Json, options.strict);
    }
    if (IsCodeArgument(arg)) {
        if (options.check) {
            Report(arg, "a code has no keys to check (--check reads files)");
            return kExitFailure;
        }
        const std::optional<int> code = ParseCodeArgument(arg);
        if (!code)
            return kExitFailure;
        // Every enumerator has a case that returns, so a code never reaches the file switch below.
        // An Output value added without a case here would fall through and have the code handled
        // as a file name.
        switch (options.output) {
        case Output::Listing:
            Report(arg, "a code has no key listing (--no-norm reads files)");
            return kExitFailure;
        case Output::Json: return PrintJsonOfCode(*code);
        case Output::Wkt: return PrintCrsOfCode(*code, CrsFormat::Wkt, named);
        case Output::ProjJson: return PrintCrsOfCode(*code, CrsFormat::ProjJson, named);
        case Output::Proj4:
        // The two text forms share one function; its second argument is true for the PROJ.4 string
        // alone.
        case Output::Report: return PrintCodeReport(*code, options.output == Output::Proj4, named);
        }
    }
    switch (options.output) {
    case Output::Json: return PrintJsonOfFile(arg, options.directories);
    case Output::Wkt: return PrintCrsOfFile(arg, options.directories, CrsFormat::Wkt, named);
    case Output::ProjJson:
        return PrintCrsOfFile(arg, options.directories, CrsFormat::ProjJson, named);
    default: {
        // Lives across the calls of the lambda, which captures it by reference: for three
        // directories was_first is true, false, false. InfoDirectory places its headings and blank
        // lines by it.
        bool first = true;
        return WalkDirectories(arg, options.directories, [&](const DirectoryView &dir) {
            const bool was_first = std::exchange(first, false);
            return InfoDirectory(dir, options, named, was_first);
        });
    }
    }
}

} // namespace

int Main(int argc, char **argv)
{
    InitTool("orvoinfo");
    // An option with a short form returns that letter, so one case in the switch serves both
    // spellings. The all-zero row ends the table for getopt_long.
    static const option kLongOptions[] = {
        {"no-norm", no_argument, nullptr, 'n'},
        {"proj4", no_argument, nullptr, 'p'},
        {"json", no_argument, nullptr, 'j'},
        {"wkt", no_argument, nullptr, 'w'},
        {"projjson", no_argument, nullptr, kProjJsonOption},
        {"no-corners", no_argument, nullptr, 'x'},
        {"lonlat", no_argument, nullptr, 'l'},
        {"all", no_argument, nullptr, 'a'},
        {"csv", required_argument, nullptr, 'c'},
        {"dir", required_argument, nullptr, 'd'},
        {"strict", no_argument, nullptr, kStrictOption},
        {"check", no_argument, nullptr, kCheckOption},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    Options options;
    std::string tables;
    int outputs = 0;
    // Needed because an index of 0 looks the same whether it is the default or came from --dir 0.
    bool directory_given = false;
    // Counts changes of output, not options: -p -p counts 1 and passes, while -p -j counts 2 and
    // is refused after the loop.
    const auto choose = [&](Output output) {
        if (options.output != output)
            ++outputs;
        options.output = output;
    };
    // Silences getopt's own messages. The colon that opens the option string makes a missing
    // argument return ':' instead of '?', so OptionError can tell the two mistakes apart.
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, ":npjwxlac:d:hV", kLongOptions, nullptr)) != -1) {
        switch (c) {
        case 'n': choose(Output::Listing); break;
        case 'p': choose(Output::Proj4); break;
        case 'j': choose(Output::Json); break;
        case 'w': choose(Output::Wkt); break;
        case kProjJsonOption: choose(Output::ProjJson); break;
        case 'x': options.corners = false; break;
        case 'l': options.lonlat = true; break;
        case 'a': options.directories.all = true; break;
        case 'c': tables = optarg; break;
        case 'd': {
            auto n = ParseInteger(optarg, 0, 65535);
            if (!n) {
                return UsageError(std::string("invalid directory number '") + optarg + "'");
            }
            // When --dir is repeated, the last number counts.
            options.directories.index = *n;
            directory_given = true;
            break;
        }
        case kStrictOption: options.strict = true; break;
        case kCheckOption: options.check = true; break;
        // Acts as soon as it is met: -p -j -h prints the help and returns 0, because conflicts are
        // looked for only after the loop.
        case 'h': PrintHelp(); return kExitOk;
        case 'V': PrintVersion(); return kExitOk;
        default: return OptionError(c, argv);
        }
    }
    // GNU getopt_long moves operands behind the options, so by default "a.tif -p" works like "-p
    // a.tif" and optind is the first operand.
    for (int i = optind; i < argc; ++i)
        options.files.emplace_back(argv[i]);
    if (options.files.empty())
        return UsageError("no input file");
    if (outputs > 1) {
        return UsageError("give at most one of --no-norm, --proj4, --json, "
                          "--wkt and --projjson");
    }
    // Under --check the output value only selects between lines of text and JSON, hence the two
    // that are let through.
    if (options.check && options.output != Output::Report && options.output != Output::Json) {
        return UsageError("--check goes with --json only, not with another output");
    }
    // Tested after the loop, so the order of the two options does not matter.
    if (options.directories.all && directory_given) {
        return UsageError("--all and --dir cannot be combined");
    }
    // The outputs made through the PROJ bridge load it before anything is
    // printed, so that a missing bridge is said at once; the text report
    // loads it only for a system that needs PROJ.
    if (!options.check && (options.lonlat || options.output == Output::Json ||
                           options.output == Output::Wkt || options.output == Output::ProjJson))
        Bridge();
    if (!SetUpTables(tables))
        return kExitFailure;

    // One failing argument does not stop the others: if the second of three fails, the third is
    // still printed and the exit status is 1.
    int status = kExitOk;
    const bool named = options.files.size() > 1;
    // Blank lines part the reports and WKT texts; one-line outputs follow
    // each other.
    const bool parted =
        !options.check && (options.output == Output::Report || options.output == Output::Listing ||
                           options.output == Output::Wkt);
    // One version of the tables for the whole invocation: they are
    // checked against their files once, not after every definition call.
    ORVOBeginCSVBatch();
    for (size_t i = 0; i < options.files.size(); ++i) {
        if (named && i > 0 && parted)
            std::printf("\n");
        TakeMissingTable(); // an earlier argument's, whether reported or not
        int result = InfoArgument(options.files[i], options, named);
        // The outputs other than the text report learn of a missing table
        // only here; the report stops as soon as it needs one.
        if (result == kExitOk && ReportMissingTables(options.files[i])) {
            // An argument that has already failed skips this report; the table it may have left
            // noted is dropped by TakeMissingTable before the next argument.
            result = kExitFailure;
        }
        if (result != kExitOk)
            status = kExitFailure;
    }
    // Closes the batch opened before the loop; a return added inside the loop would skip it.
    ORVOEndCSVBatch();
    // The count covers the whole run, so a warning about any one argument is enough.
    if (options.strict && WarningCount() > 0)
        status = kExitFailure;
    // Flushing brings out a write error that buffering has hidden so far, such as a full disk;
    // ferror also catches one from an earlier write. Either turns an otherwise successful run into
    // a failure.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Report("", "error writing to standard output");
        return kExitFailure;
    }
    return status;
}

} // namespace orvo::tools

int main(int argc, char **argv) { return orvo::tools::RunMain(orvo::tools::Main, argc, argv); }
