/* A C99 program of the build without libtiff: the header without
 * <tiffio.h>, a handle from tag values, its definition, exact string and
 * a corner.  Prints what it found; exits non-zero on any failure. */
#include <stdio.h>
#include <stdlib.h>

#include "orvo.h"

#if !defined(ORVO_WITHOUT_LIBTIFF) || defined(TIFF_VERSION_CLASSIC)
#error "built against the header of the libtiff build"
#endif

int main(void)
{
    const unsigned short keys[] = {1, 1, 0, 2, 1024, 0, 1, 1, 3072, 0, 1, 32633};
    const double tiepoint[] = {0, 0, 0, 500000, 5000000, 0};
    const double scale[] = {30, 30, 0};
    ORVOTagValues values = {0};
    ORVODefn defn;
    char *proj4;
    double x = 10.0, y = 10.0;

    values.GeoKeyDirectory = keys;
    values.GeoKeyDirectoryCount = 12;
    values.ModelTiepoint = tiepoint;
    values.ModelTiepointCount = 6;
    values.ModelPixelScale = scale;
    values.ModelPixelScaleCount = 3;
    ORVO *gt = ORVONewFromTagValues(&values);
    if (gt == NULL) {
        fprintf(stderr, "ORVONewFromTagValues failed\n");
        return 1;
    }
    ORVOGetDefn(gt, &defn);
    proj4 = ORVOGetExactProj4Defn(gt);
    if (proj4 == NULL || !ORVOImageToPCS(gt, &x, &y)) {
        fprintf(stderr, "no string or no transform\n");
        return 1;
    }
    printf("PCS %d, GCS %d\n%s\n%.3f %.3f\n", defn.PCSCode, defn.GCSCode, proj4, x, y);
    free(proj4);
    ORVOFree(gt);
    return 0;
}
