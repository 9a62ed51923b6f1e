// Test seam of the host I/O layer: lets a test stand in for the whole-file
// read, so that a read coming up short can be provoked on purpose.
// Internal; not exported.
#ifndef ORVO_PORT_VESK_SEAM_H
#define ORVO_PORT_VESK_SEAM_H

#include <cstddef>
#include <cstdio>

namespace orvo::port {

// Replacement for the body of vesk_ReadSeq; null restores the stdio read.
using ReadSeqOverride = std::size_t (*)(FILE *fp, void *buf, std::size_t count);
void SetReadSeqOverride(ReadSeqOverride fn);

} // namespace orvo::port

#endif
