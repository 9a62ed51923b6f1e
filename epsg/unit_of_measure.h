// The kind and size of an EPSG unit of measure, for callers that convert a
// value whatever its kind is.  Internal to liborvo.
#ifndef ORVO_EPSG_UNIT_OF_MEASURE_H
#define ORVO_EPSG_UNIT_OF_MEASURE_H

namespace orvo::epsg {

enum class UnitKind { Unknown, Length, Angle, Scale, Other };

// The kind of the unit (UNIT_OF_MEAS_TYPE) and its factor to the base unit
// of that kind (metre, radian, unity): FACTOR_B / FACTOR_C, or 0 when the
// row gives none.  The built-in lengths answer without the table.  Returns
// false, leaving both untouched, for a code the table does not hold.
bool LookUpUnitOfMeasure(int code, UnitKind *kind, double *factor);

} // namespace orvo::epsg

#endif
