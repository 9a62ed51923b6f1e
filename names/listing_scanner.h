// The scan callback ORVOImport uses when its caller passes none.
#ifndef ORVO_NAMES_LISTING_SCANNER_H
#define ORVO_NAMES_LISTING_SCANNER_H

namespace orvo::names {

// DefaultListingScanner's result for a line that does not fit the buffer:
// the buffer then holds its first ORVO_SCAN_BUFFER_SIZE - 1 characters and
// the rest of the line has been consumed.
inline constexpr int kScanLineTooLong = 2;

// Reads the next line of the stream aux (a FILE *) into buf, which holds
// ORVO_SCAN_BUFFER_SIZE bytes: without its newline and without the white
// space before it (blank lines, indentation).  Returns 1 for a line, EOF
// at the end of the input (buf empty), kScanLineTooLong for a line that
// does not fit.
int DefaultListingScanner(char *buf, void *aux);

} // namespace orvo::names

#endif
