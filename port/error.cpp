// Error reporting: the last error on record, a replaceable handler, and
// the fatal class that ends the process after its report.
//
// The last error is kept per thread, so that a thread reads back its own
// report; the handler is one for the process.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "orvo.h"
#include "port/vesk.h"

namespace orvo::port {
namespace {

// 2000 bytes including the terminator; a longer formatted message is cut
// at 1999 bytes rather than overflowing the buffer.
constexpr std::size_t kLastErrorMsgSize = 2000;

thread_local int g_last_error_no = 0;
thread_local char g_last_error_msg[kLastErrorMsgSize] = "";
std::atomic<orvoCPLErrorHandler> g_error_handler{nullptr};

void ReportV(int eclass, int errnum, const char *fmt, va_list args)
{
    if (fmt == nullptr)
        g_last_error_msg[0] = '\0';
    else
        std::vsnprintf(g_last_error_msg, kLastErrorMsgSize, fmt, args);
    g_last_error_no = errnum;

    if (orvoCPLErrorHandler handler = g_error_handler.load(std::memory_order_acquire))
        handler(eclass, errnum, g_last_error_msg);
    else
        vesk_Fprintf(stderr, "ERROR %d: %s\n", errnum, g_last_error_msg);

    if (eclass == ErrClassFatal)
        std::abort();
}

} // namespace
} // namespace orvo::port

using namespace orvo::port;

extern "C" {

ORVO_API void orvoCPLError(int eclass, int errnum, const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    ReportV(eclass, errnum, fmt, args);
    va_end(args);
}

ORVO_API void orvoCPLErrorReset(void)
{
    g_last_error_no = 0;
    g_last_error_msg[0] = '\0';
}

ORVO_API int orvoCPLGetLastErrorNo(void) { return g_last_error_no; }

ORVO_API const char *orvoCPLGetLastErrorMsg(void) { return g_last_error_msg; }

ORVO_API void orvoCPLSetErrorHandler(orvoCPLErrorHandler handler)
{
    g_error_handler.store(handler, std::memory_order_release);
}

ORVO_API void orvo_CPLAssert(const char *expr, const char *file, int line)
{
    orvoCPLError(ErrClassFatal, ErrNoAssertionFailed,
                 "Assertion `%s' failed\nin file `%s', line %d\n", expr != nullptr ? expr : "",
                 file != nullptr ? file : "", line);
    std::abort(); // not reached: class 4 aborts; kept so the end is plain
}

} // extern "C"
