// Faults on demand for the tools tests, preloaded into a tool
// (LD_PRELOAD).  Each is asked for through an environment variable:
//   ORVO_FAULT_SIGNAL_AT_SYNC=N  raise signal N when the output is synced,
//                                with the temporary file complete;
//   ORVO_FAULT_NEW_AFTER_TEMP=1  the first allocation by operator new after
//                                the temporary file was made throws
//                                std::bad_alloc;
//   ORVO_FAULT_WRITE_FIELDS=1    registering tags on the first TIFF opened
//                                for writing fails while it is opened, as
//                                when memory runs out.
#include <dlfcn.h>
#include <fcntl.h>
#include <tiffio.h>

#include <csignal>
#include <cstdlib>
#include <new>

namespace {

bool g_new_armed = false;

template <typename F>
F Next(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int fsync(int fd)
{
    if (const char *sig = std::getenv("ORVO_FAULT_SIGNAL_AT_SYNC"))
        std::raise(std::atoi(sig));
    return Next<int (*)(int)>("fsync")(fd);
}

extern "C" int mkostemp(char *pattern, int flags)
{
    const int fd = Next<int (*)(char *, int)>("mkostemp")(pattern, flags);
    if (fd >= 0 && std::getenv("ORVO_FAULT_NEW_AFTER_TEMP") != nullptr)
        g_new_armed = true;
    return fd;
}

extern "C" int TIFFMergeFieldInfo(TIFF *tif, const TIFFFieldInfo info[], uint32_t n)
{
    static bool failed_once = false;
    if (!failed_once && std::getenv("ORVO_FAULT_WRITE_FIELDS") != nullptr &&
        TIFFGetMode(tif) != O_RDONLY) {
        failed_once = true;
        TIFFErrorExt(TIFFClientdata(tif), "TIFFMergeFieldInfo",
                     "Failed to allocate memory for the field information");
        return -1;
    }
    return Next<int (*)(TIFF *, const TIFFFieldInfo[], uint32_t)>("TIFFMergeFieldInfo")(tif, info,
                                                                                        n);
}

void *operator new(std::size_t size)
{
    if (g_new_armed) {
        g_new_armed = false;
        throw std::bad_alloc();
    }
    void *block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void operator delete(void *block) noexcept { std::free(block); }
void operator delete(void *block, std::size_t) noexcept { std::free(block); }
