/*
 * Reads, edits and writes back a GeoTIFF file while the process's
 * allocator fails one chosen allocation, for scripts/alloc_failure.sh.
 *
 *     orvo_alloc_failure run FILE.tif N    fail allocation number N (from 1)
 *                                          of the read, edit and write;
 *                                          N = 0 fails none
 *     orvo_alloc_failure verify FILE.tif   check the file after a run
 *
 * run prints one line and exits with
 *     0  "done": every step reported success ("injected" tells whether
 *        allocation N was reached, "allocations" how many were made,
 *        "read" what the definition and PROJ.4 string came out as);
 *     3  "failed STEP": a step reported the failure.
 * A fatal out-of-memory report of the library prints "ERROR 2: ..." on the
 * standard error stream and aborts.  A crash or any other abort prints
 * "crash: signal S in WHERE" there first, WHERE being the first object
 * on the stack outside the C and C++ runtimes: libtiff, liborvo or this
 * driver.
 * verify exits 0 when the file holds the edit and the keys the edit left
 * alone, 4 when the edit is missing, 5 when only the other keys are.
 * With ORVO_ALLOC_FAILURE_TRAP set, run raises SIGTRAP at the failing
 * allocation, so that a debugger shows who made it.
 *
 * The allocator: malloc, calloc and realloc defined here take the place of
 * the C library's for the whole process (libtiff, liborvo, the C and C++
 * runtimes), and pass every call on to the C library except the chosen one.
 * Nothing in this program allocates while the failure is armed, so every
 * allocation counted is one that libtiff or the library makes.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <execinfo.h>
#include <signal.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "orvo.h"

extern void *__libc_malloc(size_t size);
extern void *__libc_calloc(size_t count, size_t size);
extern void *__libc_realloc(void *ptr, size_t size);

static volatile sig_atomic_t g_armed;
static unsigned long g_fail_at;
static unsigned long g_count;
static int g_injected;
static int g_trap;

/* True when this allocation is the one to fail. */
static int FailThisOne(void)
{
    if (!g_armed)
        return 0;
    if (++g_count != g_fail_at)
        return 0;
    g_injected = 1;
    if (g_trap)
        raise(SIGTRAP);
    errno = ENOMEM;
    return 1;
}

void *malloc(size_t size) { return FailThisOne() ? NULL : __libc_malloc(size); }

void *calloc(size_t count, size_t size)
{
    return FailThisOne() ? NULL : __libc_calloc(count, size);
}

void *realloc(void *ptr, size_t size) { return FailThisOne() ? NULL : __libc_realloc(ptr, size); }

/* ------------------------------------------------------------ crashes */

static void Say(const char *text)
{
    ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
    (void)ignored;
}

/* The object a code address lies in, by kind. */
static const char *ObjectKind(void *address)
{
    Dl_info info;
    const char *name;
    if (dladdr(address, &info) == 0 || info.dli_fname == NULL)
        return "unknown";
    name = strrchr(info.dli_fname, '/');
    name = name != NULL ? name + 1 : info.dli_fname;
    if (strncmp(name, "libtiff", 7) == 0)
        return "libtiff";
    if (strncmp(name, "liborvo", 7) == 0)
        return "liborvo";
    if (strncmp(name, "libc.", 5) == 0 || strncmp(name, "libc-", 5) == 0 ||
        strncmp(name, "libstdc++", 9) == 0 || strncmp(name, "libgcc_s", 8) == 0 ||
        strncmp(name, "libm.", 5) == 0 || strncmp(name, "ld-linux", 8) == 0)
        return "runtime";
    /* The allocator above stands in for the C library's. */
    if (info.dli_sname != NULL &&
        (strcmp(info.dli_sname, "malloc") == 0 || strcmp(info.dli_sname, "calloc") == 0 ||
         strcmp(info.dli_sname, "realloc") == 0))
        return "runtime";
    return "driver";
}

static void OnCrash(int sig)
{
    void *frames[64];
    int n, i;
    const char *where = "unknown";
    char line[64];

    g_armed = 0;
    n = backtrace(frames, 64);
    /* Frame 0 is this handler. */
    for (i = 1; i < n; ++i) {
        const char *kind = ObjectKind(frames[i]);
        if (strcmp(kind, "runtime") != 0) {
            where = kind;
            break;
        }
    }
    snprintf(line, sizeof line, "crash: signal %d in %s\n", sig, where);
    Say(line);
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
    signal(sig, SIG_DFL);
    raise(sig);
}

static void CatchCrashes(void)
{
    static char alt_stack[1 << 16];
    const int signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
    stack_t st;
    struct sigaction sa;
    size_t i;
    void *warm[4];

    /* The first backtrace loads the unwinder, which allocates: done here,
     * before the failure is armed. */
    backtrace(warm, 4);
    st.ss_sp = alt_stack;
    st.ss_size = sizeof alt_stack;
    st.ss_flags = 0;
    sigaltstack(&st, NULL);
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = OnCrash;
    sa.sa_flags = SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    for (i = 0; i < sizeof signals / sizeof signals[0]; ++i)
        sigaction(signals[i], &sa, NULL);
}

/* ---------------------------------------------------------- the work */

/* The edit: a key listing that changes the pixel scale and the text key
 * and adds a SHORT key, then a new DOUBLE key set directly. */
static const char kCitation[] = "edited under failing allocations";
enum { kAngularUnits = 9102, kSamplePCS = 32633, kSampleModelType = 1 };
static const double kOriginLong = 15.0;
static const double kPixelScale = 10.0;
static const char *const kListing[] = {
    "Geotiff_Information:",
    "Version: 1",
    "Key_Revision: 1.0",
    "Tagged_Information:",
    "ModelPixelScaleTag (1,3):",
    "1.0000000000000000e+01 1.0000000000000000e+01 0.0000000000000000e+00",
    "End_Of_Tags.",
    "Keyed_Information:",
    "GTCitationGeoKey (Ascii,33): \"edited under failing allocations\"",
    "GeogAngularUnitsGeoKey (Short,1): Angular_Degree",
    "End_Of_Keys.",
    "End_Of_Geotiff.",
};
static size_t g_listing_line;

