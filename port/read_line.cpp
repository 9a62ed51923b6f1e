// Reading text lines of any length from a host file into one shared,
// growing buffer.
#include <climits>
#include <cstring>

#include "orvo.h"
#include "port/port_internal.h"
#include "port/vesk.h"

namespace {

char *g_buffer = nullptr;
int g_buffer_size = 0;

void ReleaseBuffer()
{
    _ORVOFree(g_buffer);
    g_buffer = nullptr;
    g_buffer_size = 0;
}

// Cuts at most two line-end bytes (CR LF, LF, CR, ...) off the text.
const char *WithoutLineEnd(int length)
{
    for (int cut = 0; cut < 2 && length > 0; ++cut) {
        char last = g_buffer[length - 1];
        if (last != '\r' && last != '\n')
            break;
        g_buffer[--length] = '\0';
    }
    return g_buffer;
}

} // namespace

int orvo_port::ReadLineBufferSize()
{
    return g_buffer_size;
}

extern "C" {

ORVO_API const char *orvoCPLReadLine(FILE *fp)
{
    if (fp == nullptr) {
        ReleaseBuffer();
        return nullptr;
    }

    int read = 0;
    for (;;) {
        if (g_buffer_size - read < 128) {
            // Growth past INT_MAX is treated as a failed allocation.
            if (g_buffer_size > (INT_MAX - 128) / 2) {
                ReleaseBuffer();
                return nullptr;
            }
            int new_size = g_buffer_size * 2 + 128;
            void *grown = g_buffer == nullptr ? _ORVOcalloc(new_size)
                                              : _ORVOrealloc(g_buffer, new_size);
            if (grown == nullptr) {
                // The old block is forgotten, as the shared buffer is reset.
                if (g_buffer != nullptr)
                    _ORVOFree(g_buffer);
                g_buffer = nullptr;
                g_buffer_size = 0;
                return nullptr;
            }
            g_buffer = static_cast<char *>(grown);
            g_buffer_size = new_size;
        }

        if (vesk_Fgets(g_buffer + read, g_buffer_size - read, fp, 0) == nullptr) {
            if (read == 0) {
                ReleaseBuffer();
                return nullptr;
            }
            g_buffer[read] = '\0';
            return WithoutLineEnd(read);
        }

        read = static_cast<int>(std::strlen(g_buffer));
        if (read == g_buffer_size - 1 && g_buffer[read - 1] != '\r' && g_buffer[read - 1] != '\n')
            continue;
        return WithoutLineEnd(read);
    }
}

} // extern "C"
