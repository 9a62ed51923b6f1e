// Arbitrary bytes as a CSV table: scans by column and criterion through the
// cached table, field reads, then the same file read record by record in
// file mode.  A record a scan returns must match what was asked for.
//
// Input layout: u8 criterion (0..3; 3 matches nothing), u8 key column (as
// a signed byte), then three texts each given as u8 length + bytes (the
// key value, a key field name, a target field name), then the file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "fuzz_support.h"
#include "orvo.h"

using orvo_fuzz::ByteReader;

namespace {

[[noreturn]] void Fail(const char *what) { orvo_fuzz::Fail("fuzz_csv_table", what); }

const std::string &TablePath()
{
    static const std::string path = orvo_fuzz::SmallCsvDir() + "/fuzz_table.csv";
    return path;
}

// Touches every byte of a record so that the sanitizers see a bad one.
size_t Walk(char **record)
{
    size_t total = 0;
    const int n = orvoCSLCount(record);
    for (int i = 0; i < n; ++i)
        total += std::strlen(orvoCSLGetField(record, i));
    return total;
}

bool Matches(const char *field, const std::string &value, int criterion)
{
    switch (criterion) {
    case CSVMatchExact: return value == field;
    case CSVMatchCaseless: return strcasecmp(value.c_str(), field) == 0;
    case CSVMatchInteger: {
        // Numbers outside int are left alone: what atoi gives for them is
        // not defined.
        const long a = std::strtol(value.c_str(), nullptr, 10);
        const long b = std::strtol(field, nullptr, 10);
        if (a != static_cast<int>(a) || b != static_cast<int>(b))
            return true;
        return a == b;
    }
    default: return false;
    }
}

void CheckFound(char **record, int column, const std::string &value, int criterion)
{
    if (record == nullptr)
        return;
    Walk(record);
    if (column < 0 || orvoCSLCount(record) <= column)
        Fail("scan returned a record without the key column");
    if (!Matches(record[column], value, criterion)) {
        std::fprintf(stderr, "key field '%s', value '%s', criterion %d\n", record[column],
                     value.c_str(), criterion);
        Fail("scan returned a record whose key does not match");
    }
}

void ScanCached(const std::string &path, int column, int criterion, const std::string &value,
                const std::string &field, const std::string &target)
{
    orvoCSVGetFileFieldId(path.c_str(), field.c_str());
    CheckFound(orvoCSVScanFile(path.c_str(), column, value.c_str(), criterion), column, value,
               criterion);
    // Asked again: answered from the record just found.
    CheckFound(orvoCSVScanFile(path.c_str(), column, value.c_str(), criterion), column, value,
               criterion);
    const int id = orvoCSVGetFileFieldId(path.c_str(), field.c_str());
    char **by_name = orvoCSVScanFileByName(path.c_str(), field.c_str(), value.c_str(), criterion);
    if (by_name != nullptr && id < 0)
        Fail("scan by an unknown field name found a record");
    CheckFound(by_name, id, value, criterion);
    const char *text =
        orvoCSVGetField(path.c_str(), field.c_str(), value.c_str(), criterion, target.c_str());
    if (text == nullptr)
        Fail("orvoCSVGetField returned null");
    if (text[std::strlen(text)] != 0)
        Fail("unterminated field");
    // The first column by integer: binary search when it ascends.
    CheckFound(orvoCSVScanFile(path.c_str(), 0, value.c_str(), CSVMatchInteger), 0, value,
               CSVMatchInteger);
    CheckFound(orvoCSVScanFile(path.c_str(), column, value.c_str(), CSVMatchExact), column, value,
               CSVMatchExact);
    orvoCSVDeaccess(path.c_str());
}

void ScanFileMode(const std::string &path, int column, int criterion, const std::string &value,
                  const std::string &field)
{
    FILE *fp = std::fopen(path.c_str(), "rb");
    if (fp == nullptr)
        return;
    orvoCSVGetFieldId(fp, field.c_str());
    while (char **record = orvoCSVReadParseLine(fp)) {
        Walk(record);
        orvoCSLDestroy(record);
    }
    std::rewind(fp);
    char **found = orvoCSVScanLines(fp, column, value.c_str(), criterion);
    CheckFound(found, column, value, criterion);
    orvoCSLDestroy(found);
    std::fclose(fp);
    orvoCPLReadLine(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ByteReader in(data, size);
    const int criterion = in.u8() % 4;
    const int column = static_cast<int8_t>(in.u8());
    const std::string value = in.bytes(in.u8()).c_str();
    const std::string field = in.bytes(in.u8()).c_str();
    const std::string target = in.bytes(in.u8()).c_str();
    const std::string table = in.rest();

    const std::string &path = TablePath();
    if (!orvo_fuzz::WriteFile(path, table))
        Fail("cannot write the table file");
    ScanCached(path, column, criterion, value, field, target);
    ScanFileMode(path, column, criterion, value, field);
    return 0;
}