static int ScanListing(char *buf, void *aux)
{
    (void)aux;
    if (g_listing_line == sizeof kListing / sizeof kListing[0]) {
        buf[0] = '\0';
        return EOF;
    }
    snprintf(buf, ORVO_SCAN_BUFFER_SIZE, "%s", kListing[g_listing_line++]);
    return 1;
}

/* What was read, kept in fixed buffers and printed once the failure is
 * disarmed, so that stdout's own buffer is never allocated while armed. */
static char g_listing[16384];
static size_t g_listing_len;
static char g_proj4[512];

static int CollectListing(const char *text, void *aux)
{
    size_t n = strlen(text);
    (void)aux;
    if (n > sizeof g_listing - 1 - g_listing_len)
        n = sizeof g_listing - 1 - g_listing_len;
    memcpy(g_listing + g_listing_len, text, n);
    g_listing_len += n;
    g_listing[g_listing_len] = '\0';
    return 1;
}

static ORVODefn g_defn;

static int Report(const char *outcome, int code)
{
    g_armed = 0;
    printf("%s injected=%d allocations=%lu", outcome, g_injected, g_count);
    if (code == 0)
        printf(" read=%d/%d/%d/%d/%zu/%s", g_defn.PCSCode, g_defn.GCSCode, g_defn.DatumCode,
               g_defn.EllipsoidCode, g_listing_len, g_proj4);
    printf("\n");
    return code;
}

static int Run(const char *path, unsigned long fail_at)
{
    TIFF *tif;
    ORVO *gt;
    char *proj4;
    int written, rewritten;

    CatchCrashes();
    g_fail_at = fail_at;
    g_trap = getenv("ORVO_ALLOC_FAILURE_TRAP") != NULL;
    g_armed = 1;

    tif = XTIFFOpen(path, "r+");
    if (tif == NULL)
        return Report("failed open", 3);
    gt = ORVONew(tif);
    if (gt == NULL) {
        XTIFFClose(tif);
        return Report("failed load", 3);
    }

    /* Read: the listing, the normalized definition and its PROJ.4 string.
     * None of them reports a failure of its own; they must only not crash. */
    ORVOPrint(gt, CollectListing, NULL);
    ORVOGetDefn(gt, &g_defn);
    proj4 = ORVOGetProj4Defn(&g_defn);
    snprintf(g_proj4, sizeof g_proj4, "%s", proj4 != NULL ? proj4 : "(null)");
    free(proj4);

    if (!ORVOImport(gt, ScanListing, NULL) ||
        !ORVOKeySet(gt, ProjNatOriginLongGeoKey, TYPE_DOUBLE, 1, kOriginLong)) {
        ORVOFree(gt);
        XTIFFClose(tif);
        return Report("failed edit", 3);
    }

    written = ORVOWriteKeys(gt);
    ORVOFree(gt);
    rewritten = written && TIFFRewriteDirectory(tif);
    XTIFFClose(tif);
    if (!written)
        return Report("failed write-keys", 3);
    if (!rewritten)
        return Report("failed rewrite-directory", 3);
    return Report("done", 0);
}

static int Verify(const char *path)
{
    TIFF *tif = XTIFFOpen(path, "r");
    ORVO *gt;
    char citation[sizeof kCitation + 16] = "";
    unsigned short units = 0, pcs = 0, model = 0;
    double origin = 0.0;
    uint16_t scale_count = 0;
    const double *scale = NULL;
    int edited, kept;

    if (tif == NULL) {
        printf("verify: cannot open %s\n", path);
        return 4;
    }
    gt = ORVONew(tif);
    edited = gt != NULL && ORVOKeyInfo(gt, GTCitationGeoKey, NULL, NULL) == (int)sizeof kCitation &&
             ORVOKeyGet(gt, GTCitationGeoKey, citation, 0, 0) == (int)sizeof kCitation &&
             strcmp(citation, kCitation) == 0 &&
             ORVOKeyGet(gt, GeogAngularUnitsGeoKey, &units, 0, 1) == 1 && units == kAngularUnits &&
             ORVOKeyGet(gt, ProjNatOriginLongGeoKey, &origin, 0, 1) == 1 && origin == kOriginLong &&
             TIFFGetField(tif, ModelPixelScaleTag, &scale_count, &scale) == 1 && scale_count == 3 &&
             scale[0] == kPixelScale && scale[1] == kPixelScale;
    kept = gt != NULL && ORVOKeyGet(gt, ProjectedCSTypeGeoKey, &pcs, 0, 1) == 1 &&
           pcs == kSamplePCS && ORVOKeyGet(gt, GTModelTypeGeoKey, &model, 0, 1) == 1 &&
           model == kSampleModelType;
    ORVOFree(gt);
    XTIFFClose(tif);
    if (!edited) {
        printf("verify: %s does not hold the edit\n", path);
        return 4;
    }
    if (!kept) {
        printf("verify: %s holds the edit but lost the keys it left alone\n", path);
        return 5;
    }
    printf("verify: ok\n");
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 4 && strcmp(argv[1], "run") == 0)
        return Run(argv[2], strtoul(argv[3], NULL, 10));
    if (argc == 3 && strcmp(argv[1], "verify") == 0)
        return Verify(argv[2]);
    fprintf(stderr, "usage: orvo_alloc_failure run FILE.tif N | verify FILE.tif\n");
    return 2;
}
