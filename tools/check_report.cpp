/*
 * Checks the chosen directories of one file and prints the outcome as text lines or as one JSON
 * object. CheckDirectories gathers the findings first, turning a file or directory that cannot be
 * read into a finding as well, so CheckFile has a single list to work from. CheckFile then derives
 * the result and the exit status from the levels in that list, and both output forms draw on the
 * same findings.
 */
#include "check_report.h"

#include <cstdio>
#include <vector>

#include <nlohmann/json.hpp>

#include "check/geotiff_check.h"
#include "directory_walk.h"
#include "tool_support.h"

namespace orvo::tools {
namespace {

using Json = nlohmann::ordered_json;
using check::Finding;
using check::Level;

struct Located {
    long directory; // -1 for the file as a whole
    Finding finding;
};

// A text from the file on one line of the report: control characters
// (a newline in a citation) become \xNN, so every finding stays one line.
std::string OneLine(const std::string &text)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        // A newline becomes \x0a, its high and low four bits each picking a digit. Bytes from 0x80
        // up pass unchanged, so UTF-8 text survives; reading them as unsigned keeps them from
        // looking negative and falling below 0x20.
        if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out += kDigits[c >> 4];
            out += kDigits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Fills in only the id and the message; the level, which CheckFile turns into the exit status, is
// left as Finding sets it.
Finding FileError(const char *id, std::string message)
{
    Finding f;
    f.id = id;
    f.message = std::move(message);
    return f;
}

// The findings of each chosen directory that has GeoTIFF tags.
std::vector<Located> CheckDirectories(const std::string &path, const DirectoryChoice &choice,
                                      bool *unreadable)
{
    std::vector<Located> found;
    TiffPtr tif = OpenTiffForReading(path, nullptr);
    if (!tif) {
        *unreadable = true;
        found.push_back({-1, FileError("TIFF", "cannot be read as a TIFF file")});
        return found;
    }
    const long first = choice.all ? 0 : choice.index;
    // A freshly opened TIFF already stands at directory 0, so only another index has to be sought.
    if (first != 0 && !TIFFSetDirectory(tif.get(), static_cast<tdir_t>(first))) {
        *unreadable = true;
        found.push_back({-1, FileError("TIFF", "has no TIFF directory " + std::to_string(first))});
        return found;
    }
    bool any = false;
    for (long index = first;; ++index) {
        if (check::HasAnyGeoTiffTag(tif.get())) {
            any = true;
            // The directory number is recorded only in a walk over all directories; for a single
            // chosen one the finding gets -1 and the report names just the file.
            for (Finding &f : check::CheckDirectory(tif.get()))
                found.push_back({choice.all ? index : -1, std::move(f)});
        }
        if (!choice.all)
            break;
        // TIFFReadDirectory returns 0 both after the last directory and for one it cannot read.
        // Only a risen error count tells the second case, which must not pass as a normal end.
        const int errors = TiffErrorCount();
        if (!TIFFReadDirectory(tif.get())) {
            if (TiffErrorCount() != errors) {
                found.push_back(
                    {-1, FileError("TIFF", "the directory after directory " +
                                               std::to_string(index) + " cannot be read")});
            }
            break;
        }
    }
    // In a walk, directories without GeoTIFF tags are passed over silently as long as one
    // directory has some.
    if (!any) {
        found.push_back({-1, FileError("GeoKeyDirectoryTag",
                                       "no GeoTIFF tags, expected GeoKeyDirectoryTag (34735) "
                                       "and the model tags")});
    }
    return found;
}

Json FindingJson(const Located &l)
{
    const std::string repair = check::RepairCommand(l.finding);
    return Json{{"directory", l.directory >= 0 ? Json(l.directory) : Json(nullptr)},
                {"level", check::LevelName(l.finding.level)},
                {"id", l.finding.id},
                {"message", l.finding.message},
                {"repair", repair.empty() ? Json(nullptr) : Json(repair)}};
}

// A reason why a finding cannot be repaired goes before any repair command, so the two notes do
// not appear together.
std::string RepairNote(const Finding &f)
{
    if (!f.why.empty())
        return " (not repairable: " + f.why + ")";
    const std::string repair = check::RepairCommand(f);
    return repair.empty() ? "" : " [repair: " + repair + "]";
}

} // namespace

int CheckFile(const std::string &path, const DirectoryChoice &choice, bool json, bool strict)
{
    bool unreadable = false;
    const std::vector<Located> found = CheckDirectories(path, choice, &unreadable);
    bool errors = false, warnings = false;
    for (const Located &l : found) {
        (l.finding.level == Level::Error ? errors : warnings) = true;
    }
    if (json) {
        Json findings = Json::array();
        for (const Located &l : found)
            findings.push_back(FindingJson(l));
        // The result names the worst level found. Strict does not change it: warnings alone still
        // read "warning" while the exit status becomes a failure.
        const char *result = errors ? "error" : warnings ? "warning" : "ok";
        Json object{{"schema", "orvoinfo/1"},
                    {"file", path},
                    {"check", {{"result", result}, {"findings", std::move(findings)}}}};
        // An indent of -1 keeps the object on one line. Bytes that are not valid UTF-8, as a path
        // may hold, are replaced, where the default handler would throw.
        const std::string line = object.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
    } else {
        const std::string name = OneLine(path);
        std::string text;
        for (const Located &l : found) {
            text += name + ": ";
            if (l.directory >= 0)
                text += "directory " + std::to_string(l.directory) + ": ";
            text += std::string(check::LevelName(l.finding.level)) + " " + l.finding.id + ": " +
                    OneLine(l.finding.message) + RepairNote(l.finding) + "\n";
        }
        if (found.empty())
            text = name + ": ok\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    // The condition is the whole expression before the question mark: errors fail in any case,
    // warnings only with strict.
    return errors || (strict && warnings) ? kExitFailure : kExitOk;
}

} // namespace orvo::tools
