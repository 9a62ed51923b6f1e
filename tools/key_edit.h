// Single key edits of orvoapply: --set KEY=VALUE and --delete KEY.
#ifndef ORVO_TOOLS_KEY_EDIT_H
#define ORVO_TOOLS_KEY_EDIT_H

#include <optional>
#include <string>
#include <string_view>

#include "orvo.h"

namespace orvo::tools {

struct KeyEdit {
    bool remove = false;
    int key = 0;
    std::string option; // as given, for messages ("--set NAME=VALUE")
    std::string value;
};

// Parses the argument of --set (KEY=VALUE) or --delete (KEY).  KEY is a
// key name (those of GeoTIFF 1.1 too, or "Unknown-N") or a number from 0
// to 65535.  On failure returns nullopt with the reason in *error.
std::optional<KeyEdit> ParseKeyEdit(std::string_view argument, bool remove, std::string *error);

// Applies an edit to the handle.  The value's type is the key's type in
// GeoTIFF, else the type it has in the directory, else what the value
// reads as: integers from 0 to 65535 make SHORT values, other numbers
// DOUBLE values, anything else a text.  Several SHORT or DOUBLE values are
// separated by commas; a SHORT value may also be the name of a code.
// Reports against `file` and returns false when the value does not fit
// the key or the directory refuses it.  Deleting a key the directory does
// not hold is only a warning.
bool ApplyKeyEdit(ORVO *gt, const KeyEdit &edit, const std::string &file);

} // namespace orvo::tools

#endif
