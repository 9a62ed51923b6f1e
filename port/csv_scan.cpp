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

// The first line whose key is not below the key: with repeated values
// the first of them, as a line-by-line scan meets it.
char **CSVFindByFirstField(ThreadTable *table, int key)
{
    const TableSnapshot *snapshot = table->Snapshot;
    int low = 0;
    int high = snapshot->LineCount;
    while (low < high) {
        int middle = low + (high - low) / 2;
        if (snapshot->FirstFieldValues[middle] < key)
            low = middle + 1;
        else
            high = middle;
    }
    if (low == snapshot->LineCount || snapshot->FirstFieldValues[low] != key)
        return nullptr;
    table->CurrentLine = low;
    return orvo::port::CSVSplitRecordInto(snapshot->LineStarts[low], &table->RecordBlock,
                                          &table->RecordBlockBytes);
}

} // namespace

bool CSVLineKey(const char *line, const char *end, int *key, char *copy, const char **line_end)
{
    const char *feed = static_cast<const char *>(std::memchr(line, '\n', end - line));
    const char *stop = feed != nullptr ? feed : end;
    if (line_end != nullptr)
        *line_end = stop;
    if (stop > line && stop[-1] == '\r')
        --stop;
    const std::size_t length = static_cast<std::size_t>(stop - line);
    if (length == 0 || length + 1 > kQuickLineBytes || *line == '\0')
        return false;
    // Plain digits before a comma, as nearly every key reads, need no copy.
    int value = 0;
    std::size_t digits = 0;
    for (; digits < length && digits < 9 && line[digits] >= '0' && line[digits] <= '9'; ++digits)
        value = value * 10 + (line[digits] - '0');
    if (copy == nullptr && digits > 0 && digits < length && line[digits] == ',') {
        *key = value;
        return true;
    }
    char own[kQuickLineBytes];
    char *text = copy != nullptr ? copy : own;
    std::memcpy(text, line, length);
    text[length] = '\0';
    const char *q = text;
    while (*q != '\0' && *q != ',' && *q != '"')
        ++q;
    *key = *q == '"' ? CSVFirstFieldValue(text) : AtoiValue(text);
    return true;
}

namespace {

// The quick search: a binary search for a key of the first column on the
// text as it was read, instead of indexing its lines, for a table whose
// lines are the stretches between line feeds and whose first column
// ascends (QuickDataStart).  It finds the first line of the key, as a
// line-by-line scan does.
class QuickSearch {
public:
    explicit QuickSearch(const TableSnapshot *snapshot)
        : begin_(snapshot->RawText + snapshot->QuickDataStart),
          end_(snapshot->RawText + snapshot->TextSize)
    {}

    // The line of the key, NUL-ended, or null.
    const char *Find(int key)
    {
        const char *low = LineAtOrAfter(begin_);
        const char *high = end_;
        // Halving while more than a few lines are left: every line before
        // low has a smaller key, every line from high on is not smaller.
        while (high - low > kLinearBytes) {
            const char *line = LineAtOrAfter(low + (high - low) / 2);
            if (line >= high)
                break;
            if (KeyOf(line) < key)
                low = LineAtOrAfter(line_end_);
            else
                high = line;
        }
        for (const char *line = low; line < end_; line = LineAtOrAfter(line_end_)) {
            const int found = KeyOf(line);
            if (found >= key)
                return found == key && CSVLineKey(line, end_, &key_, copy_) ? copy_ : nullptr;
        }
        return nullptr;
    }

private:
    static constexpr long kLinearBytes = 512;

    // The first line that starts at or after p, past empty lines (end_
    // when none).
    const char *LineAtOrAfter(const char *p) const
    {
        if (p > begin_ && p[-1] != '\n') {
            p = static_cast<const char *>(std::memchr(p, '\n', end_ - p));
            if (p == nullptr)
                return end_;
            ++p;
        }
        while (p < end_ && (*p == '\n' || *p == '\r'))
            ++p;
        return p;
    }

    // Every line has a key: the load checked them all.
    int KeyOf(const char *line)
    {
        key_ = 0;
        CSVLineKey(line, end_, &key_, nullptr, &line_end_);
        return key_;
    }

    const char *begin_;
    const char *end_;
    const char *line_end_ = nullptr; // of the line KeyOf read last
    int key_ = 0;
    char copy_[kQuickLineBytes];
};

char **CSVScanLoadedLines(ThreadTable *table, int key_column, const char *value, int criterion)
{
    TableSnapshot *snapshot = table->Snapshot;
    const bool by_first_field = key_column == 0 && criterion == CSVMatchInteger;
    // The first lookups of a table search its text as read; a table
    // looked up more often is indexed once, for a binary search of a few
    // comparisons per lookup.  Both find the same line.
    if (by_first_field && snapshot->QuickDataStart >= 0 &&
        !snapshot->Indexed.load(std::memory_order_acquire) &&
        snapshot->QuickLookups.fetch_add(1, std::memory_order_relaxed) < kQuickLookups) {
        QuickSearch search(snapshot);
        const char *line = search.Find(orvo::port::AtoiValue(value));
        return line == nullptr ? nullptr
                               : orvo::port::CSVSplitRecordInto(line, &table->RecordBlock,
                                                                &table->RecordBlockBytes);
    }
    orvo::port::CSVIndexTable(snapshot);
    if (by_first_field && snapshot->FirstFieldValues != nullptr)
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
