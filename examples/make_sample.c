/*
 * make_sample: writes the bundled sample GeoTIFF, a 64 x 64 grey image in
 * WGS 84 / UTM zone 33N (EPSG 32633) with a tie point and a pixel scale of
 * 30 m, using only the public interface of liborvo.
 *
 *     make_sample [OUT.tif]      (default: utm33n_sample.tif)
 */
#include <stdio.h>

#include "orvo.h"

enum { kSize = 64, kRowsPerStrip = 16 };

int main(int argc, char **argv)
{
    const char *path = argc > 1 ? argv[1] : "utm33n_sample.tif";
    /* Raster (0, 0) is the upper left corner of the upper left pixel. */
    double tie_point[6] = {0.0, 0.0, 0.0, 500000.0, 5000000.0, 0.0};
    double pixel_scale[3] = {30.0, 30.0, 0.0};
    unsigned char row[kSize];
    TIFF *tif;
    ORVO *gt;
    int ok, x, y;

    tif = XTIFFOpen(path, "w");
    if (tif == NULL) {
        fprintf(stderr, "make_sample: %s: cannot create\n", path);
        return 1;
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, (uint32_t)kSize);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, (uint32_t)kSize);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, (uint32_t)kRowsPerStrip);
    TIFFSetField(tif, ModelTiepointTag, 6, tie_point);
    TIFFSetField(tif, ModelPixelScaleTag, 3, pixel_scale);

    /* A new key directory, written into the file's GeoTIFF tags. */
    gt = ORVONewX(tif, 0);
    ok = gt != NULL;
    ok = ok && ORVOKeySet(gt, GTModelTypeGeoKey, TYPE_SHORT, 1, ModelTypeProjected);
    ok = ok && ORVOKeySet(gt, GTRasterTypeGeoKey, TYPE_SHORT, 1, RasterPixelIsArea);
    ok = ok && ORVOKeySet(gt, GTCitationGeoKey, TYPE_ASCII, 0, "WGS 84 / UTM zone 33N");
    ok = ok && ORVOKeySet(gt, ProjectedCSTypeGeoKey, TYPE_SHORT, 1, 32633);
    ok = ok && ORVOWriteKeys(gt);
    ORVOFree(gt);

    /* A diagonal grey ramp, so that a viewer shows the orientation. */
    for (y = 0; ok && y < kSize; y++) {
        for (x = 0; x < kSize; x++)
            row[x] = (unsigned char)((x + y) * 2);
        ok = TIFFWriteScanline(tif, row, (uint32_t)y, 0) == 1;
    }
    XTIFFClose(tif);
    if (!ok) {
        fprintf(stderr, "make_sample: %s: cannot write\n", path);
        return 1;
    }
    return 0;
}
