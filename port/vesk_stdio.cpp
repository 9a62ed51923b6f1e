// The host file and text-formatting layer, on C stdio.
#include "port/vesk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <clocale>
#include <cstdarg>
#include <cstdlib>
#include <locale.h>

#include "port/vesk_seam.h"

namespace orvo::port {
namespace {
// Set only by tests; atomic so that setting it races with no reader.
std::atomic<orvo::port::ReadSeqOverride> g_read_seq_override{nullptr};
} // namespace

void SetReadSeqOverride(ReadSeqOverride fn) { g_read_seq_override.store(fn); }

FILE *vesk_OpenRegular(const char *path, const char *mode, struct stat *status)
{
    if (path == nullptr || mode == nullptr || mode[0] != 'r')
        return nullptr;
    // Non-blocking, so that opening a FIFO does not wait for a writer; the
    // flag changes nothing for the reads of a regular file.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    FILE *fp = ::fdopen(fd, "r");
    if (fp == nullptr) {
        ::close(fd);
        return nullptr;
    }
    if (status != nullptr)
        *status = st;
    return fp;
}

FILE *vesk_Open(const char *path, const char *mode, int /*reserved*/)
{
    return vesk_OpenRegular(path, mode, nullptr);
}

void vesk_Close(FILE *fp, int /*reserved*/)
{
    if (fp != nullptr)
        std::fclose(fp);
}

char *vesk_Fgets(char *buf, int size, FILE *fp, int /*reserved*/)
{
    if (buf == nullptr || fp == nullptr || size < 1)
        return nullptr;
    return std::fgets(buf, size, fp);
}

void vesk_Seek(FILE *fp, long offset, int origin, int /*reserved*/)
{
    if (fp != nullptr)
        std::fseek(fp, offset, origin);
}

std::size_t vesk_ReadSeq(FILE *fp, void *buf, std::size_t count, int /*reserved*/)
{
    if (fp == nullptr || (buf == nullptr && count != 0))
        return 0;
    if (orvo::port::ReadSeqOverride read = g_read_seq_override.load())
        return read(fp, buf, count);
    return std::fread(buf, 1, count, fp);
}

void vesk_Sprintf(char *buf, std::size_t size, const char *fmt, ...)
{
    if (buf == nullptr || size == 0)
        return;
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, size, fmt, args);
    va_end(args);
}

void vesk_Fputs(const char *text, FILE *fp)
{
    if (fp != nullptr && text != nullptr)
        std::fputs(text, fp);
}

void vesk_Fprintf(FILE *fp, const char *fmt, ...)
{
    if (fp == nullptr)
        return;
    va_list args;
    va_start(args, fmt);
    std::vfprintf(fp, fmt, args);
    va_end(args);
}

int vesk_Sscanf(const char *text, const char *fmt, ...)
{
    if (text == nullptr)
        return EOF;
    va_list args;
    va_start(args, fmt);
    int converted = std::vsscanf(text, fmt, args);
    va_end(args);
    return converted;
}

int vesk_Fscanf(FILE *fp, const char *fmt, ...)
{
    if (fp == nullptr)
        return EOF;
    va_list args;
    va_start(args, fmt);
    int converted = std::vfscanf(fp, fmt, args);
    va_end(args);
    return converted;
}

// The number is read under the "C" locale, so a process whose locale
// writes decimals with a comma still reads "1.5" as 1.5.  The separator
// argument needs no handling: the number ends where it can go no further.
int vesk_ScanDouble(const char *text, const char * /*separator*/, double *value)
{
    if (text == nullptr)
        return 0;
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    if (c_locale == locale_t(0))
        return 0;
    char *end = nullptr;
    double number = strtod_l(text, &end, c_locale);
    if (end == text)
        return 0;
    if (value != nullptr)
        *value = number;
    return 1;
}

} // namespace orvo::port
