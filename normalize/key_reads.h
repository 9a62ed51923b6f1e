// Reads of single key values into definition fields that never copy a
// value into a field of another size: a key stored with an unexpected
// type counts as absent.
#ifndef ORVO_NORMALIZE_KEY_READS_H
#define ORVO_NORMALIZE_KEY_READS_H

#include "orvo.h"

namespace orvo::normalize {

// A SHORT code key into a 16-bit field; true when the key was read.
bool ReadCodeKey(ORVO *gt, int key, short *field);

// A DOUBLE key's first value; true when the key was read.
bool ReadDoubleKey(ORVO *gt, int key, double *field);

} // namespace orvo::normalize

#endif
