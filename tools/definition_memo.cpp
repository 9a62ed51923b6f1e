#include "definition_memo.h"

#include <cstring>
#include <map>
#include <vector>

#include "crs_text.h"
#include "tool_support.h"

namespace orvo::tools {
namespace {

// Every key's id, type, count and value bytes, end to end.
std::string KeysFingerprint(ORVO *gt)
{
    std::string print;
    std::vector<char> values;
    for (int i = 1; i <= gt->NumKeys; ++i) {
        const int key = gt->Keys[i].KeyId;
        int size = 0, type = 0;
        const int count = ORVOKeyInfo(gt, key, &size, &type);
        const int head[3] = {key, type, count};
        print.append(reinterpret_cast<const char *>(head), sizeof head);
        if (count <= 0 || size <= 0)
            continue;
        values.assign(static_cast<size_t>(count) * static_cast<size_t>(size), '\0');
        const int got = ORVOKeyGet(gt, key, values.data(), 0, count);
        print.append(values.data(),
                     static_cast<size_t>(got > 0 ? got : 0) * static_cast<size_t>(size));
    }
    return print;
}

} // namespace

const Definition &DefinitionOf(ORVO *gt)
{
    static std::map<std::string, Definition> made;
    auto [it, added] = made.try_emplace(KeysFingerprint(gt));
    Definition &def = it->second;
    if (added) {
        // The table this definition missed is kept with it, apart from
        // one noted before, so that every later use is failed for it too.
        const std::string before = TakeMissingTable();
        def.proj4 = DefinitionAndProj4(gt, &def.defn);
        def.missing_table = TakeMissingTable();
        NoteMissingTable(before);
    }
    NoteMissingTable(def.missing_table);
    return def;
}

} // namespace orvo::tools
