// The rows of orvoinfo --json for Python bindings, as pickle data: an
// interpreter loads their objects about three times as fast as it parses
// their JSON text, and the rows it can take per second are bounded by
// that time (it holds the interpreter's lock).
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "proj/bridge_context.h"
#include "proj/bridge_internal.h"
#include "proj/pickle_of_json.h"

namespace orvo::proj {
namespace {

void *GivePickle(const std::string &pickle, std::size_t *length)
{
    // Bytes, not a text: no terminating null.
    auto *copy = static_cast<char *>(std::malloc(pickle.size()));
    if (copy == nullptr) {
        SetError("out of memory");
        return nullptr;
    }
    std::copy(pickle.begin(), pickle.end(), copy);
    *length = pickle.size();
    return copy;
}

void *LinesPickleGuarded(std::string_view text, std::size_t *length)
{
    try {
        std::string pickle, problem;
        if (!PickleOfJsonLines(text, &pickle, &problem)) {
            SetError("not JSON Lines: " + problem);
            return nullptr;
        }
        return GivePickle(pickle, length);
    } catch (const std::bad_alloc &) {
        SetError("out of memory");
    } catch (const std::exception &e) {
        SetError(std::string("cannot make the pickle data: ") + e.what());
    }
    return nullptr;
}

} // namespace
} // namespace orvo::proj

using namespace orvo::proj;

extern "C" {

ORVO_PROJ_API void *ORVOProjJSONLinesPickle(const char *text, size_t length, size_t *pickle_length)
{
    if ((text == nullptr && length > 0) || pickle_length == nullptr) {
        SetError("no text or length");
        return nullptr;
    }
    return LinesPickleGuarded(std::string_view(text == nullptr ? "" : text, length), pickle_length);
}

ORVO_PROJ_API void *ORVOProjInfoRowsPickle(const char *const *paths, int count, long directory,
                                           size_t *length)
{
    if (length == nullptr) {
        SetError("no length");
        return nullptr;
    }
    char *lines = ORVOProjInfoJSONLines(paths, count, directory);
    if (lines == nullptr)
        return nullptr;
    void *pickle = LinesPickleGuarded(lines, length);
    ORVOProjFree(lines);
    return pickle;
}

} // extern "C"
