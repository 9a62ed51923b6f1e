// Reading a handle's keys back for comparison: one SHORT, a text, the raw
// values, and a whole handle against the one it was copied from.
#ifndef ORVO_TESTS_SUPPORT_KEY_VALUES_H
#define ORVO_TESTS_SUPPORT_KEY_VALUES_H

#include <string>
#include <vector>

#include "orvo.h"
#include "support/tiff_fixture.h"

namespace orvo_test {

// The key's single SHORT value, -1 when it has none.
int KeyShort(ORVO *gt, int key);

// The key's text without its closing character, read into a buffer of the
// key's own count; "<absent>" when the key is not set.
std::string KeyText(ORVO *gt, int key);

// The key's values as raw bytes (empty when it is not set).
std::vector<unsigned char> KeyBytes(ORVO *gt, int key);

// The copy holds what the original holds: header, the model tags bit for
// bit, and the same keys in the same order with the same type, count and
// value bytes.
void ExpectSameDirectory(TagStore &original_store, ORVO *original, TagStore &copy_store,
                         ORVO *copy);

} // namespace orvo_test

#endif
