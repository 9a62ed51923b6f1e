// Host file and text-formatting layer: the small set of stdio operations
// the library does all its file access and formatted text through.
// Internal to liborvo; nothing here is exported.
#ifndef ORVO_PORT_VESK_H
#define ORVO_PORT_VESK_H

#include <cstddef>
#include <cstdio>

struct stat;

namespace orvo::port {

// Opens a file for reading (mode "rt", "rb" or "r"); null when it cannot
// be opened.  Only regular files open, and the open never waits: a FIFO,
// a device or a directory at the path counts as no file.
FILE *vesk_Open(const char *path, const char *mode, int reserved);
// vesk_Open that also gives the opened file's status.
FILE *vesk_OpenRegular(const char *path, const char *mode, struct stat *status);
void vesk_Close(FILE *fp, int reserved);
// At most size-1 bytes, stops after a newline and keeps it, NUL-terminates;
// null at end of file or on error.
char *vesk_Fgets(char *buf, int size, FILE *fp, int reserved);
void vesk_Seek(FILE *fp, long offset, int origin, int reserved);
// Number of bytes read; anything but count is a failed read.
std::size_t vesk_ReadSeq(FILE *fp, void *buf, std::size_t count, int reserved);

// printf-style formatting into a buffer of `size` bytes; the text is cut,
// never overflowing.
void vesk_Sprintf(char *buf, std::size_t size, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
void vesk_Fprintf(FILE *fp, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// Writes the text as it is (no format).
void vesk_Fputs(const char *text, FILE *fp);
// scanf-style; the number of fields converted (EOF at end of input).
int vesk_Sscanf(const char *text, const char *fmt, ...) __attribute__((format(scanf, 2, 3)));
int vesk_Fscanf(FILE *fp, const char *fmt, ...) __attribute__((format(scanf, 2, 3)));
// Reads a number at the start of text, with a point as the decimal
// separator whatever the process locale is.  Non-zero with *value set, or
// zero when no number was read.
int vesk_ScanDouble(const char *text, const char *separator, double *value);

} // namespace orvo::port

#endif
