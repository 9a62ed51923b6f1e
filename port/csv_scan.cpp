// Finding records in CSV tables: in the loaded text (by binary search on
// an ascending first column, else line by line) or, for a table that
// could not be loaded, by reading the file sequentially.
#include <cstring>

#include "orvo.h"
#include "port/csv_internal.h"
#include "port/port_internal.h"
#include "port/vesk.h"

namespace orvo::port {
namespace {

using orvo::port::TableSnapshot;
using orvo::port::ThreadTable;

// Index of the first field name equal to name ignoring case, or -1.
int FieldIndex(char **fields, const char *name)
{
    if (fields == nullptr || name == nullptr)
        return -1;
    for (int i = 0; fields[i] != nullptr; ++i)
        if (orvo::port::EqualIgnoringCase(fields[i], name))
            return i;
    return -1;
}

// The same over a snapshot's header, comparing hashes first: the
// definition builders ask for dozens of columns per call.
int FieldIndex(const TableSnapshot *snapshot, const char *name)
{
    if (snapshot->FieldHashes == nullptr || name == nullptr)
        return -1;
    const std::uint32_t hash = orvo::port::CaselessHash(name);
    for (int i = 0; snapshot->FieldNames[i] != nullptr; ++i)
        if (snapshot->FieldHashes[i] == hash &&
            (std::strcmp(snapshot->FieldNames[i], name) == 0 ||
             orvo::port::EqualIgnoringCase(snapshot->FieldNames[i], name)))
            return i;
    return -1;
}

bool RecordMatches(char **record, int key_column, const char *value, int criterion)
{
    return orvoCSLCount(record) > key_column &&
           orvo::port::CSVKeyMatches(record[key_column], value, criterion);
}

// With repeated values the line returned is the first the halving meets.
char **CSVFindByFirstField(ThreadTable *table, int key)
{
    const TableSnapshot *snapshot = table->Snapshot;
    int low = 0;
    int high = snapshot->LineCount - 1;
    while (low <= high) {
        int middle = low + (high - low) / 2;
        int found = snapshot->FirstFieldValues[middle];
        if (found > key) {
            high = middle - 1;
        } else if (found < key) {
            low = middle + 1;
        } else {
            table->CurrentLine = middle;
            return orvo::port::CSVSplitRecordInto(snapshot->LineStarts[middle], &table->RecordBlock,
                                                  &table->RecordBlockBytes);
        }
    }
    return nullptr;
}

char **CSVScanLoadedLines(ThreadTable *table, int key_column, const char *value, int criterion)
{
    const TableSnapshot *snapshot = table->Snapshot;
    if (key_column == 0 && criterion == CSVMatchInteger && snapshot->FirstFieldValues != nullptr)
        return CSVFindByFirstField(table, orvo::port::AtoiValue(value));

    while (table->CurrentLine + 1 < snapshot->LineCount) {
        ++table->CurrentLine;
        char **fields =
            orvo::port::CSVSplitRecordInto(snapshot->LineStarts[table->CurrentLine],
                                           &table->RecordBlock, &table->RecordBlockBytes);
        if (RecordMatches(fields, key_column, value, criterion))
            return fields;
    }
    return nullptr;
}

// The scan of orvoCSVScanFile on a table already found.
char **ScanTable(const char *path, ThreadTable *table, int key_column, const char *value,
                 int criterion)
{
    if (key_column < 0)
        return nullptr;
    if (!orvo::port::CSVLoadTable(table)) {
        // The failed read was reported, and the host's handler may have
        // released the table meanwhile.
        table = orvo::port::CSVCachedTable(path);
        if (table == nullptr || table->Snapshot == nullptr || !table->Snapshot->Present)
            return nullptr;
    }

    // Asking again for the record just found costs no search; a record of
    // a snapshot since replaced is no answer.
    if (table->RecordSerial == table->Snapshot->Serial &&
        RecordMatches(table->CurrentRecord, key_column, value, criterion))
        return table->CurrentRecord;

    orvo::port::CSVForgetRecord(table);
    table->RecordSerial = table->Snapshot->Serial;

    if (table->Snapshot->Loaded) {
        if (table->File != nullptr) { // left from scans before the text loaded
            vesk_Close(table->File, 0);
            table->File = nullptr;
        }
        table->CurrentRecord = CSVScanLoadedLines(table, key_column, value, criterion);
    } else {
        // Read from the file, through this thread's own handle.
        if (table->File == nullptr)
            table->File = vesk_Open(table->Snapshot->FileName, "rb", 0);
        if (table->File == nullptr)
            return nullptr;
        vesk_Seek(table->File, 0, 0, 0);
        orvoCPLReadLine(table->File); // the header
        table->CurrentRecord = orvoCSVScanLines(table->File, key_column, value, criterion);
        table->RecordIsList = true;
    }
    return table->CurrentRecord;
}

} // namespace
} // namespace orvo::port

using namespace orvo::port;

extern "C" {

ORVO_API char **orvoCSVScanLines(FILE *fp, int key_column, const char *value, int criterion)
{
    if (fp == nullptr || key_column < 0)
        return nullptr;
    while (char **fields = orvoCSVReadParseLine(fp)) {
        if (RecordMatches(fields, key_column, value, criterion))
            return fields;
        orvoCSLDestroy(fields);
    }
    return nullptr;
}

ORVO_API int orvoCSVGetFieldId(FILE *fp, const char *field)
{
    if (fp == nullptr)
        return -1;
    vesk_Seek(fp, 0, 0, 0);
    char **header = orvoCSVReadParseLine(fp);
    int index = FieldIndex(header, field);
    orvoCSLDestroy(header);
    return index;
}

ORVO_API char **orvoCSVScanFile(const char *path, int key_column, const char *value, int criterion)
{
    if (key_column < 0)
        return nullptr;
    ThreadTable *table = orvo::port::CSVFindTable(path);
    if (table == nullptr)
        return nullptr;
    return ScanTable(path, table, key_column, value, criterion);
}

ORVO_API char **orvoCSVScanFileByName(const char *path, const char *key_field, const char *value,
                                      int criterion)
{
    ThreadTable *table = orvo::port::CSVFindTable(path);
    if (table == nullptr)
        return nullptr;
    int key_column = FieldIndex(table->Snapshot, key_field);
    if (key_column < 0)
        return nullptr;
    return ScanTable(path, table, key_column, value, criterion);
}

ORVO_API int orvoCSVGetFileFieldId(const char *path, const char *field)
{
    ThreadTable *table = orvo::port::CSVFindTable(path);
    return table != nullptr ? FieldIndex(table->Snapshot, field) : -1;
}

ORVO_API const char *orvoCSVGetField(const char *path, const char *key_field, const char *value,
                                     int criterion, const char *target_field)
{
    // The table is found once for the whole field read.
    ThreadTable *table = orvo::port::CSVFindTable(path);
    if (table == nullptr)
        return "";
    int key_column = FieldIndex(table->Snapshot, key_field);
    int target_column = FieldIndex(table->Snapshot, target_field);
    if (key_column < 0 || target_column < 0)
        return "";
    char **record = ScanTable(path, table, key_column, value, criterion);
    if (record == nullptr || orvoCSLCount(record) <= target_column)
        return "";
    return record[target_column];
}

} // extern "C"
