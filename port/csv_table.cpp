// The cache of CSV tables: finding or opening a table, loading it into
// memory with its line index, and releasing it.
#include <climits>
#include <cstring>
#include <new>

#include "orvo.h"
#include "port/csv_internal.h"
#include "port/port_internal.h"
#include "port/vesk.h"

namespace orvo_port {

namespace {

CSVTable *g_table_list = nullptr;

// The block pool.  Small blocks are cheap to get from the allocator again
// and are not kept; the bounds keep what stays behind a release to about
// what one definition call loads.
constexpr std::size_t kPoolSlots = 16;
constexpr std::size_t kPoolMaxBytes = 4u << 20;
constexpr std::size_t kPoolMinBlock = 4096;

struct PooledBlock {
    void *data;
    std::size_t bytes;
};
PooledBlock g_pool[kPoolSlots];
std::size_t g_pool_count = 0;
std::size_t g_pool_bytes = 0;

void ReportReadFailure(const CSVTable *table)
{
    orvoCPLError(ErrClassFailure, ErrNoFileIO, "Read of file %s failed.", table->FileName);
}

void ReleaseTable(CSVTable *table)
{
    if (table->File != nullptr)
        vesk_Close(table->File, 0);
    orvoCSLDestroy(table->FieldNames);
    orvoCSLDestroy(table->CurrentRecord);
    _ORVOFree(table->FileName);
    CSVGiveBackBlock(table->FirstFieldValues, table->FirstFieldValuesBytes);
    CSVGiveBackBlock(table->RawText, table->RawTextBytes);
    CSVGiveBackBlock(table->LineStarts, table->LineStartsBytes);
    table->~CSVTable();
    _ORVOFree(table);
}

} // namespace

void *CSVTakeBlock(std::size_t size, std::size_t *bytes)
{
    // The smallest kept block that fits, unless it is more than twice the
    // size asked for (a small table must not take the block a large one
    // will want next).
    std::size_t best = g_pool_count;
    for (std::size_t i = 0; i < g_pool_count; ++i) {
        std::size_t have = g_pool[i].bytes;
        if (have >= size && have / 2 <= size && (best == g_pool_count || have < g_pool[best].bytes))
            best = i;
    }
    if (best == g_pool_count) {
        *bytes = size;
        return CPLMallocUnfilled(size);
    }
    void *block = g_pool[best].data;
    *bytes = g_pool[best].bytes;
    g_pool_bytes -= g_pool[best].bytes;
    g_pool[best] = g_pool[--g_pool_count];
    return block;
}

void CSVGiveBackBlock(void *block, std::size_t bytes)
{
    if (block == nullptr)
        return;
    if (bytes < kPoolMinBlock || g_pool_count == kPoolSlots ||
        bytes > kPoolMaxBytes - g_pool_bytes) {
        _ORVOFree(block);
        return;
    }
    g_pool[g_pool_count++] = {block, bytes};
    g_pool_bytes += bytes;
}

void CSVReleaseBlockPool()
{
    while (g_pool_count > 0)
        _ORVOFree(g_pool[--g_pool_count].data);
    g_pool_bytes = 0;
}

std::size_t CSVBlockPoolBytes()
{
    return g_pool_bytes;
}

void CSVDeaccessAllKeepBlocks()
{
    // Head by head; an empty list leaves everything, the line buffer
    // included, untouched.
    while (g_table_list != nullptr)
        orvoCSVDeaccess(g_table_list->FileName);
}

CSVTable *CSVCachedTable(const char *path)
{
    if (path == nullptr)
        return nullptr;
    for (CSVTable *table = g_table_list; table != nullptr; table = table->Next)
        if (EqualIgnoringCase(table->FileName, path))
            return table;
    return nullptr;
}

CSVTable *CSVFindTable(const char *path)
{
    if (path == nullptr)
        return nullptr;
    if (CSVTable *cached = CSVCachedTable(path))
        return cached;

    FILE *fp = vesk_Open(path, "rb", 0);
    if (fp == nullptr)
        return nullptr;
    auto table = new (orvoCPLCalloc(1, sizeof(CSVTable))) CSVTable;
    table->File = fp;
    table->FileName = orvoCPLStrdup(path);
    table->Next = g_table_list;
    g_table_list = table;
    table->FieldNames = orvoCSVReadParseLine(fp);
    return table;
}

void CSVLoadTable(CSVTable *table)
{
    if (table == nullptr || table->RawText != nullptr || table->File == nullptr)
        return;

    vesk_CompatibleFseek(table->File, 0, 2);
    long length = vesk_Tell(table->File, 0);
    vesk_Seek(table->File, 0, 0, 0);
    // A length the probe cannot give (a stream that does not seek) or that
    // does not fit the 32-bit line index is a failed read as well.
    if (length < 0 || length >= INT_MAX) {
        ReportReadFailure(table);
        return;
    }

    // The read overwrites every byte of the text, so the block needs no
    // filling first.
    auto size = static_cast<std::size_t>(length);
    std::size_t text_bytes = 0;
    auto text = static_cast<char *>(CSVTakeBlock(size + 1, &text_bytes));
    if (vesk_ReadSeq(table->File, text, size, 0) != size) {
        CSVGiveBackBlock(text, text_bytes);
        ReportReadFailure(table);
        return;
    }
    text[size] = '\0';

    LineIndex lines = CSVIndexLines(text, size);
    table->RawText = text;
    table->RawTextBytes = text_bytes;
    table->LineStarts = lines.Starts;
    table->LineStartsBytes = lines.StartsBytes;
    table->LineCount = lines.Count;
    table->FirstFieldValues = lines.FirstFieldValues;
    table->FirstFieldValuesBytes = lines.FirstFieldValuesBytes;
    table->CurrentLine = -1;
    vesk_Close(table->File, 0);
    table->File = nullptr;
}

} // namespace orvo_port

extern "C" {

ORVO_API void orvoCSVDeaccess(const char *path)
{
    using orvo_port::g_table_list;
    // Releasing everything is the host saying it is done with the tables:
    // the kept blocks go too, so that nothing stays allocated behind it.
    if (path == nullptr) {
        orvo_port::CSVDeaccessAllKeepBlocks();
        orvo_port::CSVReleaseBlockPool();
        return;
    }

    orvo_port::CSVTable **link = &g_table_list;
    while (*link != nullptr && !orvo_port::EqualIgnoringCase((*link)->FileName, path))
        link = &(*link)->Next;
    if (*link == nullptr)
        return;
    orvo_port::CSVTable *table = *link;
    *link = table->Next;
    orvo_port::ReleaseTable(table);
    orvoCPLReadLine(nullptr);
}

} // extern "C"
