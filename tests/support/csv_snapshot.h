// The calling thread's view of a pooled table, for tests of the CSV layer.
#ifndef ORVO_TESTS_SUPPORT_CSV_SNAPSHOT_H
#define ORVO_TESTS_SUPPORT_CSV_SNAPSHOT_H

#include <string>

#include "port/csv_internal.h"

namespace orvo_test {

// The snapshot the calling thread reads for the path, or null.
inline const orvo::port::TableSnapshot *Snapshot(const std::string &path)
{
    orvo::port::ThreadTable *table = orvo::port::CSVCachedTable(path.c_str());
    return table != nullptr ? table->Snapshot : nullptr;
}

// The same with its line index made (which the first lookups by an
// ascending first column do without).
inline const orvo::port::TableSnapshot *IndexedSnapshot(const std::string &path)
{
    orvo::port::ThreadTable *table = orvo::port::CSVCachedTable(path.c_str());
    if (table == nullptr)
        return nullptr;
    orvo::port::CSVIndexTable(table->Snapshot);
    return table->Snapshot;
}

} // namespace orvo_test

#endif
