// Finding records in CSV tables: in the loaded text (by binary search on
// an ascending first column, else line by line) or, for a table that
// could not be loaded, by reading the file sequentially.
#include "orvo.h"
#include "port/csv_internal.h"
#include "port/port_internal.h"
#include "port/vesk.h"

namespace {

using orvo_port::CSVTable;

// Index of the first field name equal to name ignoring case, or -1.
int FieldIndex(char **fields, const char *name)
{
    if (fields == nullptr || name == nullptr)
        return -1;
    for (int i = 0; fields[i] != nullptr; ++i)
        if (orvo_port::EqualIgnoringCase(fields[i], name))
            return i;
    return -1;
}

bool RecordMatches(char **record, int key_column, const char *value, int criterion)
{
    return orvoCSLCount(record) > key_column &&
           orvo_port::CSVKeyMatches(record[key_column], value, criterion);
}

// With repeated values the line returned is the first the halving meets.
char **CSVFindByFirstField(CSVTable *table, int key)
{
    int low = 0;
    int high = table->LineCount - 1;
    while (low <= high) {
        int middle = low + (high - low) / 2;
        int found = table->FirstFieldValues[middle];
        if (found > key) {
            high = middle - 1;
        } else if (found < key) {
            low = middle + 1;
        } else {
            table->CurrentLine = middle;
            return orvo_port::CSVSplitFields(table->LineStarts[middle]);
        }
    }
    return nullptr;
}

char **CSVScanLoadedLines(CSVTable *table, int key_column, const char *value, int criterion)
{
    if (key_column == 0 && criterion == CSVMatchInteger && table->FirstFieldValues != nullptr)
        return CSVFindByFirstField(table, orvo_port::AtoiValue(value));

    while (table->CurrentLine + 1 < table->LineCount) {
        ++table->CurrentLine;
        char **fields = orvo_port::CSVSplitFields(table->LineStarts[table->CurrentLine]);
        if (RecordMatches(fields, key_column, value, criterion))
            return fields;
        orvoCSLDestroy(fields);
    }
    return nullptr;
}

} // namespace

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

ORVO_API char **orvoCSVScanFile(const char *path, int key_column, const char *value,
                                int criterion)
{
    if (key_column < 0)
        return nullptr;
    CSVTable *table = orvo_port::CSVFindTable(path);
    if (table == nullptr)
        return nullptr;
    orvo_port::CSVLoadTable(table);

    // Asking again for the record just found costs no search.
    if (RecordMatches(table->CurrentRecord, key_column, value, criterion))
        return table->CurrentRecord;

    table->CurrentLine = -1;
    orvoCSLDestroy(table->CurrentRecord);
    table->CurrentRecord = nullptr;

    if (table->RawText != nullptr) {
        table->CurrentRecord = CSVScanLoadedLines(table, key_column, value, criterion);
    } else {
        vesk_Seek(table->File, 0, 0, 0);
        orvoCPLReadLine(table->File); // the header
        table->CurrentRecord = orvoCSVScanLines(table->File, key_column, value, criterion);
    }
    return table->CurrentRecord;
}

ORVO_API char **orvoCSVScanFileByName(const char *path, const char *key_field,
                                      const char *value, int criterion)
{
    CSVTable *table = orvo_port::CSVFindTable(path);
    if (table == nullptr)
        return nullptr;
    int key_column = FieldIndex(table->FieldNames, key_field);
    if (key_column < 0)
        return nullptr;
    return orvoCSVScanFile(path, key_column, value, criterion);
}

ORVO_API int orvoCSVGetFileFieldId(const char *path, const char *field)
{
    CSVTable *table = orvo_port::CSVFindTable(path);
    return table != nullptr ? FieldIndex(table->FieldNames, field) : -1;
}

ORVO_API const char *orvoCSVGetField(const char *path, const char *key_field,
                                     const char *value, int criterion,
                                     const char *target_field)
{
    CSVTable *table = orvo_port::CSVFindTable(path);
    if (table == nullptr)
        return "";
    int key_column = FieldIndex(table->FieldNames, key_field);
    int target_column = FieldIndex(table->FieldNames, target_field);
    if (key_column < 0 || target_column < 0)
        return "";
    char **record = orvoCSVScanFile(path, key_column, value, criterion);
    if (record == nullptr || orvoCSLCount(record) <= target_column)
        return "";
    return record[target_column];
}

} // extern "C"
