/*
 * crs_wkt: prints the coordinate system of a GeoTIFF file as PROJ's WKT2
 * and its upper left corner in longitude/latitude, the smallest use of
 * the PROJ bridge (liborvo_proj) from C.
 *
 *     crs_wkt FILE.tif
 */
#include <stdio.h>

#include "orvo_proj.h"

int main(int argc, char **argv)
{
    TIFF *tif;
    ORVO *gt;
    ORVOProjCRS *crs;
    ORVOProjCorner corners[5];
    char *wkt;
    int status = 1;

    if (argc != 2) {
        fprintf(stderr, "usage: crs_wkt FILE.tif\n");
        return 2;
    }
    tif = XTIFFOpen(argv[1], "r");
    if (tif == NULL)
        return 1;
    gt = ORVONew(tif);
    crs = gt != NULL ? ORVOProjCRSFromKeys(gt) : NULL;
    wkt = crs != NULL ? ORVOProjCRSAsWKT(crs) : NULL;
    if (wkt == NULL) {
        fprintf(stderr, "crs_wkt: %s\n", gt != NULL ? ORVOProjLastError() : "no GeoTIFF keys");
    } else {
        printf("%s\n", wkt);
        if (ORVOProjImageCorners(gt, tif, crs, corners) && corners[0].has_lonlat)
            printf("upper left: %.6f %.6f in %s\n", corners[0].lon, corners[0].lat,
                   ORVOProjCRSLonLatSystem(crs));
        status = 0;
    }
    ORVOProjFree(wkt);
    ORVOProjCRSFree(crs);
    if (gt != NULL)
        ORVOFree(gt);
    XTIFFClose(tif);
    return status;
}
