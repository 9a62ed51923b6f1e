// Arbitrary PROJ.4 strings through the PROJ bridge's own inverse
// projection: whatever it accepts converts any point to a longitude and
// latitude in range, or leaves the point to PROJ.
//
// Input layout: f64 x, f64 y, then the string.
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "proj/inverse_projection.h"

using orvo::proj::InverseProjection;
using orvo_fuzz::ByteReader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ByteReader in(data, size);
    const double x = in.f64(), y = in.f64();
    const std::string text = in.rest();
    const auto inverse = InverseProjection::Of(text);
    if (!inverse)
        return 0;
    for (const auto &[px, py] : {std::pair{x, y}, std::pair{0.0, 0.0}, std::pair{x, 0.0}}) {
        double lam = NAN, phi = NAN;
        if (inverse->ToLonLat(px, py, &lam, &phi) != InverseProjection::Outcome::Converted)
            continue;
        if (!(std::fabs(lam) <= M_PI + 1e-9) || !(std::fabs(phi) <= M_PI / 2 + 1e-9))
            orvo_fuzz::Fail("fuzz_inverse_projection", "a longitude or latitude out of range");
    }
    return 0;
}
