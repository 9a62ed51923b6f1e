/*
 * read_crs: prints the coordinate system of a GeoTIFF file, the smallest
 * complete use of liborvo from C.
 *
 *     read_crs FILE.tif
 */
#include <stdio.h>
#include <stdlib.h>

#include "orvo.h"

int main(int argc, char **argv)
{
    TIFF *tif;
    ORVO *gt;
    ORVODefn defn;
    char *proj4;
    double x = 0.0, y = 0.0;

    if (argc != 2) {
        fprintf(stderr, "usage: read_crs FILE.tif\n");
        return 2;
    }
    tif = XTIFFOpen(argv[1], "r"); /* registers the GeoTIFF tags first */
    if (tif == NULL)
        return 1;
    gt = ORVONew(tif);
    if (gt == NULL) {
        XTIFFClose(tif);
        return 1;
    }

    ORVOGetDefn(gt, &defn);
    proj4 = ORVOGetProj4Defn(&defn);
    printf("PCS %d, GCS %d, datum %d\n", defn.PCSCode, defn.GCSCode, defn.DatumCode);
    printf("%s\n", proj4 != NULL ? proj4 : "");
    free(proj4); /* the PROJ.4 string comes from malloc */

    if (ORVOImageToPCS(gt, &x, &y)) /* pixel (0, 0) in model coordinates */
        printf("upper left: %.3f %.3f\n", x, y);

    ORVOFree(gt);
    XTIFFClose(tif);
    return 0;
}
