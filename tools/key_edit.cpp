/*
 * Turns the text of one key edit into a KeyEdit and later carries it out on a key directory in
 * memory. The two steps are separate: parsing needs no handle and settles only the key and the raw
 * value text, so that one parsed edit can be applied to several files. The value is interpreted on
 * applying, because its type can depend on what the directory holds. The setters convert every
 * item before they touch the handle, so a bad item leaves the key as it was.
 */
#include "key_edit.h"

#include <charconv>
#include <vector>

#include "check/geotiff_check.h"
#include "tool_support.h"

namespace orvo::tools {
namespace {

// Empty items are kept: "1,,2" gives three views and an empty text gives one. The views point into
// `text`, which must outlive them.
std::vector<std::string_view> Split(std::string_view text)
{
    std::vector<std::string_view> items;
    for (;;) {
        const size_t comma = text.find(',');
        items.push_back(text.substr(0, comma));
        if (comma == std::string_view::npos)
            return items;
        text.remove_prefix(comma + 1);
    }
}

// A number that is the whole text, with an optional '+' as integers
// take it (ParseInteger).
bool Whole(std::string_view text, double &value)
{
    // from_chars takes a leading '-' but no '+'.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test rejects trailing characters, so "1.5m" is no number although "1.5" was read
    // from it.
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

// With a negative `min`, the cast wraps a negative number modulo 65536: -1 is stored as 65535.
bool PlainShort(std::string_view text, long min, unsigned short &value)
{
    const std::optional<long> number = ParseInteger(text, min, 65535);
    if (!number)
        return false;
    value = static_cast<unsigned short>(*number);
    return true;
}

// The type a value reads as, for a key of no known type.
int TypeOfValue(const std::string &value)
{
    // One item decides for the whole list: "1,2" is SHORT, "1,2.5" and "70000" are DOUBLE, "1,x"
    // is a text.
    bool shorts = true, doubles = true;
    for (std::string_view item : Split(value)) {
        unsigned short s = 0;
        double d = 0.0;
        shorts = shorts && PlainShort(item, 0, s);
        doubles = doubles && Whole(item, d);
    }
    return shorts ? TYPE_SHORT : doubles ? TYPE_DOUBLE : TYPE_ASCII;
}

// The results of setting a value: the value did not read (reported), the
// directory refused it, or it was set.
enum class SetResult { BadValue, Refused, Set };

SetResult Outcome(int set_result) { return set_result ? SetResult::Set : SetResult::Refused; }

SetResult SetShorts(ORVO *gt, const KeyEdit &edit, const std::string &file)
{
    std::vector<unsigned short> values;
    for (std::string_view item : Split(edit.value)) {
        const std::string name(item);
        // Names are tried before numbers. The copy in `name` supplies the terminating null that a
        // view into the list lacks.
        const int code = ORVOValueCode(edit.key, name.c_str());
        unsigned short value = 0;
        if (code >= 0) {
            value = static_cast<unsigned short>(code);
        } else if (!PlainShort(item, -32768, value)) {
            Report(file, edit.option + ": '" + name + "' is neither a value name of " +
                             ORVOKeyName(edit.key) + " nor a SHORT number");
            return SetResult::BadValue;
        }
        values.push_back(value);
    }
    if (values.size() > 65535) {
        Report(file, edit.option + ": more values than a key can hold");
        return SetResult::BadValue;
    }
    // A single value is passed itself, several through a pointer with their count.
    return Outcome(
        values.size() == 1
            ? ORVOKeySet(gt, edit.key, TYPE_SHORT, 1, static_cast<int>(values[0]))
            : ORVOKeySetShorts(gt, edit.key, static_cast<int>(values.size()), values.data()));
}

SetResult SetDoubles(ORVO *gt, const KeyEdit &edit, const std::string &file)
{
    std::vector<double> values;
    for (std::string_view item : Split(edit.value)) {
        double value = 0.0;
        if (!Whole(item, value)) {
            Report(file, edit.option + ": '" + std::string(item) + "' is not a number");
            return SetResult::BadValue;
        }
        values.push_back(value);
    }
    return Outcome(values.size() == 1 ? ORVOKeySet(gt, edit.key, TYPE_DOUBLE, 1, values[0])
                                      : ORVOKeySet(gt, edit.key, TYPE_DOUBLE,
                                                   static_cast<int>(values.size()), values.data()));
}

} // namespace

std::optional<KeyEdit> ParseKeyEdit(std::string_view argument, bool remove, std::string *error)
{
    KeyEdit edit;
    edit.remove = remove;
    edit.option = std::string(remove ? "--delete " : "--set ") + std::string(argument);
    std::string_view name = argument;
    if (!remove) {
        // The first '=' separates, so a text value may contain more of them: "KEY=a=b" sets "a=b".
        const size_t equals = argument.find('=');
        if (equals == std::string_view::npos) {
            *error = edit.option + ": expected KEY=VALUE";
            return std::nullopt;
        }
        name = argument.substr(0, equals);
        edit.value = std::string(argument.substr(equals + 1));
    }
    // A number is taken as it stands, without a look-up, so keys that have no name can be edited
    // too.
    if (const std::optional<long> number = ParseInteger(name, 0, 65535)) {
        edit.key = static_cast<int>(*number);
        return edit;
    }
    const std::string key_name(name);
    edit.key = ORVOKeyCodeWithAliases(key_name.c_str());
    if (edit.key < 0 || edit.key > 65535) {
        *error = edit.option + ": '" + key_name + "' is not a key name or number";
        return std::nullopt;
    }
    return edit;
}

bool ApplyKeyEdit(ORVO *gt, const KeyEdit &edit, const std::string &file)
{
    if (edit.remove) {
        // A count of -1 deletes the key.
        if (!ORVOKeySet(gt, edit.key, TYPE_SHORT, -1)) {
            Warn(file, edit.option + ": the directory holds no such key");
        }
        return true;
    }
    int type = check::KeyType(edit.key);
    if (type == 0)
        ORVOKeyInfo(gt, edit.key, nullptr, &type);
    // Reached without a usable type when neither GeoTIFF nor the directory supplies one; the
    // value's own form then decides.
    if (type != TYPE_SHORT && type != TYPE_DOUBLE && type != TYPE_ASCII) {
        type = TypeOfValue(edit.value);
    }
    SetResult result = SetResult::Refused;
    switch (type) {
    case TYPE_SHORT: result = SetShorts(gt, edit, file); break;
    case TYPE_DOUBLE: result = SetDoubles(gt, edit, file); break;
    // A text is passed whole, so its commas do not separate values.
    default: result = Outcome(ORVOKeySet(gt, edit.key, TYPE_ASCII, 0, edit.value.c_str())); break;
    }
    // BadValue was already reported by the setter, with the item at fault; only a refusal still
    // needs its message.
    if (result == SetResult::Refused) {
        Report(file, edit.option + ": the key cannot be set in this directory");
    }
    return result == SetResult::Set;
}

} // namespace orvo::tools
