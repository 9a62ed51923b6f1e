/* orvo_proj.h: the PROJ bridge of orvo (liborvo_proj.so).
 *
 * Everything of orvo that meets PROJ: the coordinate system of a handle's
 * keys as PROJ reads it (WKT2, PROJJSON, PROJ string, longitude/latitude of
 * the image corners), and keys from any coordinate system text that PROJ
 * reads (AUTH:CODE, WKT1, WKT2, ESRI WKT, PROJJSON, PROJ strings), with a
 * check that the keys written read back as that system.  liborvo itself
 * never uses PROJ.
 *
 * PROJ is loaded the first time a function needs it (by the SONAME the
 * bridge was built against), not when a program linking the bridge
 * starts; ORVOProjImageCorners without a system never loads it.
 *
 * Errors: a function that fails returns 0 or null and leaves a message
 * for the calling thread, read with ORVOProjLastError.
 *
 * Threads: an ORVOProjCRS uses the PROJ context of the thread that made
 * it, so it is used (and freed) by that thread only; different threads
 * may make and use systems of their own at the same time.  A handle is
 * used by one thread at a time, as everywhere in orvo.
 */
#ifndef ORVO_PROJ_H_INCLUDED
#define ORVO_PROJ_H_INCLUDED

#include "orvo.h"

#if defined(ORVO_BUILDING_PROJ_BRIDGE)
#define ORVO_PROJ_API __attribute__((visibility("default")))
#else
#define ORVO_PROJ_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The message of the calling thread's last failure ("" before any);
 * valid until that thread's next call of the bridge. */
ORVO_PROJ_API const char *ORVOProjLastError(void);

/* Releases a text the bridge returned; null is allowed. */
ORVO_PROJ_API void ORVOProjFree(void *ptr);

/* A coordinate reference system as PROJ read it. */
typedef struct ORVOProjCRS ORVOProjCRS;

/* The system of a handle's keys: PROJ's definition of the EPSG code they
 * name (a projected system, or the geographic one of a geographic model)
 * when PROJ knows it, else PROJ's reading of their exact PROJ.4 string
 * (ORVOGetExactProj4Defn).  Null, with the reason, when PROJ can read
 * neither.  Released with ORVOProjCRSFree. */
ORVO_PROJ_API ORVOProjCRS *ORVOProjCRSFromKeys(ORVO *gt);
/* The same from a definition that ORVOGetDefn made and the exact PROJ.4
 * string of the same keys (a caller that has both asks nothing again). */
ORVO_PROJ_API ORVOProjCRS *ORVOProjCRSFromDefn(const ORVODefn *defn, const char *proj4);

/* Any coordinate reference system text that PROJ reads: AUTH:CODE (EPSG,
 * ESRI, ...), WKT1, WKT2, ESRI WKT, PROJJSON or a PROJ string (read as a
 * system, "+type=crs" added when missing).  Null, with the reason, for
 * text that is not a coordinate reference system. */
ORVO_PROJ_API ORVOProjCRS *ORVOProjCRSFromText(const char *text);

/* Null is allowed. */
ORVO_PROJ_API void ORVOProjCRSFree(ORVOProjCRS *crs);

/* What the system was read from: "EPSG:CODE", the PROJ.4 string of the
 * keys, or the text given; owned by crs. */
ORVO_PROJ_API const char *ORVOProjCRSSource(const ORVOProjCRS *crs);
/* The system's name ("" when it has none); owned by crs. */
ORVO_PROJ_API const char *ORVOProjCRSName(const ORVOProjCRS *crs);

/* The system as PROJ writes it: WKT2 (2019), PROJJSON on one line, or a
 * PROJ string.  New texts released with ORVOProjFree; null, with the
 * reason, when PROJ cannot write the system so. */
ORVO_PROJ_API char *ORVOProjCRSAsWKT(const ORVOProjCRS *crs);
ORVO_PROJ_API char *ORVOProjCRSAsPROJJSON(const ORVOProjCRS *crs);
ORVO_PROJ_API char *ORVOProjCRSAsProjString(const ORVOProjCRS *crs);

/* Model coordinates of crs (easting or longitude first) to longitude and
 * latitude in decimal degrees of crs's own geographic system, east and
 * north positive, in place.  Returns 1; 0 leaves x and y unchanged and
 * says why (no conversion, or a point outside the projection's domain). */
