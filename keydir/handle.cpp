// Releasing a handle and reporting its directory header.
#include "keydir/keydir_internal.h"

extern "C" {

ORVO_API void ORVOFree(ORVO *gt)
{
    if (gt == nullptr)
        return;
    _ORVOFree(gt->Doubles);
    _ORVOFree(gt->Shorts);
    if (gt->Keys != nullptr) {
        for (int i = 1; i <= gt->NumKeys; ++i) {
            if (gt->Keys[i].Type == TYPE_ASCII)
                _ORVOFree(gt->Keys[i].Data);
        }
    }
    _ORVOFree(gt->Keys);
    _ORVOFree(gt->KeyIndex);
    _ORVOFree(&orvo_keydir::State(gt));
}

ORVO_API void ORVODirectoryInfo(ORVO *gt, int versions[3], int *keycount)
{
    if (gt == nullptr)
        return;
    if (versions != nullptr) {
        versions[0] = gt->Version;
        versions[1] = gt->KeyRevision;
        versions[2] = gt->MinorRevision;
    }
    if (keycount != nullptr)
        *keycount = gt->NumKeys;
}

} // extern "C"
