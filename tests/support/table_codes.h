// The key column of every record of an EPSG CSV table, read through the
// library's own CSV record reader; header-only so that benchmarks can use
// it without the test fixtures.
#ifndef ORVO_TESTS_SUPPORT_TABLE_CODES_H
#define ORVO_TESTS_SUPPORT_TABLE_CODES_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "orvo.h"

namespace orvo_test {

// Empty when the file cannot be opened.
inline std::vector<int> TableCodes(const std::string &path)
{
    std::vector<int> codes;
    FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return codes;
    orvoCSLDestroy(orvoCSVReadParseLine(file)); // the header
    while (char **record = orvoCSVReadParseLine(file)) {
        codes.push_back(std::atoi(orvoCSLGetField(record, 0)));
        orvoCSLDestroy(record);
    }
    std::fclose(file);
    orvoCPLReadLine(nullptr);
    return codes;
}

} // namespace orvo_test

#endif
