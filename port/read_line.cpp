// Reading text lines of any length from a host file into one growing
// buffer per thread.
#include <climits>
#include <cstring>

#include "orvo.h"
#include "port/port_internal.h"
#include "port/thread_exit.h"
#include "port/vesk.h"

namespace orvo::port {
namespace {

// The buffer of the calling thread; a thread that ends gives it back.
struct LineBuffer {
    char *data = nullptr;
    int size = 0;
};
thread_local LineBuffer g_line;

void ReleaseBuffer()
{
    _ORVOFree(g_line.data);
    g_line.data = nullptr;
    g_line.size = 0;
}
const bool kBufferGivenBackAtThreadEnd = orvo::port::OnThreadExit(ReleaseBuffer);

// Cuts at most two line-end bytes (CR LF, LF, CR, ...) off the text.
const char *WithoutLineEnd(int length)
{
    for (int cut = 0; cut < 2 && length > 0; ++cut) {
        char last = g_line.data[length - 1];
        if (last != '\r' && last != '\n')
            break;
        g_line.data[--length] = '\0';
    }
    return g_line.data;
}

} // namespace
} // namespace orvo::port

using namespace orvo::port;

int orvo::port::ReadLineBufferSize() { return g_line.size; }

extern "C" {

ORVO_API const char *orvoCPLReadLine(FILE *fp)
{
    if (fp == nullptr) {
        ReleaseBuffer();
        return nullptr;
    }

    int read = 0;
    for (;;) {
        if (g_line.size - read < 128) {
            // Growth past INT_MAX is treated as a failed allocation.
            if (g_line.size > (INT_MAX - 128) / 2) {
                ReleaseBuffer();
                return nullptr;
            }
            int new_size = g_line.size * 2 + 128;
            orvo::port::WatchThreadExit();
            void *grown = g_line.data == nullptr ? _ORVOcalloc(new_size)
                                                 : _ORVOrealloc(g_line.data, new_size);
            if (grown == nullptr) {
                // The old block is forgotten, as the shared buffer is reset.
                if (g_line.data != nullptr)
                    _ORVOFree(g_line.data);
                g_line.data = nullptr;
                g_line.size = 0;
                return nullptr;
            }
            g_line.data = static_cast<char *>(grown);
            g_line.size = new_size;
        }

        if (vesk_Fgets(g_line.data + read, g_line.size - read, fp, 0) == nullptr) {
            if (read == 0) {
                ReleaseBuffer();
                return nullptr;
            }
            g_line.data[read] = '\0';
            return WithoutLineEnd(read);
        }

        read = static_cast<int>(std::strlen(g_line.data));
        if (read == g_line.size - 1 && g_line.data[read - 1] != '\r' &&
            g_line.data[read - 1] != '\n')
            continue;
        return WithoutLineEnd(read);
    }
}

} // extern "C"