ORVO_PROJ_API int ORVOProjCRSToLonLat(const ORVOProjCRS *crs, double *x, double *y);
/* The name of that geographic system; "" when there is no conversion. */
ORVO_PROJ_API const char *ORVOProjCRSLonLatSystem(const ORVOProjCRS *crs);

/* Model coordinates of a definition that ORVOGetDefn made (or
 * ORVOGetDefnAndExactProj4, which gives both), with the exact PROJ.4
 * string of the same keys, to longitude and latitude in decimal degrees of
 * the definition's own geographic system, east and north positive and
 * longitudes from that system's prime meridian, in place; the same as
 * ORVOProjCRSToLonLat of the system ORVOProjCRSFromDefn reads, without
 * reading it: for a projected system, the inverse of the string's
 * projection (its units and axes, no datum shift) as one PROJ operation
 * made from the string, without PROJ's database; for a geographic model,
 * its angular unit in degrees.  Returns 1; 0 leaves x and y unchanged and says why (PROJ
 * cannot invert the string, or the point is outside the projection's
 * domain); -1 when the string has no projection PROJ could invert
 * (geocentric models, methods without a PROJ.4 form), where
 * ORVOProjCRSToLonLat of PROJ's own system may still convert.  The
 * calling thread keeps the operations of the last 256 strings it used
 * (least recently used dropped first), so memory stays flat however many
 * systems a program meets. */
ORVO_PROJ_API int ORVOProjDefnToLonLat(const ORVODefn *defn, const char *proj4, double *x,
                                       double *y);
/* The number of those operations the calling thread keeps (at most 256). */
ORVO_PROJ_API int ORVOProjCachedLonLatOperations(void);

/* One image corner (or the centre): pixel and line, model coordinates and,
 * when has_lonlat, longitude/latitude as ORVOProjCRSToLonLat gives them. */
typedef struct ORVOProjCorner {
    double pixel, line;
    double x, y;
    int has_lonlat;
    double lon, lat;
} ORVOProjCorner;

/* The upper left, lower left, upper right and lower right corners and
 * the centre of the image of the directory that gt and tif stand at, in
 * model coordinates and, with a crs (null is allowed and loads no PROJ),
 * in longitude/latitude.  Returns 1 when the keys' tags give model
 * coordinates; 0 (the corners then hold pixel and line only) when there
 * is neither a tie point with a pixel scale nor a matrix.  When a corner
 * lacks its longitude/latitude, ORVOProjLastError says why. */
ORVO_PROJ_API int ORVOProjImageCorners(ORVO *gt, TIFF *tif, const ORVOProjCRS *crs,
                                       ORVOProjCorner corners[5]);

/* ORVOProjSetKeysFromCRS flags. */
#define ORVO_PROJ_USER_DEFINED 1 /* never write the system's own code */

/* Replaces the coordinate system of the handle's keys by crs, as
 * ORVOSetFromDefn does for a definition: the EPSG code of the system when
 * PROJ identifies it as one EPSG code at 100 % and the two are equivalent
 * (and not with ORVO_PROJ_USER_DEFINED), else the defining keys, with
 * EPSG codes for the geographic system, datum, ellipsoid, prime meridian
 * and units that PROJ identifies and values for the rest.  Geographic,
 * projected and geocentric systems; a compound system gives its
 * horizontal keys plus VerticalCSTypeGeoKey, VerticalDatumGeoKey and
 * VerticalUnitsGeoKey from the EPSG codes of its vertical part.  The
 * citations get the system's names.  Returns 1; 0 with the reason (a
 * system keys cannot carry, a vertical part without a code) leaves the
 * handle unchanged.  Run ORVOProjCheckKeys before the keys are kept. */
ORVO_PROJ_API int ORVOProjSetKeysFromCRS(ORVO *gt, const ORVOProjCRS *crs, int flags);

/* The read-back check: makes the system of the handle's keys as
 * ORVOProjCRSFromKeys does and compares it with crs, by PROJ's
 * equivalence test, else by projecting points over crs's area of use
 * with both (within 1 mm, and the same ellipsoid within 1 mm and prime
 * meridian); the vertical keys against crs's vertical part.  Returns 1
 * when they are the same; 0 with what differs. */
ORVO_PROJ_API int ORVOProjCheckKeys(ORVO *gt, const ORVOProjCRS *crs);

#ifdef __cplusplus
}
#endif

#endif
