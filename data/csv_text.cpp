/*
 * Turns values into CSV text: AppendRecord passes each non-null field through AppendField, and
 * both append to the caller's string, while FormatDouble is used on its own to make number text.
 */
#include "csv_text.h"

#include <charconv>
#include <system_error>

namespace orvo::tools::epsgcsv {

std::string FormatDouble(double value)
{
    // Fixed notation keeps packed sexagesimal angles (unit 9110) readable
    // by a digit-position parser, which an exponent would break.
    char buf[512];
    // The longest finite doubles take under 340 characters in fixed notation, so 512 is enough.
    const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return {};
    return std::string(buf, result.ptr);
}

void AppendField(std::string &out, std::string_view field)
{
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(field);
        return;
    }
    out.push_back('"');
    for (char c : field) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

void AppendRecord(std::string &out, const std::vector<std::optional<std::string>> &fields)
{
    bool first = true;
    for (const auto &field : fields) {
        if (!first)
            out.push_back(',');
        first = false;
        // Null and the empty string both give nothing between the commas.
        if (field)
            AppendField(out, *field);
    }
    out.push_back('\n');
}

} // namespace orvo::tools::epsgcsv
