// Releasing a handle, reporting its directory header and setting its key
// revision; the blocks of the handles' key indexes.
#include <sys/mman.h>

#include "keydir/keydir_internal.h"
#include "port/thread_exit.h"

namespace orvo::keydir {
namespace {

// A key index is 256 KiB, of which a file's keys use a page or two: its
// blocks come zero-filled from the system, and each thread keeps a few
// released ones for its next handles (docs/architecture.md, Key index
// blocks).
constexpr std::size_t kIndexBytes = kKeyIdCount * sizeof(int);
constexpr int kKeptBlocks = 4;

struct KeptBlocks {
    int *blocks[kKeptBlocks] = {};
    int count = 0;
};
thread_local KeptBlocks t_kept;

void UnmapKeptBlocks()
{
    while (t_kept.count > 0)
        ::munmap(t_kept.blocks[--t_kept.count], kIndexBytes);
}
const bool kBlocksGivenBackAtThreadEnd = orvo::port::OnThreadExit(UnmapKeptBlocks);

} // namespace

int *NewKeyIndex()
{
    KeptBlocks &kept = t_kept;
    if (kept.count > 0)
        return kept.blocks[--kept.count];
    void *block =
        ::mmap(nullptr, kIndexBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : static_cast<int *>(block);
}

void FreeKeyIndex(ORVO *gt)
{
    int *index = gt->KeyIndex;
    if (index == nullptr)
        return;
    gt->KeyIndex = nullptr;
    KeptBlocks &kept = t_kept;
    if (kept.count == kKeptBlocks) {
        ::munmap(index, kIndexBytes);
        return;
    }
    for (int i = 1; gt->Keys != nullptr && i <= gt->NumKeys; ++i)
        if (IsValidKeyId(gt->Keys[i].KeyId))
            index[gt->Keys[i].KeyId] = 0;
    orvo::port::WatchThreadExit();
    kept.blocks[kept.count++] = index;
}

} // namespace orvo::keydir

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
    orvo::keydir::FreeKeyIndex(gt);
    _ORVOFree(gt->Keys);
    if (orvo::keydir::State(gt).release_tif != nullptr)
        orvo::keydir::State(gt).release_tif(gt->Tif);
    _ORVOFree(&orvo::keydir::State(gt));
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

ORVO_API int ORVOSetKeyRevision(ORVO *gt, int key_revision, int minor_revision)
{
    if (gt == nullptr) {
        orvoCPLError(ErrClassFailure, ErrNoIllegalArgument, "ORVOSetKeyRevision: no handle");
        return 0;
    }
    // Only the revisions GeoTIFF defines: any other would make the file
    // claim a revision no reader knows.
    if (key_revision != 1 || (minor_revision != 0 && minor_revision != 1)) {
        orvoCPLError(ErrClassFailure, ErrNoIllegalArgument,
                     "ORVOSetKeyRevision: key revision %d.%d is neither 1.0 nor 1.1", key_revision,
                     minor_revision);
        return 0;
    }
    if (gt->KeyRevision != key_revision || gt->MinorRevision != minor_revision) {
        gt->KeyRevision = static_cast<unsigned short>(key_revision);
        gt->MinorRevision = static_cast<unsigned short>(minor_revision);
        gt->Flags |= FlagModified;
    }
    return 1;
}

} // extern "C"
