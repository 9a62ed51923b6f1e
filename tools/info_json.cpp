#include "info_json.h"

#include <cstdio>
#include <string>
#include <vector>

#include "crs_text.h"
#include "definition_memo.h"
#include "directory_walk.h"
#include "epsg_code.h"
#include "proj_bridge.h"
#include "tool_support.h"

namespace orvo::tools {
namespace {

// A text the bridge made, owned until the end of the scope.
struct BridgeText {
    char *text;
    explicit BridgeText(char *made) : text(made) {}
    ~BridgeText() { Bridge().Free(text); }
    BridgeText(BridgeText &&other) noexcept : text(other.text) { other.text = nullptr; }
    BridgeText(const BridgeText &) = delete;
    BridgeText &operator=(const BridgeText &) = delete;
    BridgeText &operator=(BridgeText &&) = delete;
};

// Prints a JSON object of the bridge as one line; a null text is the
// bridge's failure, reported against `where`.
int PrintLine(const BridgeText &object, const std::string &where)
{
    if (object.text == nullptr) {
        Report(where, Bridge().LastError());
        return kExitFailure;
    }
    std::fputs(object.text, stdout);
    std::fputc('\n', stdout);
    return kExitOk;
}

} // namespace

int PrintJsonOfFile(const std::string &path, const DirectoryChoice &choice)
{
    std::vector<BridgeText> directories;
    bool any_geotiff = false;
    bool made_all = true;
    int status = WalkDirectories(path, choice, [&](const DirectoryView &dir) {
        any_geotiff = any_geotiff || dir.gt != nullptr;
        char *text = nullptr;
        if (dir.gt != nullptr) {
            // The memo's definition, so that files of one system are
            // normalized once and a missing table is noted for each.
            const Definition &def = DefinitionOf(dir.gt);
            if (const int citation = CitationCrsKey(dir.gt); citation != 0) {
                Note(path, std::string("the keys define no coordinate system; it is taken from "
                                       "the text of ") +
                               ORVOKeyName(citation) + " through PROJ");
            }
            text = Bridge().DirectoryJSON(dir.gt, dir.tif, dir.index, &def.defn, def.proj4.c_str());
        } else {
            text = Bridge().DirectoryJSON(nullptr, dir.tif, dir.index, nullptr, nullptr);
        }
        made_all = made_all && text != nullptr;
        directories.emplace_back(text);
        return text != nullptr ? kExitOk : kExitFailure;
    });
    // A definition made without one of its tables is held back whole.
    if (ReportMissingTables(path))
        return kExitFailure;
    if (any_geotiff && made_all) {
        std::vector<const char *> texts;
        texts.reserve(directories.size());
        for (const BridgeText &dir : directories)
            texts.push_back(dir.text);
        const BridgeText object(
            Bridge().FileJSON(path.c_str(), texts.data(), static_cast<int>(texts.size())));
        if (PrintLine(object, path) != kExitOk)
            status = kExitFailure;
    } else if (!made_all) {
        Report(path, Bridge().LastError());
    }
    return status;
}

int PrintJsonOfCode(int code)
{
    CodeDefinition def;
    if (!DefinitionOfCode(code, def))
        return kExitFailure;
    const std::string label = CodeLabel(code);
    return PrintLine(BridgeText(Bridge().CodeJSON(label.c_str(), &def.defn, def.proj4.c_str())),
                     label);
}

} // namespace orvo::tools
