// The table pool: one snapshot per table file for the whole process,
// shared by every thread, and each thread's own view of the tables it
// uses (the record its last scan found, whether the file is due for a
// check).  When the pool is locked and how a released table is checked is
// in docs/architecture.md (The table pool).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>

#include "orvo.h"
#include "port/csv_internal.h"
#include "port/csv_watch.h"
#include "port/port_internal.h"
#include "port/thread_exit.h"
#include "port/vesk.h"

namespace orvo::port {

namespace {

// Loads land at this alignment: a read into a block that is not 32-byte
// aligned (as the allocator's large blocks, 16 bytes into a page, are)
// copies about ten times slower on some processors.
constexpr std::size_t kTextAlignment = 64;

// A file changed this shortly before it was read may change again within
// the same tick of the file system's clock, where a stat() would show
// nothing: its snapshot is not trusted by the check after a release, but
// read again.  Two seconds cover the coarsest file time stamps.
constexpr std::int64_t kRacyNs = 2000000000;

std::int64_t Nanoseconds(const struct timespec &t)
{
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

FileIdentity IdentityOf(const struct stat &st)
{
    FileIdentity id;
    id.Regular = S_ISREG(st.st_mode);
    id.Directory = S_ISDIR(st.st_mode);
    id.Device = st.st_dev;
    id.Inode = st.st_ino;
    id.Size = st.st_size;
    id.ModifiedNs = Nanoseconds(st.st_mtim);
    id.ChangedNs = Nanoseconds(st.st_ctim);
    return id;
}

std::atomic<std::uint64_t> g_snapshot_serial{0};
// Moves on with every file read into the pool.  A snapshot's LastUse is
// the clock when a thread last used it, so the least recently used ones
// are those whose stamp is oldest; the stamp is written only when the
// clock moved, so that threads using the same tables do not write to them
// in turn.
std::atomic<std::uint64_t> g_use_clock{1};

void Stamp(TableSnapshot *snapshot)
{
    const std::uint64_t now = g_use_clock.load(std::memory_order_relaxed);
    if (snapshot->LastUse.load(std::memory_order_relaxed) != now)
        snapshot->LastUse.store(now, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------
// Snapshots

// Table files kept open for their checks.  A host's own files come
// first: past this many, tables are checked by their path alone.
constexpr int kMaxKeptFiles = 32;
std::atomic<int> g_kept_files{0};

// A descriptor of the open file for the snapshot to keep, or -1 when the
// kept files are at their limit (or none can be made).
int KeepFile(FILE *fp)
{
    if (g_kept_files.fetch_add(1, std::memory_order_relaxed) >= kMaxKeptFiles) {
        g_kept_files.fetch_sub(1, std::memory_order_relaxed);
        return -1;
    }
    int fd = ::fcntl(fileno(fp), F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        g_kept_files.fetch_sub(1, std::memory_order_relaxed);
    return fd;
}

void FreeTextBlock(void *block, std::size_t mapped);

void FreeSnapshot(TableSnapshot *snapshot)
{
    orvoCSLDestroy(snapshot->FieldNames);
    _ORVOFree(snapshot->FieldHashes);
    _ORVOFree(snapshot->LineStarts);
    _ORVOFree(snapshot->FirstFieldValues);
    FreeTextBlock(snapshot->IndexBlock, snapshot->IndexMapped);
    FreeTextBlock(snapshot->RawBlock, snapshot->RawMapped);
    _ORVOFree(snapshot->FileName);
    if (snapshot->KeptFile >= 0) {
        ::close(snapshot->KeptFile);
        g_kept_files.fetch_sub(1, std::memory_order_relaxed);
    }
    snapshot->~TableSnapshot();
    _ORVOFree(snapshot);
}

void IndexFieldNames(TableSnapshot *snapshot)
{
    int count = orvoCSLCount(snapshot->FieldNames);
    if (count == 0)
        return;
    snapshot->FieldHashes = static_cast<std::uint32_t *>(
        orvoCPLMalloc(static_cast<std::size_t>(count) * sizeof(std::uint32_t)));
    snapshot->Bytes += (count + 1) * sizeof(char *) + count * sizeof(std::uint32_t);
    for (int i = 0; i < count; ++i) {
        snapshot->FieldHashes[i] = CaselessHash(snapshot->FieldNames[i]);
        snapshot->Bytes += std::strlen(snapshot->FieldNames[i]) + 1;
    }
}

// Texts this large are read into pages mapped and filled in one call, not
// faulted in one by one as the read first writes to each (a table of a few
// hundred kilobytes took as many faults as it has pages).  The pages are
// anonymous memory, never the file: a file that another process cuts
// short cannot turn into a fault in a reader.  Builds that check memory
// accesses keep the allocator's blocks, whose ends they watch.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ORVO_PORT_CHECKED_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer)
#define ORVO_PORT_CHECKED_MEMORY 1
#endif
#endif
#if defined(MAP_POPULATE) && !defined(ORVO_PORT_CHECKED_MEMORY)
constexpr std::size_t kPopulatedTextBytes = 64 * 1024;
#else
constexpr std::size_t kPopulatedTextBytes = 0; // none
#endif
// Only the first texts of a process get such pages: later ones (a table
// read again after a change or a release) come from the allocator, whose
// blocks freed before are already in memory, where a new mapping would be
// filled afresh each time.
constexpr int kPopulatedTexts = 16;
std::atomic<int> g_populated_texts{0};

// An aligned block holding size bytes and a NUL after them; *text is
// where they go, *mapped the bytes mapped for it (0 when it comes from the
// allocator), for FreeTextBlock.
void *AlignedTextBlock(std::size_t size, char **text, std::size_t *mapped)
{
    *mapped = 0;
#if defined(MAP_POPULATE)
    if (kPopulatedTextBytes != 0 && size + 1 >= kPopulatedTextBytes &&
        g_populated_texts.load(std::memory_order_relaxed) < kPopulatedTexts &&
        g_populated_texts.fetch_add(1, std::memory_order_relaxed) < kPopulatedTexts) {
        void *pages = ::mmap(nullptr, size + 1, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (pages != MAP_FAILED) {
            *text = static_cast<char *>(pages); // page-aligned
            *mapped = size + 1;
            return pages;
        }
    }
#endif
    void *block = CPLMallocUnfilled(size + 1 + kTextAlignment);
    *text = reinterpret_cast<char *>(
        (reinterpret_cast<std::uintptr_t>(block) + kTextAlignment - 1) & ~(kTextAlignment - 1));
    return block;
}

// Gives back a block of AlignedTextBlock.
void FreeTextBlock(void *block, std::size_t mapped)
{
    if (mapped != 0)
        ::munmap(block, mapped);
    else
        _ORVOFree(block);
}

// Reads the whole of an opened file into the snapshot; false, leaving the
// snapshot without text, when the read comes up short.  The lines are
// indexed when a scan first needs it (CSVIndexTable): a lookup by an
// ascending first column reads the text as it is.
bool ReadText(TableSnapshot *snapshot, FILE *fp, std::size_t size)
{
    if (size >= static_cast<std::size_t>(INT_MAX))
        return false; // the line index counts in int
    char *text = nullptr;
    std::size_t mapped = 0;
    void *block = AlignedTextBlock(size, &text, &mapped);
    vesk_Seek(fp, 0, 0, 0);
    if (vesk_ReadSeq(fp, text, size, 0) != size) {
        FreeTextBlock(block, mapped);
        return false;
    }
    text[size] = '\0';
    snapshot->RawBlock = block;
    snapshot->RawMapped = mapped;
    snapshot->RawText = text;
    snapshot->TextSize = size;
    snapshot->QuickDataStart = CSVQuickDataStart(text, size);
    snapshot->Loaded = true;
    // The text, its indexed copy and an index of lines of 32 bytes on
    // average (an EPSG table's are longer), counted now so that the
    // pool's account of a snapshot never changes.
    const std::size_t lines_guess = size / 32 + 1;
    snapshot->Bytes +=
        2 * (size + 1 + kTextAlignment) + lines_guess * (sizeof(char *) + sizeof(int));
    return true;
}

// The length of the directory part of a path ("" for a bare name, which
// lies in ".").
std::size_t DirectoryLength(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    return slash == nullptr ? 0 : static_cast<std::size_t>(slash - path) + (slash == path);
}

// The identity of the directory a table path lies in.
FileIdentity IdentifyDirectory(const char *path)
{
    const std::size_t length = DirectoryLength(path);
    if (length == 0)
        return IdentifyFile(".");
    char stack[256];
    char *dir = length < sizeof stack ? stack : static_cast<char *>(orvoCPLMalloc(length + 1));
    std::memcpy(dir, path, length);
    dir[length] = '\0';
    FileIdentity id = IdentifyFile(dir);
    if (dir != stack)
        _ORVOFree(dir);
    return id;
}

// A snapshot of what the path names now: the header and the whole text
// of a regular file, the header alone when the text could not be read,
// or the absence of a file.  Reports nothing.
TableSnapshot *LoadSnapshot(const char *path)
{
    auto snapshot = new (orvoCPLCalloc(1, sizeof(TableSnapshot))) TableSnapshot;
    snapshot->Serial = g_snapshot_serial.fetch_add(1, std::memory_order_relaxed) + 1;
    snapshot->FileName = orvoCPLStrdup(path);
    snapshot->Bytes = sizeof(TableSnapshot) + std::strlen(path) + 1;
    snapshot->LastUse.store(g_use_clock.fetch_add(1, std::memory_order_relaxed) + 1,
                            std::memory_order_relaxed);

    // The watch is in place before the stamp is taken and the stamp before
    // the file is read: any change after the read moves the stamp.
    const bool watched = CSVWatchTablePath(path);
    const std::uint64_t watch_stamp = watched ? CSVWatchStamp() : 0;
    struct timespec read_at;
    clock_gettime(CLOCK_REALTIME, &read_at);
    const std::int64_t trusted_before = Nanoseconds(read_at) - kRacyNs;
    const FileIdentity directory = IdentifyDirectory(path);
    struct stat st;
    FILE *fp = vesk_OpenRegular(path, "rb", &st);
    if (fp == nullptr) {
        struct stat entry;
        const bool no_entry = ::lstat(path, &entry) != 0 && errno == ENOENT;
        snapshot->DirectoryAnswers =
            directory.Directory && directory.ModifiedNs < trusted_before && no_entry;
        snapshot->DirectoryIdentity = directory;
        snapshot->Watched = watch_stamp != 0 && no_entry;
        snapshot->WatchStamp = watch_stamp;
        return snapshot;
    }
    snapshot->Identity = IdentityOf(st);
    snapshot->Present = true;
    snapshot->Racy = snapshot->Identity.ModifiedNs >= trusted_before;
    // The header as a record read from the file, then the whole text.
    snapshot->FieldNames = orvoCSVReadParseLine(fp);
    IndexFieldNames(snapshot);
    ReadText(snapshot, fp, static_cast<std::size_t>(st.st_size));
    // The directory answers for the name when the name is the file itself
    // (no link) and the directory did not change just before; so does the
    // watch, whatever the time.
    struct stat entry;
    const bool the_file = ::lstat(path, &entry) == 0 && S_ISREG(entry.st_mode) &&
                          entry.st_ino == st.st_ino && entry.st_dev == st.st_dev;
    snapshot->Watched = watch_stamp != 0 && the_file;
    snapshot->WatchStamp = watch_stamp;
    if (directory.Directory && directory.ModifiedNs < trusted_before && the_file) {
        snapshot->KeptFile = KeepFile(fp);
        snapshot->DirectoryAnswers = snapshot->KeptFile >= 0;
        snapshot->DirectoryIdentity = directory;
    }
    vesk_Close(fp, 0);
    return snapshot;
}

// Whether the snapshot still tells what the path names (now: what a
// stat() of the path, or an fstat() of the kept file, says): the same
// regular file, or still none.
bool StillCurrent(const TableSnapshot *snapshot, const FileIdentity &now)
{
    if (!snapshot->Present)
        return !now.Regular;
    return now.Regular && !snapshot->Racy && SameFile(now, snapshot->Identity);
}

// ---------------------------------------------------------------------
// The pool: the snapshots kept for the process, one per path (compared
// ignoring case), under one lock.

struct Slot {
    std::uint32_t hash;
    TableSnapshot *snapshot; // the pool's reference
};

struct Pool {
    std::mutex lock;
    Slot *slots = nullptr;
    std::size_t count = 0;
    std::size_t capacity = 0;
    std::size_t bytes = 0;
    std::size_t bound = kTablePoolBound;
};

// Never destroyed: threads still running at exit may use it.
Pool &ThePool()
{
    static Pool *pool = new (orvoCPLCalloc(1, sizeof(Pool))) Pool;
    return *pool;
}

// Moves on whenever a snapshot leaves the pool or is replaced in it.
std::atomic<std::uint64_t> g_generation{1};
// What the pool keeps, for readers outside the lock.
std::atomic<std::size_t> g_pool_bytes{0};
std::atomic<std::size_t> g_pool_tables{0};

void Published(Pool &pool)
{
    g_pool_bytes.store(pool.bytes, std::memory_order_relaxed);
    g_pool_tables.store(pool.count, std::memory_order_relaxed);
}

Slot *FindSlot(Pool &pool, const char *path, std::uint32_t hash)
{
    for (std::size_t i = 0; i < pool.count; ++i)
        if (pool.slots[i].hash == hash && EqualIgnoringCase(pool.slots[i].snapshot->FileName, path))
            return &pool.slots[i];
    return nullptr;
}

// Takes the slot out of the pool; the caller moves the generation on.
void RemoveSlot(Pool &pool, Slot *slot)
{
    pool.bytes -= slot->snapshot->Bytes;
    ReleaseSnapshot(slot->snapshot);
    *slot = pool.slots[--pool.count];
}

// Keeps the snapshot in the pool (in place of the slot's, when there is
// one), dropping the least recently used others while the bound is
// exceeded.  False when the snapshot alone exceeds the bound: the pool
// does not keep it.  The caller holds the lock.
bool Keep(Pool &pool, TableSnapshot *snapshot, std::uint32_t hash, Slot *slot)
{
    bool dropped = false;
    if (slot != nullptr) {
        RemoveSlot(pool, slot);
        dropped = true;
    }
    bool kept = snapshot->Bytes <= pool.bound;
    if (kept) {
        while (pool.count > 0 && pool.bytes + snapshot->Bytes > pool.bound) {
            Slot *oldest = &pool.slots[0];
            for (std::size_t i = 1; i < pool.count; ++i)
                if (pool.slots[i].snapshot->LastUse.load(std::memory_order_relaxed) <
                    oldest->snapshot->LastUse.load(std::memory_order_relaxed))
                    oldest = &pool.slots[i];
            RemoveSlot(pool, oldest);
            dropped = true;
        }
        if (pool.count == pool.capacity) {
            pool.capacity = pool.capacity == 0 ? 16 : pool.capacity * 2;
            pool.slots =
                static_cast<Slot *>(orvoCPLRealloc(pool.slots, pool.capacity * sizeof(Slot)));
        }
        RetainSnapshot(snapshot);
        pool.slots[pool.count++] = Slot{hash, snapshot};
        pool.bytes += snapshot->Bytes;
    }
    if (dropped)
        g_generation.fetch_add(1, std::memory_order_acq_rel);
    Published(pool);
    return kept;
}

// ---------------------------------------------------------------------
// Each thread's tables.

// Tables are allocated one by one, so that a table's address stays valid
// while others come and go (a report inside a scan may reach the host's
// handler, which may use other tables).
struct ThreadTables {
    ThreadTable **items = nullptr;
    std::size_t count = 0;
    std::size_t capacity = 0;

    // The directories of absent tables checked since the last release,
    // each with one stat().
    struct CheckedDirectory {
        char *path = nullptr; // owned, reused from release to release
        std::size_t length = 0;
        FileIdentity identity;
    };
    static constexpr int kCheckedDirectories = 4;
    CheckedDirectory checked[kCheckedDirectories];
    int checked_count = 0;
    // The watch's stamp, looked at once between two releases.
    std::uint64_t watch_stamp = 0;
    bool watch_looked = false;

    std::uint64_t WatchStampNow()
    {
        if (!watch_looked) {
            watch_stamp = CSVWatchStamp();
            watch_looked = true;
        }
        return watch_stamp;
    }

    // Everything the thread holds, given back when it ends.
    void Clear()
    {
        while (count > 0)
            Drop(count - 1);
        _ORVOFree(items);
        items = nullptr;
        capacity = 0;
        for (CheckedDirectory &dir : checked) {
            _ORVOFree(dir.path);
            dir = CheckedDirectory();
        }
        checked_count = 0;
    }

    // The identity now of the directory the table path lies in, from one
    // stat() per directory between two releases.
    FileIdentity DirectoryNow(const char *path)
    {
        const std::size_t length = DirectoryLength(path);
        for (int i = 0; i < checked_count; ++i)
            if (checked[i].length == length && std::memcmp(checked[i].path, path, length) == 0)
                return checked[i].identity;
        const FileIdentity identity = IdentifyDirectory(path);
        if (checked_count < kCheckedDirectories) {
            CheckedDirectory &dir = checked[checked_count++];
            dir.path = static_cast<char *>(orvoCPLRealloc(dir.path, length + 1));
            std::memcpy(dir.path, path, length);
            dir.path[length] = '\0';
            dir.length = length;
            dir.identity = identity;
        }
        return identity;
    }

    ThreadTable *Find(const char *path, std::uint32_t hash) const
    {
        for (std::size_t i = 0; i < count; ++i)
            if (items[i]->PathHash == hash && EqualIgnoringCase(items[i]->Path, path))
                return items[i];
        return nullptr;
    }

    // Find for the hot path: lookups come in runs on one or two tables,
    // so the two tables used last are tried first, byte for byte; the one
    // found by hash moves to the front.
    ThreadTable *FindRecent(const char *path, std::uint32_t *hash)
    {
        for (std::size_t i = 0; i < count && i < 2; ++i) {
            if (std::strcmp(items[i]->Path, path) == 0) {
                *hash = items[i]->PathHash;
                return items[i];
            }
        }
        *hash = CaselessHash(path);
        for (std::size_t i = 0; i < count; ++i) {
            if (items[i]->PathHash == *hash && (std::strcmp(items[i]->Path, path) == 0 ||
                                                EqualIgnoringCase(items[i]->Path, path))) {
                ThreadTable *found = items[i];
                items[i] = items[1 < count ? 1 : 0];
                if (count > 1)
                    items[1] = items[0];
                items[0] = found;
                return found;
            }
        }
        return nullptr;
    }

    std::size_t IndexOf(const ThreadTable *table) const
    {
        std::size_t i = 0;
        while (items[i] != table)
            ++i;
        return i;
    }

    ThreadTable *Add(const char *path, std::uint32_t hash)
    {
        WatchThreadExit();
        if (count == capacity) {
            capacity = capacity == 0 ? 16 : capacity * 2;
            // The array holds pointers, one per table; the sizeof check
            // takes the size of a pointer to a struct for a slip.
            // NOLINTNEXTLINE(bugprone-sizeof-expression)
            const std::size_t bytes = capacity * sizeof *items;
            items = static_cast<ThreadTable **>(orvoCPLRealloc(items, bytes));
        }
        auto table = new (orvoCPLCalloc(1, sizeof(ThreadTable))) ThreadTable;
        table->Path = orvoCPLStrdup(path);
        table->PathHash = hash;
        items[count++] = table;
        return table;
    }

    void Drop(std::size_t i)
    {
        ThreadTable *table = items[i];
        items[i] = items[--count];
        ForgetRecord(*table);
        ReleaseSnapshot(table->Snapshot);
        _ORVOFree(table->Path);
        table->~ThreadTable();
        _ORVOFree(table);
    }

    // Gives back what the thread's table holds besides its snapshot.
    static void ForgetRecord(ThreadTable &table)
    {
        CSVForgetRecord(&table);
        _ORVOFree(table.RecordBlock);
        table.RecordBlock = nullptr;
        table.RecordBlockBytes = 0;
        if (table.File != nullptr) {
            vesk_Close(table.File, 0);
            table.File = nullptr;
        }
    }
};

thread_local ThreadTables t_tables;
// The table batches the thread is inside: while one is open, the
// end-of-call release keeps the tables without marking them for a check.
thread_local int t_batch_depth = 0;
const bool kTablesGivenBackAtThreadEnd = OnThreadExit([] { t_tables.Clear(); });

// The thread's table takes the snapshot (adding its own reference).
void Adopt(ThreadTable *table, TableSnapshot *snapshot, bool uncached)
{
    if (snapshot != table->Snapshot) {
        RetainSnapshot(snapshot);
        ReleaseSnapshot(table->Snapshot);
        table->Snapshot = snapshot;
        table->CurrentLine = -1;
    }
    table->Uncached = uncached;
}

// Reads the file afresh into the pool (in place of what the pool holds
// for the path) and hands the new snapshot to the thread's table.  The
// caller holds the lock.
void Reload(Pool &pool, ThreadTable *table, Slot *slot)
{
    TableSnapshot *snapshot = LoadSnapshot(table->Path);
    bool kept = Keep(pool, snapshot, table->PathHash, slot);
    Adopt(table, snapshot, !kept);
    ReleaseSnapshot(snapshot);
}

// Takes out of the pool every snapshot the watch does not answer for, once
// the process starts watching: the threads read those tables anew on their
// next check, and watched from then on.
void DropUnwatchedSnapshots()
{
    Pool &pool = ThePool();
    std::lock_guard<std::mutex> hold(pool.lock);
    bool dropped = false;
    for (std::size_t i = pool.count; i > 0; --i) {
        if (!pool.slots[i - 1].snapshot->Watched) {
            RemoveSlot(pool, &pool.slots[i - 1]);
            dropped = true;
        }
    }
    if (dropped)
        g_generation.fetch_add(1, std::memory_order_acq_rel);
    Published(pool);
}

// The pool's snapshot for the thread's table, reading the file when the
// pool has none.  Given now (the stat() taken for the path), a snapshot is
// used only while it tells what the file is now; null takes it unchecked.
void FromPool(ThreadTable *table, const FileIdentity *now)
{
    Pool &pool = ThePool();
    std::lock_guard<std::mutex> hold(pool.lock);
    Slot *slot = FindSlot(pool, table->Path, table->PathHash);
    if (slot != nullptr && (now == nullptr || StillCurrent(slot->snapshot, *now)))
        Adopt(table, slot->snapshot, false);
    else
        Reload(pool, table, slot);
    table->Generation = g_generation.load(std::memory_order_acquire);
    Stamp(table->Snapshot);
}

} // namespace

void CSVForgetRecord(ThreadTable *table)
{
    if (table->RecordIsList)
        orvoCSLDestroy(table->CurrentRecord);
    table->CurrentRecord = nullptr;
    table->RecordIsList = false;
    table->CurrentLine = -1;
}

bool SameFile(const FileIdentity &a, const FileIdentity &b)
{
    return a.Regular == b.Regular && a.Directory == b.Directory && a.Device == b.Device &&
           a.Inode == b.Inode && a.Size == b.Size && a.ModifiedNs == b.ModifiedNs &&
           a.ChangedNs == b.ChangedNs;
}

FileIdentity IdentifyOpenFile(int fd)
{
    struct stat st;
    // A file deleted since (no link left) is no table any more.
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0)
        return FileIdentity{};
    return IdentityOf(st);
}

FileIdentity IdentifyFile(const char *path)
{
    struct stat st;
    if (path == nullptr || ::stat(path, &st) != 0)
        return FileIdentity{};
    return IdentityOf(st);
}

void RetainSnapshot(TableSnapshot *snapshot)
{
    if (snapshot != nullptr)
        snapshot->Refs.fetch_add(1, std::memory_order_relaxed);
}

void ReleaseSnapshot(TableSnapshot *snapshot)
{
    if (snapshot != nullptr && snapshot->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
        FreeSnapshot(snapshot);
}

ThreadTable *CSVCachedTable(const char *path)
{
    if (path == nullptr)
        return nullptr;
    return t_tables.Find(path, CaselessHash(path));
}

ThreadTable *CSVFindTable(const char *path)
{
    if (path == nullptr)
        return nullptr;
    std::uint32_t hash = 0;
    ThreadTable *table = t_tables.FindRecent(path, &hash);
    if (table == nullptr) {
        // A snapshot other threads released may be in the pool: its use
        // here checks the file as any first use after a release does.
        const FileIdentity now = IdentifyFile(path);
        table = t_tables.Add(path, hash);
        FromPool(table, &now);
        t_tables.FindRecent(path, &hash); // to the front
    } else if (table->CheckFile) {
        // The first use after a release: one stat() tells whether the
        // snapshot still holds; for an absent table, the stat() of its
        // directory may tell (shared by the absent tables in it).
        table->CheckFile = false;
        const TableSnapshot *snapshot = table->Snapshot;
        const bool unchanged_pool =
            table->Uncached || table->Generation == g_generation.load(std::memory_order_acquire);
        // Nothing changed since the snapshot was read, says the watch.
        if (snapshot->Watched && unchanged_pool &&
            t_tables.WatchStampNow() == snapshot->WatchStamp) {
            Stamp(table->Snapshot);
            return snapshot->Present ? table : nullptr;
        }
        if (CSVCountStatusCheck())
            DropUnwatchedSnapshots();
        const bool unchanged_now =
            table->Uncached || table->Generation == g_generation.load(std::memory_order_acquire);
        if (snapshot->DirectoryAnswers && unchanged_now &&
            SameFile(t_tables.DirectoryNow(table->Path), snapshot->DirectoryIdentity)) {
            // The name still means what it meant: an absent table is still
            // absent, a present one is still the file read, unchanged if
            // its own status says so.
            if (!snapshot->Present ||
                StillCurrent(snapshot, IdentifyOpenFile(snapshot->KeptFile))) {
                Stamp(table->Snapshot);
                return snapshot->Present ? table : nullptr;
            }
        }
        const FileIdentity now = IdentifyFile(table->Path);
        if (!StillCurrent(table->Snapshot, now) ||
            (!table->Uncached && table->Generation != g_generation.load(std::memory_order_acquire)))
            FromPool(table, &now);
        else
            Stamp(table->Snapshot);
    } else if (!table->Uncached &&
               table->Generation != g_generation.load(std::memory_order_acquire)) {
        // The pool changed: it may no longer hold this snapshot.
        FromPool(table, nullptr);
    }
    return table->Snapshot->Present ? table : nullptr;
}

void CSVIndexTable(TableSnapshot *snapshot)
{
    if (snapshot->Indexed.load(std::memory_order_acquire) || !snapshot->Loaded)
        return;
    std::call_once(snapshot->IndexOnce, [snapshot] {
        char *copy = nullptr;
        snapshot->IndexBlock = AlignedTextBlock(snapshot->TextSize, &copy, &snapshot->IndexMapped);
        std::memcpy(copy, snapshot->RawText, snapshot->TextSize + 1);
        LineIndex lines = CSVIndexLines(copy, snapshot->TextSize);
        snapshot->LineStarts = lines.Starts;
        snapshot->LineCount = lines.Count;
        snapshot->FirstFieldValues = lines.FirstFieldValues;
        snapshot->Indexed.store(true, std::memory_order_release);
    });
}

bool CSVLoadTable(ThreadTable *table)
{
    if (table == nullptr || table->Snapshot == nullptr || !table->Snapshot->Present)
        return false;
    if (table->Snapshot->Loaded)
        return true;
    {
        Pool &pool = ThePool();
        std::lock_guard<std::mutex> hold(pool.lock);
        Slot *slot = FindSlot(pool, table->Path, table->PathHash);
        if (slot != nullptr && slot->snapshot->Loaded)
            Adopt(table, slot->snapshot, false);
        else
            Reload(pool, table, slot);
        table->Generation = g_generation.load(std::memory_order_acquire);
    }
    if (table->Snapshot->Loaded)
        return true;
    // Reported outside the lock: the host's handler may use the tables.
    orvoCPLError(ErrClassFailure, ErrNoFileIO, "Read of file %s failed.",
                 table->Snapshot->FileName);
    return false;
}

bool CSVTablePresent(const char *path) { return CSVFindTable(path) != nullptr; }

void CSVReleaseAfterCall()
{
    ThreadTables &tables = t_tables;
    if (tables.count == 0)
        return;
    // After a change of the pool's generation, the tables whose snapshot
    // the pool let go of are found once, under the lock; they give their
    // memory back now, as do those too large for the pool.
    bool stale = false;
    const std::uint64_t generation = g_generation.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < tables.count; ++i)
        stale = stale || tables.items[i]->Generation != generation;
    std::unique_lock<std::mutex> hold(ThePool().lock, std::defer_lock);
    if (stale)
        hold.lock();
    for (std::size_t i = tables.count; i-- > 0;) {
        ThreadTable &table = *tables.items[i];
        bool kept = !table.Uncached;
        if (kept && stale) {
            Slot *slot = FindSlot(ThePool(), table.Path, table.PathHash);
            kept = slot != nullptr && slot->snapshot == table.Snapshot;
            table.Generation = g_generation.load(std::memory_order_acquire);
        }
        if (!kept) {
            tables.Drop(i);
            continue;
        }
        // Inside a batch, the record of a loaded table stays for the
        // batch's next calls, which often ask for the same line.
        if (t_batch_depth == 0 || table.RecordIsList || table.File != nullptr)
            ThreadTables::ForgetRecord(table);
        // A check already due (from a release before the batch) stays due.
        table.CheckFile = table.CheckFile || t_batch_depth == 0;
    }
    if (hold.owns_lock())
        hold.unlock();
    tables.checked_count = 0;
    tables.watch_looked = false;
    orvoCPLReadLine(nullptr);
}

void CSVBeginBatch()
{
    ++t_batch_depth;
    CSVEnterCall();
}

void CSVEndBatch()
{
    if (t_batch_depth == 0)
        return;
    CSVLeaveCall();
    if (--t_batch_depth > 0)
        return;
    // The end of a batch is a release.  Inside a definition call (a batch
    // ended from a handler) the call may still hold records; the release
    // that ends the call, now outside any batch, does it for both.
    if (!CSVInsideCall())
        CSVReleaseAfterCall();
}

std::size_t CSVPoolBytes() { return g_pool_bytes.load(std::memory_order_relaxed); }

std::size_t CSVPoolTables() { return g_pool_tables.load(std::memory_order_relaxed); }

void CSVSetPoolBound(std::size_t bytes)
{
    Pool &pool = ThePool();
    std::lock_guard<std::mutex> hold(pool.lock);
    pool.bound = bytes != 0 ? bytes : kTablePoolBound;
}

} // namespace orvo::port

extern "C" {

ORVO_API void orvoCSVDeaccess(const char *path)
{
    using namespace orvo::port;
    bool released = false;
    {
        Pool &pool = ThePool();
        std::lock_guard<std::mutex> hold(pool.lock);
        if (path == nullptr) {
            released = pool.count > 0;
            while (pool.count > 0)
                RemoveSlot(pool, &pool.slots[pool.count - 1]);
        } else if (Slot *slot = FindSlot(pool, path, CaselessHash(path))) {
            RemoveSlot(pool, slot);
            released = true;
        }
        if (released)
            g_generation.fetch_add(1, std::memory_order_acq_rel);
        Published(pool);
    }

    ThreadTables &tables = t_tables;
    if (path == nullptr) {
        released = released || tables.count > 0;
        while (tables.count > 0)
            tables.Drop(tables.count - 1);
    } else if (ThreadTable *table = tables.Find(path, CaselessHash(path))) {
        tables.Drop(tables.IndexOf(table));
        released = true;
    }
    // A release gives the line buffer back too; a release of nothing
    // leaves everything as it is.
    if (released)
        orvoCPLReadLine(nullptr);
}

ORVO_API void ORVOBeginCSVBatch(void) { orvo::port::CSVBeginBatch(); }

ORVO_API void ORVOEndCSVBatch(void) { orvo::port::CSVEndBatch(); }

} // extern "C"
