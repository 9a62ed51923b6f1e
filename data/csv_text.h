// Text of the generated CSV tables: numbers and quoted fields.
#ifndef ORVO_DATA_CSV_TEXT_H
#define ORVO_DATA_CSV_TEXT_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::tools::epsgcsv {

// The shortest plain decimal text (no exponent) that reads back to the same
// double; whole numbers carry no fraction ("500000", "0.3048").
std::string FormatDouble(double value);

// Appends one field, enclosed in double quotes (inner quotes doubled) when
// it holds a comma, a double quote or a line end.
void AppendField(std::string &out, std::string_view field);

// One record: the fields separated by commas, ended by a line feed; a null
// field is written empty.
void AppendRecord(std::string &out, const std::vector<std::optional<std::string>> &fields);

} // namespace orvo::tools::epsgcsv

#endif
