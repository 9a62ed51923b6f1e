// String lists: null-terminated arrays of separately allocated strings.
#include <cstddef>
#include <cstring>

#include "orvo.h"
#include "port/port_internal.h"

namespace orvo::port {
namespace {
// Keeps string lists as arrays of owned strings ended by a null pointer, so a length is found by
// walking. The builder instead tracks its count and writes the terminator only on finishing or
// destruction. The C functions need that terminator, but accept a null list as an empty one.
const char kEmptyText[] = "";
} // namespace
} // namespace orvo::port

namespace orvo::port {

StringListBuilder::~StringListBuilder()
{
    if (list_ != nullptr) {
        // Add leaves the array unterminated, and orvoCSLDestroy walks until it meets a null.
        list_[count_] = nullptr;
        orvoCSLDestroy(list_);
    }
}

void StringListBuilder::Add(const char *text, std::size_t length)
{
    // One slot stays spare for the terminator: at capacity 8, the eighth Add finds count_ at 7 and
    // doubles to 16 first.
    if (count_ + 1 >= capacity_) {
        capacity_ = capacity_ == 0 ? 8 : capacity_ * 2;
        list_ = static_cast<char **>(orvoCPLRealloc(list_, capacity_ * sizeof(char *)));
    }
    auto copy = static_cast<char *>(orvoCPLMalloc(length + 1));
    if (length != 0)
        std::memcpy(copy, text, length);
    copy[length] = '\0';
    list_[count_++] = copy;
}

char **StringListBuilder::Finish()
{
    char **list = list_;
    if (list == nullptr)
        list = static_cast<char **>(orvoCPLCalloc(1, sizeof(char *)));
    else
        list[count_] = nullptr;
    // The caller owns the array now; clearing the pointer keeps the destructor from freeing it.
    list_ = nullptr;
    count_ = capacity_ = 0;
    return list;
}

} // namespace orvo::port

using namespace orvo::port;

extern "C" {

ORVO_API int orvoCSLCount(char **list)
{
    int count = 0;
    if (list != nullptr)
        while (list[count] != nullptr)
            ++count;
    return count;
}

ORVO_API const char *orvoCSLGetField(char **list, int index)
{
    if (list == nullptr || index < 0)
        return kEmptyText;
    // Walk up to index only, so a long list costs no full count.
    for (int i = 0; i < index; ++i)
        if (list[i] == nullptr)
            return kEmptyText;
    // The loop found every entry before index non-null, so this read goes no further than the
    // terminator.
    return list[index] != nullptr ? list[index] : kEmptyText;
}

ORVO_API void orvoCSLDestroy(char **list)
{
    if (list == nullptr)
        return;
    for (char **entry = list; *entry != nullptr; ++entry)
        _ORVOFree(*entry);
    _ORVOFree(list);
}

ORVO_API char **orvoCSLAddString(char **list, const char *text)
{
    if (text == nullptr)
        return list;
    int count = 0;
    if (list == nullptr) {
        list = static_cast<char **>(orvoCPLCalloc(2, sizeof(char *)));
    } else {
        // Resizing may move the array, so callers must go on with the returned pointer; 3 entries
        // get 5 slots.
        count = orvoCSLCount(list);
        list = static_cast<char **>(
            orvoCPLRealloc(list, (static_cast<std::size_t>(count) + 2) * sizeof(char *)));
    }
    list[count] = orvoCPLStrdup(text);
    list[count + 1] = nullptr;
    return list;
}

ORVO_API char **orvoCSLDuplicate(char **list)
{
    int count = orvoCSLCount(list);
    // An empty list, like a null one, copies to null.
    if (count == 0)
        return nullptr;
    auto copy =
        static_cast<char **>(orvoCPLMalloc((static_cast<std::size_t>(count) + 1) * sizeof(char *)));
    for (int i = 0; i < count; ++i)
        copy[i] = orvoCPLStrdup(list[i]);
    copy[count] = nullptr;
    return copy;
}

} // extern "C"
