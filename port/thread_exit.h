// Giving back per-thread memory when a thread ends.  Per-thread state of
// the library is trivially destructible and cleaned through one key of
// the threads library instead of C++ thread_local destructors: registering
// such a destructor allocates on a thread's first use, and the C library
// aborts the process when that allocation fails.
#ifndef ORVO_PORT_THREAD_EXIT_H
#define ORVO_PORT_THREAD_EXIT_H

namespace orvo::port {

// Adds fn to what runs when a thread that called WatchThreadExit ends.
// Call from a namespace-scope initializer, so that every cleanup is known
// before any thread uses the library; at most eight.
bool OnThreadExit(void (*fn)());

// Makes the registered cleanups run when the calling thread ends.  Cheap
// after the first call in a thread; never allocates.
void WatchThreadExit();

} // namespace orvo::port

#endif
