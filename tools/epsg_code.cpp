/*
 * Builds a coordinate system definition from an EPSG code by setting two keys on a handle in
 * memory and normalizing them like the keys of a file. The argument is parsed to a code first,
 * then the code is looked up, and the keys must be set before the definition is made. Missing
 * tables are checked after each step that may need them.
 */
#include "epsg_code.h"

#include <climits>
#include <cstdio>
#include <strings.h>

#include "crs_text.h"

namespace orvo::tools {
namespace {

constexpr std::string_view kPrefix = "EPSG:";

// Key handles of codes live in memory only: there are no tags to read.
int NoTag(TIFF *, int, int *, void **) { return 0; }
int NoTagSet(TIFF *, int, int, void *) { return 0; }
int NoTagType(TIFF *, int) { return TYPE_UNKNOWN; }

} // namespace

bool IsCodeArgument(std::string_view arg)
{
    // The length is tested first because a string_view need not be terminated, and the comparison
    // must not run past it.
    return arg.size() >= kPrefix.size() &&
           strncasecmp(arg.data(), kPrefix.data(), kPrefix.size()) == 0;
}

std::optional<int> ParseCodeArgument(std::string_view arg)
{
    const std::string_view digits =
        IsCodeArgument(arg) ? arg.substr(kPrefix.size()) : std::string_view();
    // Parsed twice to tell two errors apart: text that is no number fails here, while EPSG:40000
    // passes here and fails the narrower range below.
    if (!ParseInteger(digits, 0, LONG_MAX)) {
        Report(arg, "not an EPSG code (EPSG: followed by a number)");
        return std::nullopt;
    }
    const std::optional<long> code = ParseInteger(digits, 1, KvUserDefined - 1);
    if (!code) {
        Report(arg, "unknown code: GeoTIFF keys hold codes from 1 to 32766");
        return std::nullopt;
    }
    return static_cast<int>(*code);
}

bool DefinitionOfCode(int code, CodeDefinition &out)
{
    // The lookup has to come before the table check, which would otherwise have nothing from it to
    // report.
    const int model = ModelOfCode(code);
    // Without its tables a code is not unknown, and a definition made
    // without one of them is not to be printed.
    if (ReportMissingTables(CodeLabel(code)))
        return false;
    if (model == 0) {
        Report(CodeLabel(code), "unknown code: not a projected or geographic system in the "
                                "EPSG tables (" +
                                    std::string(orvoCSVFilename("pcs.csv")) + ")");
        return false;
    }
    out.keys.reset(ORVONewX(nullptr, 0));
    if (!out.keys) {
        Report(CodeLabel(code), "out of memory");
        return false;
    }
    // With these methods any tag read through the handle finds nothing, so its keys are the only
    // source.
    out.keys->Methods = {NoTag, NoTagSet, NoTagType};
    const int key = model == ModelTypeProjected ? ProjectedCSTypeGeoKey : GeographicTypeGeoKey;
    if (!ORVOKeySet(out.keys.get(), GTModelTypeGeoKey, TYPE_SHORT, 1, model) ||
        !ORVOKeySet(out.keys.get(), key, TYPE_SHORT, 1, code)) {
        Report(CodeLabel(code), "cannot set the keys");
        return false;
    }
    // Normalizing may need further tables than the lookup did, hence the second check. On failure
    // out is already filled and must not be used.
    out.proj4 = DefinitionAndProj4(out.keys.get(), &out.defn);
    return !ReportMissingTables(CodeLabel(code));
}

int PrintCodeReport(int code, bool proj4_only, bool named)
{
    CodeDefinition def;
    if (!DefinitionOfCode(code, def))
        return kExitFailure;
    const std::string &proj4 = def.proj4;
    const std::string label = CodeLabel(code);
    if (proj4_only) {
        if (named)
            std::printf("%s: ", label.c_str());
        std::printf("%s\n", proj4.c_str());
        return kExitOk;
    }
    if (named)
        std::printf("%s:\n", label.c_str());
    std::fflush(stdout);
    ORVOPrintDefn(&def.defn, stdout);
    // Printing can itself run into a missing table. The report's text has then been written, but
    // the PROJ.4 line is withheld and the call fails.
    if (ReportMissingTables(label))
        return kExitFailure;
    std::printf("\nPROJ.4 Definition: %s\n", proj4.c_str());
    return kExitOk;
}

} // namespace orvo::tools
