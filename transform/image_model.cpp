// Raster (pixel, line) to model coordinates and back, from the file's
// ModelTransformationTag or its first tie point and pixel scale.
#include <cmath>

#include "orvo.h"

namespace orvo::transform {
namespace {

// One model tag as GetTag returned it; released on scope exit.
class TagValues {
public:
    TagValues(const ORVO &gt, int tag)
    {
        void *values = nullptr;
        int count = 0;
        if (gt.Methods.GetTag != nullptr && gt.Methods.GetTag(gt.Tif, tag, &count, &values) != 0 &&
            values != nullptr) {
            values_ = static_cast<const double *>(values);
            count_ = count < 0 ? 0 : count;
        } else {
            _ORVOFree(values);
        }
    }
    ~TagValues() { _ORVOFree(const_cast<double *>(values_)); }
    TagValues(const TagValues &) = delete;
    TagValues &operator=(const TagValues &) = delete;

    int Count() const { return count_; }
    double operator[](int i) const { return values_[i]; }

private:
    const double *values_ = nullptr;
    int count_ = 0;
};

// X = a0·x + a1·y + a2, Y = b0·x + b1·y + b2.
struct Affine {
    double a0, a1, a2, b0, b1, b2;
};

struct TiePointScale {
    double i, j, xtp, ytp, sx, sy;
};

struct Georef {
    enum Kind { None, Matrix, TiePoint } kind = None;
    Affine matrix{};
    TiePointScale tie{};
};

// The georeferencing of the file, by the rules of precedence: several tie
// points without a scale are not converted; a full 4x4 matrix wins over
// tie point and scale.
Georef ReadGeoref(const ORVO &gt)
{
    const TagValues tie(gt, ModelTiepointTag);
    const TagValues scale(gt, ModelPixelScaleTag);
    const TagValues matrix(gt, ModelTransformationTag);
    Georef g;
    if (tie.Count() > 6 && scale.Count() == 0)
        return g;
    if (matrix.Count() == 16) {
        g.kind = Georef::Matrix;
        g.matrix = {matrix[0], matrix[1], matrix[3], matrix[4], matrix[5], matrix[7]};
    } else if (scale.Count() >= 3 && tie.Count() >= 6) {
        g.kind = Georef::TiePoint;
        g.tie = {tie[0], tie[1], tie[3], tie[4], scale[0], scale[1]};
    }
    return g;
}

bool InvertAffine(const Affine &m, Affine &inv)
{
    const double det = m.a0 * m.b1 - m.a1 * m.b0;
    if (std::fabs(det) < 1e-15)
        return false;
    const double r = 1.0 / det;
    inv.a0 = m.b1 * r;
    inv.a1 = -(m.a1 * r);
    inv.a2 = (m.a1 * m.b2 - m.b1 * m.a2) * r;
    inv.b0 = -(m.b0 * r);
    inv.b1 = m.a0 * r;
    inv.b2 = (m.b0 * m.a2 - m.a0 * m.b2) * r;
    return true;
}

void Apply(const Affine &m, double *x, double *y)
{
    const double px = *x, py = *y;
    *x = m.a0 * px + m.a1 * py + m.a2;
    *y = m.b0 * px + m.b1 * py + m.b2;
}

} // namespace
} // namespace orvo::transform

using namespace orvo::transform;

extern "C" {

ORVO_API int ORVOImageToPCS(ORVO *gt, double *x, double *y)
{
    if (gt == nullptr || x == nullptr || y == nullptr)
        return 0;
    return ORVOImageToPCSArray(gt, 1, x, y);
}

ORVO_API int ORVOPCSToImage(ORVO *gt, double *x, double *y)
{
    if (gt == nullptr || x == nullptr || y == nullptr)
        return 0;
    return ORVOPCSToImageArray(gt, 1, x, y);
}

ORVO_API int ORVOImageToPCSArray(ORVO *gt, size_t count, double *x, double *y)
{
    if (gt == nullptr || (count > 0 && (x == nullptr || y == nullptr)))
        return 0;
    const Georef g = ReadGeoref(*gt);
    switch (g.kind) {
    case Georef::Matrix:
        for (size_t k = 0; k < count; ++k)
            Apply(g.matrix, &x[k], &y[k]);
        return 1;
    case Georef::TiePoint: {
        // The raster line grows downwards, the model Y upwards.
        const TiePointScale &t = g.tie;
        for (size_t k = 0; k < count; ++k) {
            x[k] = (x[k] - t.i) * t.sx + t.xtp;
            y[k] = (y[k] - t.j) * (-t.sy) + t.ytp;
        }
        return 1;
    }
    default: return 0;
    }
}

ORVO_API int ORVOPCSToImageArray(ORVO *gt, size_t count, double *x, double *y)
{
    if (gt == nullptr || (count > 0 && (x == nullptr || y == nullptr)))
        return 0;
    const Georef g = ReadGeoref(*gt);
    switch (g.kind) {
    case Georef::Matrix: {
        Affine inv;
        if (!InvertAffine(g.matrix, inv))
            return 0;
        for (size_t k = 0; k < count; ++k)
            Apply(inv, &x[k], &y[k]);
        return 1;
    }
    case Georef::TiePoint: {
        // A zero scale is not guarded: the division follows IEEE rules.
        const TiePointScale &t = g.tie;
        for (size_t k = 0; k < count; ++k) {
            x[k] = (x[k] - t.xtp) / t.sx + t.i;
            y[k] = (y[k] - t.ytp) / (-t.sy) + t.j;
        }
        return 1;
    }
    default: return 0;
    }
}

} // extern "C"
