// The watch on the table directories (port/csv_watch.h).  Why one look
// per definition call and not none: inotify queues a change's event
// before the changing call returns, but only a system call can see the
// queue, and a thread reading it would see the event some time after the
// change, when the next definition call may already have trusted the old
// table.
#include "port/csv_watch.h"

#include <pthread.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace orvo::port {
namespace {

// File systems whose every change goes through this machine's kernel, so
// that inotify reports it.  Network and cluster file systems, and FUSE
// (which may be either), are left to the checks by status.
bool LocalFileSystem(unsigned long type)
{
    switch (type) {
    case 0xEF53:     // ext2, ext3, ext4
    case 0x58465342: // xfs
    case 0x9123683E: // btrfs
    case 0x01021994: // tmpfs
    case 0x858458F6: // ramfs
    case 0x794C7630: // overlayfs
    case 0xF2F52010: // f2fs
    case 0x2FC12FC1: // zfs
    case 0xCA451A4E: // bcachefs
    case 0x3153464A: // jfs
    case 0x52654973: // reiserfs
    case 0x73717368: // squashfs
    case 0x9660:     // iso9660
    case 0x4D44:     // vfat
    case 0x2011BAB0: // exfat
        return true;
    default: return false;
    }
}

// What is watched: in the table's directory every entry and every change
// of a file in it; the entries (and attributes) of each directory above;
// the table file itself, for writes through another of its links.  Masks
// are added to what a directory already has (a table directory may lie
// above another).
constexpr std::uint32_t kEntryEvents =
    IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t kDirectoryEvents =
    kEntryEvents | IN_MODIFY | IN_CLOSE_WRITE | IN_ONLYDIR | IN_MASK_ADD;
constexpr std::uint32_t kAncestorEvents = kEntryEvents | IN_ONLYDIR | IN_MASK_ADD;
constexpr std::uint32_t kFileEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF |
                                      IN_MOVE_SELF | IN_DONT_FOLLOW | IN_MASK_ADD;

// Adding watches, reading events and the fork handlers take this lock;
// looking whether events wait does not.
std::mutex g_watch_lock;
// The inotify descriptor: -2 before the first watch, -1 when none can be
// had.
std::atomic<int> g_watch_fd{-2};
// Moves on whenever the watch saw a change (or was lost).
std::atomic<std::uint64_t> g_changes{1};
std::atomic<bool> g_allowed{true};
// Checks by status made so far, and how many come before the first watch.
// Closing an inotify instance that holds watches makes the process wait
// for the kernel to tear them down (some 15 to 30 ms at exit), far more
// than a short program spends on stat() calls; the watch pays for itself
// only once the checks by status have cost about as much.
std::atomic<std::uint64_t> g_status_checks{0};
std::atomic<std::uint64_t> g_checks_before_watch{kStatusChecksBeforeWatch};
// Directories whose watches are in place (with those above them); cleared
// with every event read, since an event may mean a watch was removed.
// Fixed room, no allocation: a directory past it is watched again on each
// table read, which is only slower.
constexpr int kWatchedDirectories = 8;
char g_watched_directories[kWatchedDirectories][PATH_MAX];
int g_watched_count = 0;

void LockForFork() { g_watch_lock.lock(); }
void UnlockAfterFork() { g_watch_lock.unlock(); }

// A child shares the parent's inotify descriptor: reading its events
// would take them from the parent.  The child lets go of it and starts
// its own watch when it next reads a table; the stamps of the snapshots it
// inherited no longer match, so those are checked by status.
void ForgetWatchInChild()
{
    const int fd = g_watch_fd.load(std::memory_order_relaxed);
    if (fd >= 0)
        ::close(fd);
    g_watch_fd.store(-2, std::memory_order_relaxed);
    g_changes.fetch_add(1, std::memory_order_relaxed);
    g_watched_count = 0;
    g_watch_lock.unlock();
}

#if defined(__EMSCRIPTEN__)
// A WebAssembly build's C library declares inotify but has none: every
// table is checked with stat().
int inotify_init1(int /*flags*/)
{
    errno = ENOSYS;
    return -1;
}
int inotify_add_watch(int /*fd*/, const char * /*path*/, std::uint32_t /*mask*/)
{
    errno = ENOSYS;
    return -1;
}
#else
using ::inotify_add_watch;
using ::inotify_init1;
#endif

// The descriptor, made on first use; the caller holds the lock.
int WatchDescriptor()
{
    int fd = g_watch_fd.load(std::memory_order_relaxed);
    if (fd != -2)
        return fd;
    static const bool fork_handled =
        ::pthread_atfork(LockForFork, UnlockAfterFork, ForgetWatchInChild) == 0;
    fd = fork_handled ? inotify_init1(IN_NONBLOCK | IN_CLOEXEC) : -1;
    g_watch_fd.store(fd >= 0 ? fd : -1, std::memory_order_release);
    return fd;
}

// The directory above dir, in place ("/" stays "/").
void Up(char *dir)
{
    char *slash = std::strrchr(dir, '/');
    if (slash != nullptr)
        slash[slash == dir ? 1 : 0] = '\0';
}

// Whether the directory (absolute, without a trailing slash unless it is
// "/") and every one above it lie on local file systems, and the
// directory names itself (no link, no "." or "..").
bool Watchable(const char *dir)
{
    char resolved[PATH_MAX];
    if (::realpath(dir, resolved) == nullptr || std::strcmp(dir, resolved) != 0)
        return false;
    for (;;) {
        struct statfs fs;
        if (::statfs(resolved, &fs) != 0 || !LocalFileSystem(static_cast<unsigned long>(fs.f_type)))
            return false;
        if (std::strcmp(resolved, "/") == 0)
            return true;
        Up(resolved);
    }
}

// Watches the directory and those above it; the caller holds the lock.
bool WatchDirectoryChain(int fd, const char *dir)
{
    for (int i = 0; i < g_watched_count; ++i)
        if (std::strcmp(g_watched_directories[i], dir) == 0)
            return true;
    if (!Watchable(dir) || inotify_add_watch(fd, dir, kDirectoryEvents) < 0)
        return false;
    char up[PATH_MAX];
    std::strcpy(up, dir); // Watchable: shorter than PATH_MAX
    while (std::strcmp(up, "/") != 0) {
        Up(up);
        if (inotify_add_watch(fd, up, kAncestorEvents) < 0)
            return false;
    }
    if (g_watched_count < kWatchedDirectories)
        std::strcpy(g_watched_directories[g_watched_count++], dir);
    return true;
}

} // namespace

