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

/* The system of a definition that ORVOGetDefn made, with the exact PROJ.4
 * string of the same keys (ORVOGetExactProj4Defn): PROJ's definition of
 * the EPSG code the definition names (a projected system, the geographic
 * one of a geographic model, the geocentric one of a geocentric model)
 * when PROJ knows it, else PROJ's reading of the string.  The units of
 * the definition win over those of the code or of PROJ's reading: a code
 * whose linear or angular unit differs from the definition's gets the
 * definition's unit (model coordinates are in it), and so does a
 * longitude/latitude string, which PROJ reads in degrees.  Null, with
 * the reason, when PROJ can read neither.  Released with
 * ORVOProjCRSFree. */
ORVO_PROJ_API ORVOProjCRS *ORVOProjCRSFromDefn(const ORVODefn *defn, const char *proj4);

/* The whole system of a handle's keys, as orvoinfo reports it: when the
 * keys define no system of their own (a projected model without a
 * projected system, projection or coordinate transformation code; a
 * geographic one without a geographic system, datum or ellipsoid) and
 * PCSCitationGeoKey, GeogCitationGeoKey or GTCitationGeoKey (in that
 * order) holds WKT, or an "ESRI PE String = " entry, PROJ's reading of
 * that text; else the system of ORVOProjCRSFromDefn.  With
 * VerticalCSTypeGeoKey set to an EPSG code PROJ knows, the result is the
 * compound of that system and the vertical one (in the unit of
 * VerticalUnitsGeoKey when it is set); with a code PROJ does not know, the
 * horizontal system alone, and ORVOProjCRSVerticalProblem says why.
 * defn and proj4 are the keys' definition and exact PROJ.4 string when
 * the caller has them; null makes them from gt.  Null, with the reason,
 * when PROJ can read no system. */
ORVO_PROJ_API ORVOProjCRS *ORVOProjCRSOfKeys(ORVO *gt, const ORVODefn *defn, const char *proj4);
/* ORVOProjCRSOfKeys(gt, NULL, NULL). */
ORVO_PROJ_API ORVOProjCRS *ORVOProjCRSFromKeys(ORVO *gt);

/* The id of the citation key ORVOProjCRSOfKeys takes the system from
 * (PCSCitationGeoKey, GeogCitationGeoKey or GTCitationGeoKey); 0 when it
 * takes none.  Reads the keys only: never loads PROJ. */
ORVO_PROJ_API int ORVOProjCitationCRSKey(ORVO *gt);

/* The Z of the file's first tie point in *z (null is allowed): the height
 * at which geocentric X and Y become longitude and latitude.  Returns 1;
 * 0, with *z 0, when the file has no tie point. */
ORVO_PROJ_API int ORVOProjTiePointZ(ORVO *gt, double *z);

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
/* The PROJ.4 string of a system made from keys or a definition: the
 * exact string given, but PROJ's string of the system for one taken from
 * a citation or from a geocentric code (the string of keys that name
 * only the code has no ellipsoid); "" for a system from text.  Owned by
 * crs. */
ORVO_PROJ_API const char *ORVOProjCRSProj4(const ORVOProjCRS *crs);
/* The name of the citation key the system was read from; "" when it was
 * not.  Owned by crs. */
ORVO_PROJ_API const char *ORVOProjCRSCitationKey(const ORVOProjCRS *crs);
/* 1 when the system (or its horizontal part) is geocentric, else 0. */
ORVO_PROJ_API int ORVOProjCRSGeocentric(const ORVOProjCRS *crs);
/* Why ORVOProjCRSOfKeys left the keys' vertical system out ("" when it
 * did not); owned by crs. */
ORVO_PROJ_API const char *ORVOProjCRSVerticalProblem(const ORVOProjCRS *crs);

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
/* The same for a point at height z: a geocentric system's X, Y and Z
 * become longitude and latitude on its datum (ORVOProjCRSToLonLat takes
 * Z 0); z plays no part for other systems.  The longitude/latitude of a
 * compound system are those of its horizontal part. */
