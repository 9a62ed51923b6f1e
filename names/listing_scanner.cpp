// The default scan callback of the listing reader: one line of a stream
// at a time, bounded by the reader's buffer.
#include "names/listing_scanner.h"

#include <cstdio>

#include "orvo.h"
#include "port/vesk.h"

namespace orvo::names {

namespace {

// The conversion width must match the buffer: one byte stays for the NUL.
static_assert(ORVO_SCAN_BUFFER_SIZE == 2048, "update the width in ORVO_LINE_FORMAT");
#define ORVO_LINE_FORMAT "%2047[^\n]"

} // namespace

int DefaultListingScanner(char *buf, void *aux)
{
    auto *stream = static_cast<FILE *>(aux);
    buf[0] = '\0';
    // Blank lines, the previous newline and this line's indentation.
    // Skipping before a line rather than after it never waits for input
    // beyond the line asked for.
    orvo::port::vesk_Fscanf(stream, " ");
    if (orvo::port::vesk_Fscanf(stream, ORVO_LINE_FORMAT, buf) != 1) {
        buf[0] = '\0';
        return EOF;
    }
    // Whatever the width left of the line is counted, not stored: a line
    // that long is refused as a whole rather than read as two.
    int rest = 0;
    orvo::port::vesk_Fscanf(stream, "%*[^\n]%n", &rest);
    return rest > 0 ? kScanLineTooLong : 1;
}

} // namespace orvo::names