bool CSVWatchTablePath(const char *path)
{
    if (path == nullptr || path[0] != '/' || !g_allowed.load(std::memory_order_relaxed) ||
        g_status_checks.load(std::memory_order_relaxed) <
            g_checks_before_watch.load(std::memory_order_relaxed))
        return false;
    const char *slash = std::strrchr(path, '/');
    const std::size_t length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
    char dir[PATH_MAX];
    if (length >= sizeof dir)
        return false;
    std::memcpy(dir, path, length);
    dir[length] = '\0';
    std::lock_guard<std::mutex> hold(g_watch_lock);
    const int fd = WatchDescriptor();
    if (fd < 0 || !WatchDirectoryChain(fd, dir))
        return false;
    // A missing table is watched through its directory.
    return inotify_add_watch(fd, path, kFileEvents) >= 0 || errno == ENOENT;
}

std::uint64_t CSVWatchStamp()
{
    const int fd = g_watch_fd.load(std::memory_order_acquire);
    if (fd < 0)
        return 0;
    int waiting = 0;
    if (::ioctl(fd, FIONREAD, &waiting) == 0 && waiting == 0)
        return g_changes.load(std::memory_order_seq_cst);
    std::lock_guard<std::mutex> hold(g_watch_lock);
    if (g_watch_fd.load(std::memory_order_relaxed) != fd)
        return 0; // let go of (after a fork) meanwhile
    // The stamp moves before the events leave the queue, so that a thread
    // that then finds the queue empty sees it moved; and once more after,
    // for snapshots read while the events were taken.
    g_changes.fetch_add(1, std::memory_order_seq_cst);
    alignas(struct inotify_event) char events[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, events, sizeof events)) > 0) {}
    if (got < 0 && errno != EAGAIN && errno != EINTR) {
        // The watch cannot be read: every table is checked by status.  The
        // descriptor stays open, so that a thread about to look at it
        // never looks at another file of the same number.
        g_watch_fd.store(-1, std::memory_order_release);
    }
    g_watched_count = 0;
    g_changes.fetch_add(1, std::memory_order_seq_cst);
    return g_watch_fd.load(std::memory_order_relaxed) >= 0
               ? g_changes.load(std::memory_order_seq_cst)
               : 0;
}

bool CSVCountStatusCheck()
{
    // Past the number, checks are not counted: threads checking tables the
    // watch cannot answer for would otherwise all write one shared word.
    const std::uint64_t before = g_checks_before_watch.load(std::memory_order_relaxed);
    if (g_status_checks.load(std::memory_order_relaxed) >= before)
        return false;
    return g_status_checks.fetch_add(1, std::memory_order_relaxed) + 1 == before;
}

void CSVAllowWatch(bool allowed) { g_allowed.store(allowed, std::memory_order_relaxed); }

void CSVWatchAfterStatusChecks(std::uint64_t checks)
{
    g_checks_before_watch.store(checks, std::memory_order_relaxed);
    g_status_checks.store(0, std::memory_order_relaxed);
}

} // namespace orvo::port
