/*
 * Turns definitions, keys and EPSG codes into PROJ coordinate systems and prints them as WKT2 or
 * PROJJSON. CrsOfDefinition and CrsOfKeys share one memo, Systems, so a system met again in
 * another directory or file is not built twice. The Print functions get a definition, fetch its
 * system from the memo and hand it to PrintCrs, which reports the stored problem when there is
 * none. Proj4Line uses the same memo to obtain a PROJ.4 string from PROJ where the library's own
 * is not enough.
 */
#include "crs_text.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "definition_memo.h"
#include "directory_walk.h"
#include "epsg_code.h"
#include "proj/keys_without_proj.h"
#include "tool_support.h"

namespace orvo::tools {
namespace {

// The systems read so far, by their EPSG code and PROJ.4 string.
std::map<std::string, ProjCrs> &Systems()
{
    // Entries are never erased and map nodes do not move, so the references handed out stay valid
    // while more systems are added.
    static std::map<std::string, ProjCrs> systems;
    return systems;
}

// A text the bridge made, as a string ("" for none).
std::string Take(char *text)
{
    std::string result = text != nullptr ? text : "";
    Bridge().Free(text);
    return result;
}

// The string the library made, without its trailing blank, freed.
std::string TakeProj4(char *text)
{
    std::string result = text != nullptr ? text : "";
    std::free(text);
    // One trailing blank or several are removed, so equal definitions give equal memo keys and
    // clean output.
    while (!result.empty() && result.back() == ' ')
        result.pop_back();
    return result;
}

} // namespace

int CitationCrsKey(ORVO *gt)
{
    // Zero stands for no such citation, and callers test for it.
    int key = 0;
    proj::CitationCrsText(gt, &key);
    return key;
}

std::string Proj4String(ORVO *gt) { return TakeProj4(ORVOGetExactProj4Defn(gt)); }

std::string DefinitionAndProj4(ORVO *gt, ORVODefn *defn)
{
    return TakeProj4(ORVOGetDefnAndExactProj4(gt, defn));
}

// Failures are remembered too: the entry then has no crs but keeps the problem text, and later
// calls return it without asking PROJ again.
const ProjCrs &CrsOfDefinition(const ORVODefn &defn, const std::string &proj4)
{
    const int code = defn.ModelType == ModelTypeGeographic ? defn.GCSCode : defn.PCSCode;
    auto [it, added] = Systems().try_emplace(std::to_string(defn.ModelType) + "|" +
                                             std::to_string(code) + "|" + proj4);
    ProjCrs &crs = it->second;
    if (added) {
        crs.crs.reset(Bridge().CRSFromDefn(&defn, proj4.c_str()));
        if (crs.crs) {
            crs.source = Bridge().CRSSource(crs.crs.get());
        } else {
            // The message is copied at once, before another bridge call can replace it.
            crs.problem = Bridge().LastError();
        }
    }
    return crs;
}

// Works like CrsOfDefinition, but the system may also depend on keys the definition does not show.
// Whatever can change the result has to be part of the memo key, or two files that differ only
// there would share one system.
const ProjCrs &CrsOfKeys(ORVO *gt, const ORVODefn &defn, const std::string &proj4)
{
    const int code = defn.ModelType == ModelTypeGeographic ? defn.GCSCode : defn.PCSCode;
    // The prefix keeps these entries apart from those of CrsOfDefinition, which start with the
    // model number in the same map.
    std::string key =
        "keys|" + std::to_string(defn.ModelType) + "|" + std::to_string(code) + "|" + proj4;
    for (int id : {VerticalCSTypeGeoKey, VerticalUnitsGeoKey}) {
        unsigned short value = 0;
        // An absent key counts as 0, so a file without vertical keys adds "|0|0".
        key += "|" + std::to_string(ORVOKeyGet(gt, id, &value, 0, 1) == 1 ? value : 0);
    }
    // A system kept in a citation: the citation's bytes are part of it.
    if (const int citation = CitationCrsKey(gt); citation != 0) {
        const int count = ORVOKeyInfo(gt, citation, nullptr, nullptr);
        std::vector<char> text(static_cast<size_t>(count > 0 ? count : 0));
        // The text is taken by the length read, not up to a NUL; a missing or failed read adds an
        // empty text.
        const int got = text.empty() ? 0 : ORVOKeyGet(gt, citation, text.data(), 0, count);
        key += "|" + std::to_string(citation) + "|" + std::string(text.data(), got > 0 ? got : 0);
    }
    auto [it, added] = Systems().try_emplace(key);
    ProjCrs &crs = it->second;
    if (added) {
        crs.crs.reset(Bridge().CRSOfKeys(gt, &defn, proj4.c_str()));
        if (crs.crs) {
            crs.source = Bridge().CRSSource(crs.crs.get());
        } else {
            crs.problem = Bridge().LastError();
        }
    }
    return crs;
}

void NoteSystemOfKeys(const std::string &where, ORVO *gt, const ProjCrs &crs)
{
    if (const int citation = CitationCrsKey(gt); citation != 0) {
        Note(where, std::string("the keys define no coordinate system; it is taken from the "
                                "text of ") +
                        ORVOKeyName(citation) + " through PROJ");
    }
    // The vertical problem is a C string, empty when there is nothing to tell.
    if (crs.crs && *Bridge().CRSVerticalProblem(crs.crs.get()) != '\0')
        Note(where, std::string("the vertical system is left out: ") +
                        Bridge().CRSVerticalProblem(crs.crs.get()));
}

// The library's string is kept unless the system comes from a citation or is geocentric. Those go
// through PROJ, and the library's string still serves when PROJ has no system or gives an empty
// line.
std::string Proj4Line(ORVO *gt, const ORVODefn &defn, const std::string &proj4)
{
    if (CitationCrsKey(gt) == 0 && defn.ModelType != ModelTypeGeocentric)
        return proj4;
    const ProjCrs &crs = CrsOfKeys(gt, defn, proj4);
    const char *line = crs.crs ? Bridge().CRSProj4(crs.crs.get()) : "";
    return *line != '\0' ? std::string(line) : proj4;
}

namespace {

// What one --wkt or --projjson text is about.
struct Subject {
    std::string file;              // empty for a code
    std::optional<long> directory; // in a walk over all directories
    int code = 0;                  // for EPSG:CODE
    bool labelled = false;         // say which, before or around the text

