// Arbitrary text through ORVOAngleStringToDD in every angular unit, and
// numbers from the input through ORVOAngleToDD and ORVODecToDMS.
//
// Input layout: i32 unit code, i32 precision, f64 angle, u8 axis choice,
// then the angle text.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "orvo.h"

using orvo_fuzz::ByteReader;

namespace {

const int kUnits[] = {9101, 9102, 9103, 9104, 9105, 9106, 9107, 9108, 9110, 9122, 0, -1, 32767};

[[noreturn]] void Fail(const char *what) { orvo_fuzz::Fail("fuzz_angles", what); }

void CheckDms(double angle, const char *axis, int precision)
{
    const char *text = ORVODecToDMS(angle, axis, precision);
    if (text == nullptr)
        Fail("ORVODecToDMS returned null");
    const size_t n = std::strlen(text);
    if (n == 0)
        Fail("ORVODecToDMS returned an empty text");
    // The text ends with the hemisphere letter.
    const char last = text[n - 1];
    if (last != 'N' && last != 'S' && last != 'E' && last != 'W')
        Fail("ORVODecToDMS text does not end with a hemisphere letter");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // ORVOAngleToDD asks the unit table for factors.
    orvo_fuzz::UseSmallCsvTables();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ByteReader in(data, size);
    const int unit = static_cast<int32_t>(in.u32());
    const int precision = static_cast<int32_t>(in.u32());
    const double angle = in.f64();
    const int axis_choice = in.u8() % 4;
    const std::string text = in.rest().c_str();

    for (int u : kUnits)
        ORVOAngleStringToDD(text.c_str(), u);
    ORVOAngleStringToDD(text.c_str(), unit);

    const double parsed = std::strtod(text.c_str(), nullptr);
    for (double value : {angle, parsed}) {
        ORVOAngleToDD(value, 9110);
        ORVOAngleToDD(value, unit);
        ORVOAngleToDD(value, 9101);
    }

    static const char *const kAxes[] = {"Long", "lat", "", "Lat"};
    const char *axis = axis_choice == 3 ? text.c_str() : kAxes[axis_choice];
    for (double value : {angle, parsed, ORVOAngleStringToDD(text.c_str(), 9110)}) {
        CheckDms(value, axis, precision);
        CheckDms(value, axis, 2);
    }
    return 0;
}
