// Replacing a handle's whole key directory at once, for callers that build
// a new directory aside and keep the old one should anything fail.
#ifndef ORVO_KEYDIR_KEY_DIRECTORY_SWAP_H
#define ORVO_KEYDIR_KEY_DIRECTORY_SWAP_H

#include "orvo.h"

namespace orvo::keydir {

// A new handle without a file that holds a copy of every key of gt; null
// when memory runs out or a key cannot be copied.
ORVO *CopyKeyDirectory(ORVO *gt);

// Exchanges the keys of the two handles (records, index and value
// storage); each keeps its file, methods and version fields, and both are
// marked as modified.
void SwapKeyDirectories(ORVO *a, ORVO *b);

} // namespace orvo::keydir

#endif
