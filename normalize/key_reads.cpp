/*
 * Each read asks for the key's stored type and count first and fetches one value into a local only
 * when the type matches, so a failed read leaves the caller's field as it was.
 */
#include "normalize/key_reads.h"

namespace orvo::normalize {

bool ReadCodeKey(ORVO *gt, int key, short *field)
{
    int type = 0;
    if (ORVOKeyInfo(gt, key, nullptr, &type) < 1 || type != TYPE_SHORT)
        return false;
    short value = 0;
    if (ORVOKeyGet(gt, key, &value, 0, 1) == 0)
        return false;
    *field = value;
    return true;
}

bool ReadDoubleKey(ORVO *gt, int key, double *field)
{
    int type = 0;
    if (ORVOKeyInfo(gt, key, nullptr, &type) < 1 || type != TYPE_DOUBLE)
        return false;
    double value = 0.0;
    if (ORVOKeyGet(gt, key, &value, 0, 1) == 0)
        return false;
    *field = value;
    return true;
}

} // namespace orvo::normalize
