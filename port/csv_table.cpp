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
    _ORVOFree(table->FirstFieldValues);
    _ORVOFree(table->RawText);
    _ORVOFree(table->LineStarts);
    table->~CSVTable();
    _ORVOFree(table);
}

} // namespace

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

    auto size = static_cast<std::size_t>(length);
    auto text = static_cast<char *>(orvoCPLMalloc(size + 1));
    if (vesk_ReadSeq(table->File, text, size, 0) != size) {
        _ORVOFree(text);
        ReportReadFailure(table);
        return;
    }
    text[size] = '\0';

    LineIndex lines = CSVIndexLines(text, size);
    table->RawText = text;
    table->LineStarts = lines.Starts;
    table->LineCount = lines.Count;
    table->FirstFieldValues = lines.FirstFieldValues;
    table->CurrentLine = -1;
    vesk_Close(table->File, 0);
    table->File = nullptr;
}

} // namespace orvo_port

extern "C" {

ORVO_API void orvoCSVDeaccess(const char *path)
{
    using orvo_port::g_table_list;
    if (path == nullptr) {
        while (g_table_list != nullptr)
            orvoCSVDeaccess(g_table_list->FileName);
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
