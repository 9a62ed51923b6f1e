// The cleanups of per-thread state, run by one thread-specific key.
#include "port/thread_exit.h"

#include <pthread.h>

#include <atomic>

namespace orvo::port {
namespace {

constexpr int kMaxCleanups = 8;
// Filled at load by namespace-scope initializers, read at thread ends.
void (*g_cleanups[kMaxCleanups])() = {};
std::atomic<int> g_cleanup_count{0};

pthread_key_t g_key;
pthread_once_t g_key_once = PTHREAD_ONCE_INIT;
bool g_key_made = false;
thread_local bool t_watched = false;

void RunCleanups(void *)
{
    const int count = g_cleanup_count.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        g_cleanups[i]();
}

void MakeKey() { g_key_made = pthread_key_create(&g_key, RunCleanups) == 0; }

} // namespace

bool OnThreadExit(void (*fn)())
{
    const int slot = g_cleanup_count.load(std::memory_order_relaxed);
    if (slot >= kMaxCleanups)
        return false;
    g_cleanups[slot] = fn;
    g_cleanup_count.store(slot + 1, std::memory_order_release);
    return true;
}

void WatchThreadExit()
{
    if (t_watched)
        return;
    pthread_once(&g_key_once, MakeKey);
    // Any non-null value makes the key's destructor run for this thread.
    if (g_key_made && pthread_setspecific(g_key, &t_watched) == 0)
        t_watched = true;
}

} // namespace orvo::port
