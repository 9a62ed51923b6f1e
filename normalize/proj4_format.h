// printf-like formatting of PROJ.4 option texts that always writes a point
// as the decimal separator, whatever the process locale is, and grows its
// output to fit any magnitude.
#ifndef ORVO_NORMALIZE_PROJ4_FORMAT_H
#define ORVO_NORMALIZE_PROJ4_FORMAT_H

#include <initializer_list>
#include <string>
#include <string_view>

namespace orvo::normalize {

// Appends format to out with each conversion replaced by the next value:
// "%f", "%.<digits>f" print the value in fixed notation, "%d" its integer
// part; "%%" is a percent sign.  Missing values print as 0.
void AppendProj4(std::string &out, std::string_view format, const double *values, int count);

inline void AppendProj4(std::string &out, std::string_view format,
                        std::initializer_list<double> values)
{
    AppendProj4(out, format, values.begin(), static_cast<int>(values.size()));
}

} // namespace orvo::normalize

#endif
