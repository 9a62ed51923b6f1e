/* A C99 program built against the public header and the shared library:
 * the header must be valid C, and a tiny real call sequence must work. */
#include <stdio.h>
#include <string.h>

#include "orvo.h"

int main(void)
{
    ORVO *gt = ORVONewX(NULL, 0);
    unsigned short model = 0;
    double axis = 0.0;
    char text[16];
    int size = 0;
    int type = 0;
    int ok = 1;

    if (gt == NULL) {
        fprintf(stderr, "ORVONewX failed\n");
        return 1;
    }
    ok &= ORVOKeySet(gt, GTModelTypeGeoKey, TYPE_SHORT, 1, ModelTypeProjected) == 1;
    ok &= ORVOKeySet(gt, GeogSemiMajorAxisGeoKey, TYPE_DOUBLE, 1, 6378137.0) == 1;
    ok &= ORVOKeySet(gt, GTCitationGeoKey, TYPE_ASCII, 0, "from C") == 1;
    ok &= ORVOKeyGet(gt, GTModelTypeGeoKey, &model, 0, 1) == 1 && model == ModelTypeProjected;
    ok &= ORVOKeyGet(gt, GeogSemiMajorAxisGeoKey, &axis, 0, 1) == 1 && axis == 6378137.0;
    ok &= ORVOKeyGet(gt, GTCitationGeoKey, text, 0, 0) == 7 && strcmp(text, "from C") == 0;
    ok &= ORVOKeyInfo(gt, GeogSemiMajorAxisGeoKey, &size, &type) == 1 && size == 8 &&
          type == TYPE_DOUBLE;
    ok &= TagTypeSize[TYPE_DOUBLE] == 8;
    ORVOFree(gt);
    if (!ok) {
        fprintf(stderr, "a key did not read back as set\n");
        return 1;
    }
    return 0;
}
