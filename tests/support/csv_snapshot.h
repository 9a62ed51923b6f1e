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

} // namespace orvo_test

#endif
