// Prime meridians: prime_meridian.csv, with Greenwich built in.
#include "epsg/number_text.h"
#include "orvo.h"

extern "C" {

ORVO_API int ORVOGetPMInfo(int code, char **name, double *longitude)
{
    if (code == 8901) {
        if (name != nullptr)
            *name = orvoCPLStrdup("Greenwich");
        if (longitude != nullptr)
            *longitude = 0.0;
        return 1;
    }

    const orvo::epsg::CodeText key(code);
    const char *path = orvoCSVFilename("prime_meridian.csv");
    auto field = [&](const char *field_name) {
        return orvoCSVGetField(path, "PRIME_MERIDIAN_CODE", key.c_str(), CSVMatchInteger,
                               field_name);
    };

    // The longitude is stated in the row's own angular unit (Paris is in
    // grads); a row without one cannot be read.
    const int uom_angle = orvo::epsg::CodeFromText(field("UOM_CODE"));
    if (uom_angle < 1)
        return 0;

    if (longitude != nullptr) {
        *longitude = ORVOAngleStringToDD(field("GREENWICH_LONGITUDE"), uom_angle);
    }
    if (name != nullptr)
        *name = orvoCPLStrdup(field("PRIME_MERIDIAN_NAME"));
    return 1;
}

} // extern "C"