    // A code other than 0 wins over the file name. For file a.tif and directory 2 the label is
    // "a.tif: directory 2".
    std::string Label() const
    {
        std::string label = code != 0 ? CodeLabel(code) : file;
        if (directory)
            label += ": directory " + std::to_string(*directory);
        return label;
    }
};

// Prints one system's text.
int PrintCrs(const Subject &subject, const ProjCrs &crs, CrsFormat format)
{
    const std::string label = subject.Label();
    if (!crs.crs) {
        Report(label, crs.problem);
        return kExitFailure;
    }
    const bool wkt = format == CrsFormat::Wkt;
    const std::string text =
        Take(wkt ? Bridge().CRSAsWKT(crs.crs.get()) : Bridge().CRSAsPROJJSON(crs.crs.get()));
    // Take turns a null text from the bridge into an empty one, so this catches a system PROJ
    // cannot write.
    if (text.empty()) {
        Report(label, std::string("PROJ cannot write this coordinate system as ") +
                          (wkt ? "WKT2" : "PROJJSON"));
        return kExitFailure;
    }
    if (!subject.labelled) {
        std::printf("%s\n", text.c_str());
    } else if (wkt) {
        std::printf("%s:\n%s\n", label.c_str(), text.c_str());
    } else {
        // One object a line (JSON Lines), with PROJ's object inside.
        nlohmann::ordered_json wrapper;
        if (subject.code != 0) {
            wrapper["code"] = CodeLabel(subject.code);
        } else {
            wrapper["file"] = subject.file;
        }
        if (subject.directory)
            wrapper["directory"] = *subject.directory;
        // With exceptions turned off, text that does not parse gives a discarded value, which is
        // tested before anything is printed.
        wrapper["projjson"] = nlohmann::ordered_json::parse(text, nullptr, false);
        if (wrapper["projjson"].is_discarded()) {
            Report(label, "PROJ wrote PROJJSON that does not parse");
            return kExitFailure;
        }
        std::printf(
            "%s\n",
            wrapper.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
    }
    return kExitOk;
}

} // namespace

int PrintCrsOfFile(const std::string &path, const DirectoryChoice &choice, CrsFormat format,
                   bool named)
{
    return WalkDirectories(path, choice, [&](const DirectoryView &dir) {
        if (dir.gt == nullptr)
            return kExitOk; // no GeoTIFF tags: nothing to say
        const Definition &def = DefinitionOf(dir.gt);
        // This has to follow DefinitionOf, whose table lookups it answers for, and come before the
        // system is built and printed.
        if (ReportMissingTables(path))
            return kExitFailure;
        Subject subject{path, std::nullopt, 0, named || dir.all};
        // The number is set only in a walk, which also forces the label, so the texts of several
        // directories can be told apart.
        if (dir.all)
            subject.directory = dir.index;
        const ProjCrs &crs = CrsOfKeys(dir.gt, def.defn, def.proj4);
        NoteSystemOfKeys(subject.Label(), dir.gt, crs);
        return PrintCrs(subject, crs, format);
    });
}

int PrintCrsOfCode(int code, CrsFormat format, bool named)
{
    CodeDefinition def;
    if (!DefinitionOfCode(code, def))
        return kExitFailure;
    // A code has no keys to read, so the system comes from the definition alone, and the empty
    // file name is not used because the code is the label.
    return PrintCrs(Subject{"", std::nullopt, code, named}, CrsOfDefinition(def.defn, def.proj4),
                    format);
}

} // namespace orvo::tools