ORVO_PROJ_API int ORVOProjCRSToLonLatZ(const ORVOProjCRS *crs, double *x, double *y, double z);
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
 * its angular unit in degrees.  Ellipsoidal Transverse Mercator (+proj=tmerc,
 * +proj=utm), Lambert Conformal Conic (+proj=lcc), Mercator (+proj=merc),
 * polar and oblique stereographic (+proj=stere at a pole, +proj=sterea),
 * Albers (+proj=aea), azimuthal equal-area (+proj=laea) and oblique
 * Mercator (+proj=omerc with +lonc and +alpha) strings whose every
 * parameter the bridge understands it inverts itself, as PROJ
 * computes them by default (within 1e-9 degrees of PROJ's results),
 * without loading PROJ; their points far out (thousands of kilometres, or
 * near a pole or an antipode where a method's formulas give out),
 * Transverse Mercator when a proj.ini gives PROJ another algorithm for
 * it, and every other string, PROJ's operation converts.  Returns 1; 0
 * leaves x and y unchanged and says why (the point is outside the
 * projection's domain, or PROJ, needed for it, cannot be loaded); -1 when
 * the string has no projection to invert (geocentric models, methods
 * without a PROJ.4 form) or PROJ cannot make its inverse
 * (ORVOProjLastError says why), where ORVOProjCRSToLonLat of PROJ's own
 * system may still convert.  The calling thread keeps the operations of
 * the last 256 strings it used (least recently used dropped first), so
 * memory stays flat however many systems a program meets. */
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
 * lacks its longitude/latitude, ORVOProjLastError says why.  A
 * geocentric system's corners are taken at the Z of ORVOProjTiePointZ. */
ORVO_PROJ_API int ORVOProjImageCorners(ORVO *gt, TIFF *tif, const ORVOProjCRS *crs,
                                       ORVOProjCorner corners[5]);

/* Longitude/latitude of corners (model coordinates in x and y, as
 * ORVOProjImageCorners gives them without a crs) in the system of gt's
 * keys, without reading that system, where ORVOProjDefnToLonLat of the
 * keys' definition and exact PROJ.4 string gives its conversion: a
 * projected model whose system is not taken from a citation
 * (ORVOProjCitationCRSKey) and whose keys name no vertical system, with
 * a string PROJ makes an inverse of.  defn and proj4 are those of gt's
 * keys (ORVOGetDefnAndExactProj4).  Returns 1 with has_lonlat, lon and lat
 * of each corner set (ORVOProjLastError says why a corner has none, ""
 * when all have), and, when system is not null, *system the name of the
 * geographic system (the EPSG tables' name of the projected code's
 * geographic system, "unknown" for keys without a code; released with
 * ORVOProjFree).  Returns -1, the corners unchanged, where the
 * longitude/latitude need PROJ's reading of the whole system
 * (ORVOProjCRSOfKeys, then ORVOProjImageCorners).  Uses the calling
 * thread's operations, as ORVOProjDefnToLonLat does. */
ORVO_PROJ_API int ORVOProjCornersToLonLat(ORVO *gt, const ORVODefn *defn, const char *proj4,
                                          ORVOProjCorner corners[5], char **system);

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

/* ------------------------------------------------------------------------
 * orvoinfo --json (docs/orvoinfo.schema.json)
 *
 * orvoinfo --json and the Python package print these texts, so the two
 * give the same JSON.  Each returns a new text on one line, without a line
 * end, released with ORVOProjFree; null, with the reason, when memory runs
 * out or an argument is missing.  From any thread; a handle and its TIFF
 * file one thread at a time.  The systems for longitude/latitude are kept
 * per thread (a few hundred, the least recently used dropped first).
 * --------------------------------------------------------------------- */

/* 1 when the handle's TIFF directory has any of the GeoTIFF tags (the key
 * directory or a model tag), which orvoinfo reports on; else 0. */
ORVO_PROJ_API int ORVOProjHasGeoTIFFTags(ORVO *gt);

/* The object of one TIFF directory, as an entry of the "directories"
 * array: the directory that tif stands at, numbered index, with the keys
 * of gt, its model tags, its normalized definition, exact PROJ.4 string
 * and corners (longitude/latitude through PROJ, loaded then).  defn and
 * proj4 are that definition and string (ORVOGetDefn, and
 * ORVOGetExactProj4Defn without its trailing blank) when the caller has
 * them; null makes them from gt.  A null gt gives the object of a
 * directory without GeoTIFF tags (index, width, height, "geotiff": false)
 * and loads no PROJ. */
ORVO_PROJ_API char *ORVOProjDirectoryJSON(ORVO *gt, TIFF *tif, long index, const ORVODefn *defn,
                                          const char *proj4);

/* The object of a file: "schema", "file" (with "file_hex" for a name that
 * is not UTF-8) and "directories", the count texts that
 * ORVOProjDirectoryJSON made, in order. */
ORVO_PROJ_API char *ORVOProjFileJSON(const char *file, const char *const *directories, int count);

/* The object of one file as orvoinfo --json --dir DIRECTORY prints it:
 * the file at path is opened for reading (only a regular file, without
 * waiting and without memory mapping), its TIFF directory DIRECTORY read
 * and its object made as with the two functions above.  Null, with
 * "PATH: reason" (as orvoinfo reports it), where orvoinfo prints no
 * object: a file that cannot be opened, is no TIFF file, has no such
 * directory, a key directory that cannot be read, no GeoTIFF tags; the
 * first error libtiff gave about the file follows in parentheses.
 * libtiff's messages about this file go to its own handlers, not to the
 * process's: nothing is printed. */
ORVO_PROJ_API char *ORVOProjInfoJSON(const char *path, long directory);

/* ORVOProjInfoJSON for count paths in one call (a host whose own calls
 * are costly, such as an interpreter's, reads a batch of files at a
 * time), as JSON Lines: one line per path, in order, each ended by a
 * line feed: the file's object, or where ORVOProjInfoJSON makes none
 * {"schema": "orvoinfo/1", "file": PATH, "error": REASON} with its
 * reason, so that no path is without its line.  Released with
 * ORVOProjFree; null, with the reason, when memory runs out or paths is
 * missing. */
ORVO_PROJ_API char *ORVOProjInfoJSONLines(const char *const *paths, int count, long directory);

/* The rows for Python bindings: the objects of ORVOProjInfoJSONLines
 * for the same paths as the data of Python's pickle protocol 4 (one list
 * of one dict per path, in order), which an interpreter loads about twice
 * as fast as it parses their JSON text.  Each object equals json.loads of
 * its line: JSON integers are ints, other numbers floats (correctly
 * rounded), strings have every escape decoded.  The data holds only the
 * opcodes of lists, dicts, strings, numbers, true, false, null and memo
 * references to strings and numbers met before (member names and repeated
 * values are shared objects, all immutable),
 * never one that loads a global: an unpickler that refuses every class
 * reads it.  *length is set to its size in bytes.  Released with
 * ORVOProjFree; null, with the reason, when memory runs out, or paths
 * or length is missing. */
ORVO_PROJ_API void *ORVOProjInfoRowsPickle(const char *const *paths, int count, long directory,
                                           size_t *length);

/* The same data made from JSON Lines text (length bytes, such as the
 * workers of a cluster return): one list of the value of each line (each
 * ended by a line feed, the last one optionally).  Null, with the line,
 * the byte and the reason, when a line is not one JSON value in UTF-8
 * (encoded surrogates allowed, as Python's json.loads reads bytes), and
 * when memory runs out. */
ORVO_PROJ_API void *ORVOProjJSONLinesPickle(const char *text, size_t length, size_t *pickle_length);

/* A catalogue read by several threads: one thread (the owner) adds paths
 * in order and takes their rows back in that order, a chunk at a time;
 * each reading thread makes one call, ORVOProjRowQueueWork, that reads
 * chunk after chunk until none is waiting.  A host whose threads pay for
 * every return from the library (an interpreter with one lock) thus
 * returns once per run of chunks instead of once per chunk.
 *
 * ORVOProjRowQueueNew makes a queue of chunks of `chunk` paths, with at
 * most `readers` reading calls at a time, for directory `directory` of
 * every file; `format` is ORVO_PROJ_ROWS_PICKLE (each chunk's data is
 * that of ORVOProjInfoRowsPickle for its paths) or
 * ORVO_PROJ_ROWS_JSON_LINES (that of ORVOProjInfoJSONLines, without the
 * terminating null).  Null, with the reason, for another format, a chunk
 * or readers below 1, or when memory runs out.
 *
 * ORVOProjRowQueueAdd copies count paths into the queue and
 * ORVOProjRowQueueFinish says that no more will come (the last chunk may
 * then be short).  Both return how many reading calls the caller must now
 * start, each exactly once, in threads of its own (0 when enough are
 * running), or -1 with the reason (out of memory, paths added after the
 * finish).  Neither waits for a reader.
 *
 * ORVOProjRowQueueWork reads chunks until none is waiting or the queue is
 * cancelled and returns how many it read; the chunks added meanwhile are
 * read by the same call.  Only the calls the owner was asked to start may
 * be made.
 *
 * ORVOProjRowQueueNext waits for the next chunk in path order and returns
 * 1 with its data in *data (released with ORVOProjFree) and its size in
 * *length; 0 when the queue is finished and every chunk was taken; -1
 * with the reason when its chunk could not be made (out of memory), the
 * queue was cancelled, or no whole chunk is in the queue and it is not
 * finished (the chunk would never come).  It waits for the reading calls
 * the owner was asked to start: a chunk is read only by them.
 *
 * ORVOProjRowQueueCancel makes the reading calls return after their
 * current chunk and Next fail.  ORVOProjRowQueueFree is the owner's last
 * call: it cancels the queue, and the queue with the data of the chunks
 * not taken is released when the last reading call returns (at once when
 * none is running).
 *
 * Threads: Work runs in any thread, and Cancel may be called from any
 * thread; the owner's calls (New, Add, Finish, Next, Free) are made from
 * one thread at a time. */
typedef struct ORVOProjRowQueue ORVOProjRowQueue;
#define ORVO_PROJ_ROWS_PICKLE 0
#define ORVO_PROJ_ROWS_JSON_LINES 1
ORVO_PROJ_API ORVOProjRowQueue *ORVOProjRowQueueNew(long directory, int format, int chunk,
                                                    int readers);
ORVO_PROJ_API int ORVOProjRowQueueAdd(ORVOProjRowQueue *queue, const char *const *paths, int count);
ORVO_PROJ_API int ORVOProjRowQueueFinish(ORVOProjRowQueue *queue);
ORVO_PROJ_API int ORVOProjRowQueueWork(ORVOProjRowQueue *queue);
ORVO_PROJ_API int ORVOProjRowQueueNext(ORVOProjRowQueue *queue, void **data, size_t *length);
ORVO_PROJ_API void ORVOProjRowQueueCancel(ORVOProjRowQueue *queue);
ORVO_PROJ_API void ORVOProjRowQueueFree(ORVOProjRowQueue *queue);

/* The object of an EPSG:CODE argument: "schema", "code" (label, such as
 * "EPSG:32633"), the "definition" of defn and its "proj4" string. */
ORVO_PROJ_API char *ORVOProjCodeJSON(const char *label, const ORVODefn *defn, const char *proj4);

#ifdef __cplusplus
}
#endif

#endif
