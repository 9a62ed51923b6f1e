/*
 * orvo.h -- GeoTIFF georeferencing for programs that use libtiff.
 *
 * This is the one public header of liborvo.  It is valid C (C99 and later)
 * and C++.  Every function has C linkage; none throws.
 *
 * Conventions that hold throughout unless a function says otherwise:
 *  - Results are int: 1 (or a count of values) for success, 0 for absence,
 *    refusal or failure.  The name-to-code lookups return -1 for an
 *    unknown name.
 *  - Out-parameters may be null where a function says so; a failed lookup
 *    leaves them untouched.
 *  - Blocks the library hands to the caller (names from the EPSG lookups,
 *    buffers from a GetTag callback) are released with _ORVOFree or
 *    ORVOFreeMemory.  The PROJ.4 string alone is released with free().
 *  - Texts returned by the name functions, ORVODecToDMS and the CSV layer
 *    belong to the library and are overwritten by later calls of the same
 *    thread (see the thread rules below).
 *
 * Threads.  The library starts no thread.  A handle (ORVO) and its TIFF
 * file are used by one thread at a time; everything else is safe from any
 * number of threads at once.  The texts the library owns and hands out
 * (built names, angle texts, the CSV path, CSV records and fields, the
 * line buffer, the last error) are kept per thread, so each thread sees
 * them as its own calls leave them.  The error handler and the CSV
 * filename hook are one for the process and may be called from any
 * thread.  The EPSG tables are read into one pool for the process: see
 * ORVO_TABLE_POOL_BOUND.
 *
 * The thread rule of each exported function, in one line ("handle": from
 * any thread, one thread at a time per handle; "any": from any thread at
 * any time; "own text": any, and the text returned is the calling
 * thread's own, valid until that thread's next such call):
 *   ORVONew, ORVONewX ................ any; the TIFF file one thread at a time
 *   ORVONewFromTagValues ............. any
 *   ORVOFree ......................... handle
 *   ORVODirectoryInfo ................ handle
 *   ORVOSetKeyRevision ............... handle
 *   ORVOKeyInfo ...................... handle
 *   ORVOKeyGet ....................... handle
 *   ORVOKeySet ....................... handle
 *   ORVOKeySetShorts ................. handle
 *   ORVOWriteKeys .................... handle, and its TIFF file
 *   _ORVOcalloc, _ORVOrealloc ........ any
 *   _ORVOmemcpy, _ORVOFree ........... any
 *   _ORVOSetDefaultTIFF .............. any (the table filled is the caller's)
 *   XTIFFInitialize .................. any; registers the tags exactly once
 *   XTIFFOpen, XTIFFFdOpen ........... any; the first call registers the tags once
 *   XTIFFClientOpen .................. any; the first call registers the tags once
 *   XTIFFClose ....................... the TIFF file one thread at a time
 *   ORVOKeyName, ORVOTypeName ........ own text
 *   ORVOTagName, ORVOValueName ....... own text
 *   ORVOKeyCode, ORVOTypeCode ........ any
 *   ORVOKeyCodeWithAliases ........... any
 *   ORVOTagCode, ORVOValueCode ....... any
 *   ORVOPrint ........................ handle (the callback runs in the caller's thread)
 *   ORVOImport ....................... handle (the callback runs in the caller's thread)
 *   ORVOImportChecked ................ handle (both callbacks run in the caller's thread)
 *   orvoCPLError ..................... any; records the calling thread's last error
 *   orvoCPLErrorReset ................ any; the calling thread's last error
 *   orvoCPLGetLastErrorNo ............ any; the calling thread's last error
 *   orvoCPLGetLastErrorMsg ........... own text
 *   orvoCPLSetErrorHandler ........... any; one handler for all threads
 *   orvo_CPLAssert ................... any
 *   orvoCPLCalloc, orvoCPLMalloc ..... any
 *   orvoCPLRealloc, orvoCPLStrdup .... any
 *   orvoCSL* (string lists) .......... any; a list one thread at a time
 *   orvoCPLReadLine .................. own text; the file one thread at a time
 *   orvoCSVFilename .................. own text (a hook's result is the hook's)
 *   orvoSetCSVFilenameHook ........... any; one hook for all threads, called from any
 *   orvoCSVSearchDirectory ........... any; the texts are the library's, never changed
 *   orvoCSVScanFile .................. own text (the record)
 *   orvoCSVScanFileByName ............ own text (the record)
 *   orvoCSVGetFileFieldId ............ any
 *   orvoCSVGetField .................. own text
 *   orvoCSVDeaccess .................. any; frees the calling thread's records at once
 *   orvoCSVReadParseLine ............. any; the file one thread at a time
 *   orvoCSVScanLines, orvoCSVGetFieldId  any; the file one thread at a time
 *   ORVOGet*Info, ORVOGetProjTRFInfo . any
 *   ORVOAngleStringToDD, ORVOAngleToDD any
 *   ORVOMapSysToPCS, ORVOMapSysToProj  any
 *   ORVOPCSToMapSys, ORVOProjToMapSys  any
 *   ORVOGetDefn ...................... handle
 *   ORVOGetVerticalDefn .............. handle
 *   ORVOFreeVerticalDefn ............. any; the record one thread at a time
 *   ORVOSetFromDefn .................. handle
 *   ORVOUpdateCitations .............. handle
 *   ORVOFreeMemory ................... any
 *   ORVODeaccessCSV .................. any; frees the calling thread's records at once
 *   ORVOBeginCSVBatch, ORVOEndCSVBatch  any; the batch is the calling thread's
 *   ORVOPrintDefn .................... any; the stream one thread at a time
 *   ORVODecToDMS ..................... own text
 *   ORVOGetProj4Defn ................. any
 *   ORVOGetExactProj4Defn ............ handle
 *   ORVOGetDefnAndExactProj4 ......... handle
 *   ORVOProj4ToLatLong ............... any
 *   ORVOProj4FromLatLong ............. any
 *   ORVOImageToPCS, ORVOPCSToImage ... handle
 *   ORVOImageToPCSArray .............. handle
 *   ORVOPCSToImageArray .............. handle
 */
#ifndef ORVO_H_INCLUDED
#define ORVO_H_INCLUDED

#include <stdarg.h>
#include <stdio.h>
/* A build without libtiff (ORVO_WITHOUT_LIBTIFF, which its users define
 * too) knows TIFF only as the opaque type of a handle's Tif field. */
#if defined(ORVO_WITHOUT_LIBTIFF)
typedef struct tiff TIFF;
#else
#include <tiffio.h>
#endif

#if defined(ORVO_BUILDING_LIBRARY)
#define ORVO_API __attribute__((visibility("default")))
#else
#define ORVO_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define ORVO_VERSION_MAJOR 1
#define ORVO_VERSION_MINOR 0
#define ORVO_VERSION_PATCH 0
#define ORVO_VERSION_STRING "1.0.0"

/* ------------------------------------------------------------------------
 * Value types, reserved values, tags and key ids
 * --------------------------------------------------------------------- */

/* Value type codes of keys and tags.  Keys use SHORT, DOUBLE and ASCII. */
typedef enum {
    TYPE_BYTE = 1,
    TYPE_SHORT = 2,
    TYPE_LONG = 3,
    TYPE_RATIONAL = 4,
    TYPE_ASCII = 5,
    TYPE_FLOAT = 6,
    TYPE_DOUBLE = 7,
    TYPE_SBYTE = 8,
    TYPE_SSHORT = 9,
    TYPE_SLONG = 10,
    TYPE_UNKNOWN = 11
} TagType;

/* Size in bytes of one value of each TagType, indexed by the type code
 * (index 0 is no type): 0, 1, 2, 4, 8, 1, 4, 8, 1, 2, 4, 1. */
ORVO_API extern const int TagTypeSize[12];

/* The two reserved key values.  32767 also marks a missing code in every
 * code field of ORVODefn and in every code result of the lookups. */
#define KvUndefined 0
#define KvUserDefined 32767

/* GeoTIFF tag numbers. */
#define ModelPixelScaleTag 33550
#define IntergraphMatrixTag 33920
#define ModelTiepointTag 33922
#define ModelTransformationTag 34264
#define GeoKeyDirectoryTag 34735
#define GeoDoubleParamsTag 34736
#define GeoAsciiParamsTag 34737

/* GeoKey ids of the GeoTIFF 1.0 standard and the data-description keys. */
typedef enum {
    GTModelTypeGeoKey = 1024,
    GTRasterTypeGeoKey = 1025,
    GTCitationGeoKey = 1026,

    DataAcquisitionTimeGeoKey = 1101,
    DataRevisionTimeGeoKey = 1102,
    DataInterpretationGeoKey = 1103,
    DataHorizontalAccuracyUnitsGeoKey = 1104,
    DataHorizontalAccuracyTypeGeoKey = 1105,
    DataHorizontalAccuracy = 1106,
    DataVerticalAccuracyUnitsGeoKey = 1107,
    DataVerticalAccuracyTypeGeoKey = 1108,
    DataVerticalAccuracy = 1109,
    DataSphericalAccuracyUnitsGeoKey = 1110,
    DataSphericalAccuracyTypeGeoKey = 1111,
    DataSphericalAccuracy = 1112,
    MapLayerNameGeoKey = 1113,
    MapLayerTitleGeoKey = 1114,
    MapLayerAbstractGeoKey = 1115,
    MapLayerKeywordsGeoKey = 1116,
    MapDataReferenceGeoKey = 1117,
    MapStyleGeoKey = 1118,
    MapScaleHintMinGeoKey = 1119,
    MapScaleHintMaxGeoKey = 1120,
    MapLatMinBoundsGeoKey = 1121,
    MapLatMaxBoundsGeoKey = 1122,
    MapLongMinBoundsGeoKey = 1123,
    MapLongMaxBoundsGeoKey = 1124,

    GeographicTypeGeoKey = 2048,
    GeogCitationGeoKey = 2049,
    GeogGeodeticDatumGeoKey = 2050,
    GeogPrimeMeridianGeoKey = 2051,
    GeogLinearUnitsGeoKey = 2052,
    GeogLinearUnitSizeGeoKey = 2053,
    GeogAngularUnitsGeoKey = 2054,
    GeogAngularUnitSizeGeoKey = 2055,
    GeogEllipsoidGeoKey = 2056,
    GeogSemiMajorAxisGeoKey = 2057,
    GeogSemiMinorAxisGeoKey = 2058,
    GeogInvFlatteningGeoKey = 2059,
    GeogAzimuthUnitsGeoKey = 2060,
    GeogPrimeMeridianLongGeoKey = 2061,

    ProjectedCSTypeGeoKey = 3072,
    PCSCitationGeoKey = 3073,
    ProjectionGeoKey = 3074,
    ProjCoordTransGeoKey = 3075,
    ProjLinearUnitsGeoKey = 3076,
    ProjLinearUnitSizeGeoKey = 3077,
    ProjStdParallel1GeoKey = 3078,
    ProjStdParallelGeoKey = 3078,
    ProjStdParallel2GeoKey = 3079,
    ProjNatOriginLongGeoKey = 3080,
    ProjOriginLongGeoKey = 3080,
    ProjNatOriginLatGeoKey = 3081,
    ProjOriginLatGeoKey = 3081,
    ProjFalseEastingGeoKey = 3082,
    ProjFalseNorthingGeoKey = 3083,
    ProjFalseOriginLongGeoKey = 3084,
    ProjFalseOriginLatGeoKey = 3085,
    ProjFalseOriginEastingGeoKey = 3086,
    ProjFalseOriginNorthingGeoKey = 3087,
    ProjCenterLongGeoKey = 3088,
    ProjCenterLatGeoKey = 3089,
    ProjCenterEastingGeoKey = 3090,
    ProjCenterNorthingGeoKey = 3091,
    ProjScaleAtNatOriginGeoKey = 3092,
    ProjScaleAtOriginGeoKey = 3092,
    ProjScaleAtCenterGeoKey = 3093,
    ProjAzimuthAngleGeoKey = 3094,
    ProjStraightVertPoleLongGeoKey = 3095,
    ProjRectifiedGridAngleGeoKey = 3096,

    VerticalCSTypeGeoKey = 4096,
    VerticalCitationGeoKey = 4097,
    VerticalDatumGeoKey = 4098,
    VerticalUnitsGeoKey = 4099
} geokey_t;

/* GTModelTypeGeoKey values. */
#define ModelTypeProjected 1
#define ModelTypeGeographic 2
#define ModelTypeGeocentric 3

/* GTRasterTypeGeoKey values. */
#define RasterPixelIsArea 1
#define RasterPixelIsPoint 2

/* ProjCoordTransGeoKey values (coordinate transformation codes). */
#define CT_TransverseMercator 1
#define CT_TransvMercator_Modified_Alaska 2
#define CT_ObliqueMercator 3
#define CT_ObliqueMercator_Laborde 4
#define CT_ObliqueMercator_Rosenmund 5
#define CT_ObliqueMercator_Spherical 6
#define CT_Mercator 7
#define CT_LambertConfConic_2SP 8
#define CT_LambertConfConic_1SP 9
#define CT_LambertAzimEqualArea 10
#define CT_AlbersEqualArea 11
#define CT_AzimuthalEquidistant 12
#define CT_EquidistantConic 13
#define CT_Stereographic 14
#define CT_PolarStereographic 15
#define CT_ObliqueStereographic 16
#define CT_Equirectangular 17
#define CT_CassiniSoldner 18
#define CT_Gnomonic 19
#define CT_MillerCylindrical 20
#define CT_Orthographic 21
#define CT_Polyconic 22
#define CT_Robinson 23
#define CT_Sinusoidal 24
#define CT_VanDerGrinten 25
#define CT_NewZealandMapGrid 26
#define CT_TransvMercator_SouthOrientated 27
#define CT_CylindricalEqualArea 28

/* Map systems: families of projected systems that differ only by zone. */
#define MapSysUTMNorth (-9001)
#define MapSysUTMSouth (-9002)
#define MapSysStatePlane27 (-9003)
#define MapSysStatePlane83 (-9004)

/* ------------------------------------------------------------------------
 * The key directory handle
 * --------------------------------------------------------------------- */

/* The three TIFF access callbacks of a handle.  GetTag stores the value
 * count and a newly allocated buffer (the values followed by 1000
 * zero-filled spare values, released with _ORVOFree) and returns non-zero
 * on success.  A GetTag that finds the tag but cannot allocate the buffer
 * stores the count and returns 0, and the handle is then not loaded (an
 * absent tag leaves the count alone).  SetTag returns libtiff's result.
 * GetTagType returns the TagType of a tag.  A text tag's count includes
 * its terminator. */
typedef struct ORVOTIFFMethods {
    int (*GetTag)(TIFF *tif, int tag, int *count, void **value);
    int (*SetTag)(TIFF *tif, int tag, int count, void *value);
    int (*GetTagType)(TIFF *tif, int tag);
} ORVOTIFFMethods;

/* One key in memory.  A SHORT key with one value holds it inline, in the
 * low 16 bits of Data itself; other keys point to their values (into the
 * handle's Shorts or Doubles, or to a text buffer the record owns). */
typedef struct GeoKeyRecord {
    int KeyId;
    int ValueSize;
    int Type;
    int Count;
    void *Data;
} GeoKeyRecord;

/* Flags bit: set while the directory differs from what the file holds. */
#define FlagModified 2

/* The handle.  Its fields are public because the key listing reader and
 * hosts that build directories read them; change them only through the
 * functions below (the version fields excepted). */
typedef struct ORVO {
    TIFF *Tif;
    ORVOTIFFMethods Methods;
    int Flags;
    unsigned short Version;
    unsigned short KeyRevision;
    unsigned short MinorRevision;
    int NumKeys;
    GeoKeyRecord *Keys; /* records 1..NumKeys; record 0 unused */
    int *KeyIndex;      /* 65536 entries: key id -> record, 0 absent */
    int KeyMin;
    int KeyMax;
    unsigned short *Shorts; /* GeoKeyDirectoryTag values + spare room */
    double *Doubles;        /* GeoDoubleParamsTag values + spare room */
    int NumShorts;
    int NumDoubles;
} ORVO;

/* Reads the GeoKey directory of the open file into a new handle.  Returns
 * null when memory runs out or the directory cannot be read (version above
 * 1, an unknown value location, a text key outside GeoAsciiParamsTag).
 * The caller releases the handle with ORVOFree; the file stays the
 * caller's.  Same as ORVONewX(tif, 1). */
ORVO_API ORVO *ORVONew(TIFF *tif);

/* As ORVONew when load is non-zero; with load 0 the file's tags are not
 * read and the handle starts empty and marked as modified. */
ORVO_API ORVO *ORVONewX(TIFF *tif, int load);

/* Releases the handle and everything it owns; null is allowed.  The TIFF
 * file is not closed. */
ORVO_API void ORVOFree(ORVO *gt);

/* Stores Version, KeyRevision, MinorRevision into versions[0..2] and the
 * number of keys into *keycount; either may be null. */
ORVO_API void ORVODirectoryInfo(ORVO *gt, int versions[3], int *keycount);

/* Sets the revision that ORVOWriteKeys writes into the directory's header:
 * key_revision.minor_revision, either 1.0 (GeoTIFF 1.0) or 1.1 (GeoTIFF
 * 1.1).  A handle keeps the revision it was loaded with, and a new or
 * empty one holds 1.0, until this is called.  The keys themselves are not
 * changed.  Returns 1 when set (the handle is marked as modified if the
 * revision changed); returns 0 with an error report (ErrClassFailure,
 * ErrNoIllegalArgument) for a null handle or any other revision, and then
 * the handle is unchanged.  ORVODirectoryInfo reads the revision back. */
ORVO_API int ORVOSetKeyRevision(ORVO *gt, int key_revision, int minor_revision);

/* Returns the value count of a key (0 when absent) and stores its value
 * size and type; size and type may be null. */
ORVO_API int ORVOKeyInfo(ORVO *gt, int key, int *size, int *type);

/* Copies count values of a key, from value number index on, into dest and
 * returns how many were copied (0 for none).  count 0 means all values
 * from index on.  dest must hold them; for text, Count bytes: a text
 * arrives NUL-terminated in its last copied byte. */
ORVO_API int ORVOKeyGet(ORVO *gt, int key, void *dest, int index, int count);

/* Adds, changes or deletes (count -1) a key in memory.  The value argument
 * is a NUL-terminated string for TYPE_ASCII, an array of count doubles for
 * TYPE_DOUBLE with count >= 2, the value itself (int or double) for SHORT
 * and DOUBLE with count 0 or 1.  Returns 1 when the directory changed,
 * 0 when the call was refused and nothing changed.  The values may lie in
 * the handle itself (a key's own or another key's Data). */
ORVO_API int ORVOKeySet(ORVO *gt, int key, TagType type, int count, ...);

/* Sets a SHORT key to count values (1 to 65535) copied from values,
 * adding the key or replacing what it held; ORVOKeySet refuses SHORT keys
 * of more than one value.  One value is held inline, as ORVOKeySet holds
 * it; several are kept in the handle's Shorts and written behind the
 * directory entries by ORVOWriteKeys.  Returns 1 when the directory
 * changed, 0 when refused (null handle or values, a count out of range, no
 * room for a new key, no room in the directory tag's 65,535 values, which
 * also counts the values of arrays replaced since the last ORVOWriteKeys,
 * out of memory) with nothing changed.  The values may lie in the handle
 * itself (another key's Data). */
ORVO_API int ORVOKeySetShorts(ORVO *gt, int key, int count, const unsigned short *values);

/* Writes the directory into the three GeoTIFF tags of the file's current
 * directory, keys in ascending id, behind a header of KeyDirectoryVersion 1
 * and the handle's KeyRevision and MinorRevision.  Returns 1 when written or nothing
 * needed writing, 0 when it cannot be written (no file, a count, offset or
 * index above 65535, a key of another type); then no tag is set.  It also
 * returns 0 when SetTag refuses a tag (a file opened without the GeoTIFF
 * tags registered, memory out); tags set before that one stay set.  After
 * any 0 the handle stays marked as modified. */
ORVO_API int ORVOWriteKeys(ORVO *gt);

/* The values of an image's GeoTIFF tags, as a TIFF reader hands them out.
 * A null pointer is an absent tag (its count is then not read); a pointer
 * with a count of 0 is a tag without values.  GeoAsciiParams is read up
 * to its first NUL or its count, whichever comes first, so its count may
 * include a terminator or not. */
typedef struct ORVOTagValues {
    const unsigned short *GeoKeyDirectory;
    int GeoKeyDirectoryCount;
    const double *GeoDoubleParams;
    int GeoDoubleParamsCount;
    const char *GeoAsciiParams;
    int GeoAsciiParamsCount;
    const double *ModelPixelScale;
    int ModelPixelScaleCount;
    const double *ModelTiepoint;
    int ModelTiepointCount;
    const double *ModelTransformation;
    int ModelTransformationCount;
} ORVOTagValues;

/* Reads a GeoKey directory from tag values in memory rather than from a
 * file, as ORVONew reads a file's tags (the same keys, the same refusals).
 * The handle copies the values, so the caller's arrays may go at once, and
 * keeps them as its tags in place of a file: the model tags serve
 * ORVOImageToPCS and ORVOPCSToImage, and ORVOWriteKeys and ORVOImport
 * store the tags they set there (Methods.GetTag reads them back).  Its Tif
 * field is no libtiff file.  Returns null when values is null, when a
 * count is negative or too large for the spare room a tag is read with,
 * when memory runs out, or when the directory cannot be read (as ORVONew).
 * ORVOFree releases the handle with its values.  In a build without
 * libtiff this is the way to a handle that holds a file's keys. */
ORVO_API ORVO *ORVONewFromTagValues(const ORVOTagValues *values);

/* ------------------------------------------------------------------------
 * Memory primitives and TIFF methods (on libtiff's allocator; on the C
 * library's in a build without libtiff)
 * --------------------------------------------------------------------- */

/* size zero-filled bytes, or null. */
ORVO_API void *_ORVOcalloc(int size);
/* libtiff's _TIFFrealloc; new bytes are not zeroed. */
ORVO_API void *_ORVOrealloc(void *ptr, int size);
/* libtiff's _TIFFmemcpy. */
ORVO_API void _ORVOmemcpy(void *dst, const void *src, int size);
/* Releases a block of the library; null does nothing. */
ORVO_API void _ORVOFree(void *ptr);
/* Fills a method table with the libtiff callbacks (in a build without
 * libtiff, callbacks that find no tag and set none); null does nothing. */
ORVO_API void _ORVOSetDefaultTIFF(ORVOTIFFMethods *methods);

/* ------------------------------------------------------------------------
 * Tag registration and file open/close
 * --------------------------------------------------------------------- */

#if !defined(ORVO_WITHOUT_LIBTIFF)

/* Registers the seven GeoTIFF tags with libtiff once per process (earlier
 * tag extenders keep running after it).  The open functions do this
 * first, then return libtiff's result unchanged. */
ORVO_API void XTIFFInitialize(void);
ORVO_API TIFF *XTIFFOpen(const char *name, const char *mode);
ORVO_API TIFF *XTIFFFdOpen(int fd, const char *name, const char *mode);
ORVO_API TIFF *XTIFFClientOpen(const char *name, const char *mode, thandle_t thehandle,
                               TIFFReadWriteProc readproc, TIFFReadWriteProc writeproc,
                               TIFFSeekProc seekproc, TIFFCloseProc closeproc,
                               TIFFSizeProc sizeproc, TIFFMapFileProc mapproc,
                               TIFFUnmapFileProc unmapproc);
/* Exactly TIFFClose. */
ORVO_API void XTIFFClose(TIFF *tif);
#endif

/* ------------------------------------------------------------------------
 * Names of keys, types, tags and key values
 * --------------------------------------------------------------------- */

/* Never null.  The text is a constant table name, or a buffer of the
 * calling thread ("Unknown-%d", or a plain number) valid until its next
 * such call. */
ORVO_API const char *ORVOKeyName(int key);
ORVO_API const char *ORVOTypeName(int type);
ORVO_API const char *ORVOTagName(int tag);
ORVO_API const char *ORVOValueName(int key, int value);

/* The code of a name (exact, case-sensitive; "Unknown-%d" forms are read
 * back as their number), or a negative value for an unknown name. */
ORVO_API int ORVOKeyCode(const char *name);
ORVO_API int ORVOTypeCode(const char *name);
ORVO_API int ORVOTagCode(const char *name);
ORVO_API int ORVOValueCode(int key, const char *name);

/* As ORVOKeyCode, and also the names GeoTIFF 1.1 gave keys of 1.0
 * (GeodeticCRSGeoKey for 2048, ProjectedCRSGeoKey for 3072,
 * ProjMethodGeoKey for 3075, VerticalGeoKey for 4096 and the others it
 * renamed) and its GeogTOWGS84GeoKey (2062).  ORVOKeyName keeps the 1.0
 * names. */
ORVO_API int ORVOKeyCodeWithAliases(const char *name);

/* ------------------------------------------------------------------------
 * The key listing: writer and reader
 * --------------------------------------------------------------------- */

/* Receives each piece of the listing; a line ends where a text ends with a
 * newline.  The result is ignored. */
typedef int (*ORVOPrintCallback)(const char *text, void *aux);

/* Writes the listing of the handle's model tags and keys through the
 * callback (null: written verbatim to the stream aux; null aux: stdout). */
ORVO_API void ORVOPrint(ORVO *gt, ORVOPrintCallback print, void *aux);

/* Size of the buffer the listing reader hands to a scan callback. */
#define ORVO_SCAN_BUFFER_SIZE 2048

/* Fills buf (ORVO_SCAN_BUFFER_SIZE bytes) with the next listing line,
 * without its line end and leading blanks, NUL-terminated.  Returns a
 * negative value (EOF) or leaves buf empty at the end of the input. */
typedef int (*ORVOScanCallback)(char *buf, void *aux);

/* Reads a listing into the handle: versions into its fields, model tags
 * through SetTag, keys through ORVOKeySet (SHORT keys of several values
 * through ORVOKeySetShorts).  Returns 1 when the listing was read up to
 * its keys end marker, 0 otherwise (each bad line is reported as
 * "Parsing Error at '%s'" on stderr; a DOUBLE value that is not a number
 * is reported, stored as 0 and the import goes on).  A tag that SetTag
 * refuses, or a key that the handle refuses (no room, memory out), also
 * gives 0, without a report.  Key names may also be those of GeoTIFF 1.1
 * (ORVOKeyCodeWithAliases), a single SHORT value its plain number, and a
 * text whose count does not match its length is read as it stands between
 * its quotes, with a "Parsing Warning at '%s':" line.  A null callback
 * reads the stream aux (null aux: stdin). */
ORVO_API int ORVOImport(ORVO *gt, ORVOScanCallback scan, void *aux);

/* Receives each problem ORVOImportChecked finds: warning is 0 for an error
 * (the import stops) and 1 for a warning; message says what is wrong and
 * text is the part of the line it is about ("" at the end of the input). */
typedef void (*ORVOImportReportCallback)(int warning, const char *message, const char *text,
                                         void *aux);

/* ORVOImport for listings that must read cleanly: returns 1 only when
 * every line was read and every tag and key was stored, and stops with 0
 * at the first problem, which it hands to report (null: written as
 * "Parsing Error at '%s': %s" on stderr).  Besides what ORVOImport
 * refuses, it refuses a number with anything after it ("5.0e+0x"), a
 * DOUBLE value that is not a number, more values on a row than it holds,
 * a missing header line or end marker, anything after the listing's end,
 * a key the handle refused and a tag whose SetTag returned 0.  Its
 * section lines and end markers must be whole ("Tagged_Information:", not
 * only its first eight characters), the Version and Key_Revision lines
 * hold their number alone, a tag or key head ends in "):" after a whole
 * count, and each tag and key is listed once (a GeoTIFF 1.1 name and its
 * 1.0 name are the same key).  Tags and keys before the problem stay set,
 * as with ORVOImport. */
ORVO_API int ORVOImportChecked(ORVO *gt, ORVOScanCallback scan, void *aux,
                               ORVOImportReportCallback report, void *report_aux);

/* ------------------------------------------------------------------------
 * Errors, assertions, memory, string lists, lines
 * --------------------------------------------------------------------- */

#define ErrClassFailure 3
#define ErrClassFatal 4
#define ErrNoOutOfMemory 2
#define ErrNoFileIO 3
#define ErrNoIllegalArgument 5
/* A request the library cannot carry out as asked (ORVOSetFromDefn). */
#define ErrNoNotSupported 6
#define ErrNoAssertionFailed 7

typedef void (*orvoCPLErrorHandler)(int eclass, int errnum, const char *msg);

/* Records and reports an error (handler, or "ERROR %d: %s\n" on stderr).
 * Class 4 aborts the process after the report.  Messages longer than
 * 1999 bytes are cut. */
ORVO_API void orvoCPLError(int eclass, int errnum, const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
ORVO_API void orvoCPLErrorReset(void);
ORVO_API int orvoCPLGetLastErrorNo(void);
/* The calling thread's own buffer, not a copy. */
ORVO_API const char *orvoCPLGetLastErrorMsg(void);
/* null restores the default report. */
ORVO_API void orvoCPLSetErrorHandler(orvoCPLErrorHandler handler);
/* Reports a failed assertion (class 4) and aborts. */
ORVO_API void orvo_CPLAssert(const char *expr, const char *file, int line);

/* Allocation that never returns null for a non-zero request: running out
 * of memory is a class 4 report.  Blocks are released with _ORVOFree. */
ORVO_API void *orvoCPLCalloc(size_t count, size_t size);
ORVO_API void *orvoCPLMalloc(size_t size);
ORVO_API void *orvoCPLRealloc(void *ptr, size_t size);
ORVO_API char *orvoCPLStrdup(const char *text);

/* String lists: null-terminated arrays of owned strings. */
ORVO_API int orvoCSLCount(char **list);
/* The entry (not a copy), or a constant empty text when out of range. */
ORVO_API const char *orvoCSLGetField(char **list, int index);
ORVO_API void orvoCSLDestroy(char **list);
/* Appends a copy; returns the list, which may have moved. */
ORVO_API char **orvoCSLAddString(char **list, const char *text);
/* Deep copy; null for a null or empty list. */
ORVO_API char **orvoCSLDuplicate(char **list);
ORVO_API char **orvoCSLTokenizeString(const char *text);
ORVO_API char **orvoCSLTokenizeStringComplex(const char *text, const char *delimiters,
                                             int honour_quotes, int allow_empty);

/* The next line of the file without its line end, in a buffer of the
 * calling thread overwritten by its next call; null at end of file.  With
 * null, releases the buffer. */
ORVO_API const char *orvoCPLReadLine(FILE *fp);

/* ------------------------------------------------------------------------
 * EPSG CSV tables
 * --------------------------------------------------------------------- */

#define CSVMatchExact 0
#define CSVMatchCaseless 1
#define CSVMatchInteger 2

typedef const char *(*orvoCSVFilenameHook)(const char *basename);

/* Path of an EPSG CSV file ("pcs.csv", ...): from the hook, else the
 * ORVO_CSV directory, else the first directory of the search list
 * (orvoCSVSearchDirectory) that holds pcs.csv as a regular file the
 * process may read (asked of the file's status: a probe takes no file
 * descriptor), else the list's last entry.  A buffer of the calling thread overwritten by its
 * next call; never null: a hook's null result, and a path too long for the
 * buffer, come back as the empty path, which no table opens.  Only regular files are tables: a FIFO, device or directory
 * of a table's name counts as absent and is never waited on.  Within one
 * ORVOGetDefn, ORVOPrintDefn or ORVOGetExactProj4Defn call the search
 * list is probed once and its answer used for every table of the call. */
ORVO_API const char *orvoCSVFilename(const char *basename);
/* Entry index (from 0) of the search list, in the order it is probed, or
 * null past its end: the library's own tables (share/orvo/epsg_csv of the
 * prefix it is installed in, found from where the library file is and made
 * absolute as the library loads, then of the prefix it was configured
 * for; the data/epsg_csv of the source tree it was built from), then
 * /usr/local/share/epsg/csv, csv, share/epsg_csv (both relative to the
 * working directory), /usr/share/epsg_csv and, last,
 * /usr/local/share/epsg_csv.  The texts belong to the library. */
ORVO_API const char *orvoCSVSearchDirectory(int index);
/* Installs a hook that replaces the whole search; null restores it. */
ORVO_API void orvoSetCSVFilenameHook(orvoCSVFilenameHook hook);

/* The record whose key column matches, the calling thread's own and valid
 * until its next scan of the same table or its release of it; null when
 * none. */
ORVO_API char **orvoCSVScanFile(const char *path, int key_column, const char *value, int criterion);
ORVO_API char **orvoCSVScanFileByName(const char *path, const char *key_field, const char *value,
                                      int criterion);
/* Index of a header field (ignoring case), or -1. */
ORVO_API int orvoCSVGetFileFieldId(const char *path, const char *field);
/* A field of the matching record; never null (the empty text when
 * anything is missing). */
ORVO_API const char *orvoCSVGetField(const char *path, const char *key_field, const char *value,
                                     int criterion, const char *target_field);
/* Releases the cached table of the path; null releases all, and with
 * them every block the pool keeps.  Records a thread holds stay valid
 * until that thread's next use of the tables. */
ORVO_API void orvoCSVDeaccess(const char *path);

/* The table pool.  A table file is read once for the process and shared
 * by all threads.  The release at the end of ORVOGetDefn, ORVOPrintDefn,
 * ORVOGetExactProj4Defn and ORVOGetDefnAndExactProj4 keeps the tables:
 * the next definition call checks each released table and reads it again
 * when it changed, was replaced or is gone (by whatever thread or
 * process); a missing table is remembered and checked the same way.
 * The check is one look at an inotify watch that the library keeps on the
 * table directories, on the directories above them and on the table
 * files: one ioctl() per call while nothing changed, whatever the number
 * of tables.  The watch starts once the process has made 16,384 checks
 * of tables by their status, and the tables are then read once more: a
 * process that holds watches waits at exit while the kernel removes them
 * (some 15 to 30 ms), more than a short program spends on stat() calls.
 * Until then, and where no watch can be had, the check is one stat() of each
 * table (device, inode, size, modification and change times; while a
 * table's directory is unchanged, one stat() of the directory per release
 * answers for the names in it, and one fstat() of the table file, which
 * the pool keeps open, for its content): for a relative path or one
 * through a symbolic link, on a file system other than a local one
 * (network and cluster file systems and FUSE, where changes may come
 * from another machine), without inotify or past its limits, for a table
 * name that is a link, and in a process forked after the tables were
 * read, for the tables it inherited.  A change written through a memory
 * map of a watched table is not reported by inotify: rewrite tables with
 * write() or by renaming a new file over them.  The watch's descriptor is
 * close-on-exec and inherited by no child's reads.  orvoCSVDeaccess and
 * ORVODeaccessCSV free
 * the tables, and close their files, at once.  The pool keeps at most this
 * many bytes of tables (text and index), dropping the least recently used
 * first; a table larger than the whole bound is used by the call that
 * reads it and freed by that call's release. */
#define ORVO_TABLE_POOL_BOUND (8u << 20)

/* On an open file: the next record as a new list (orvoCSLDestroy), null at
 * end of file. */
ORVO_API char **orvoCSVReadParseLine(FILE *fp);
ORVO_API char **orvoCSVScanLines(FILE *fp, int key_column, const char *value, int criterion);
/* Rewinds, reads the header and returns the index of the field, or -1. */
ORVO_API int orvoCSVGetFieldId(FILE *fp, const char *field);

/* ------------------------------------------------------------------------
 * EPSG lookups.  Names are new strings released with _ORVOFree (or
 * ORVOFreeMemory); every out-parameter may be null.
 * --------------------------------------------------------------------- */

ORVO_API int ORVOGetPCSInfo(int code, char **name, short *projection, short *uom_length,
                            short *gcs);
ORVO_API int ORVOGetGCSInfo(int code, char **name, short *datum, short *pm, short *uom_angle);
ORVO_API int ORVOGetDatumInfo(int code, char **name, short *ellipsoid);
ORVO_API int ORVOGetEllipsoidInfo(int code, char **name, double *semi_major, double *semi_minor);
ORVO_API int ORVOGetPMInfo(int code, char **name, double *longitude);
/* A vertical coordinate system of vertcs.csv: its name, the code and name
 * of its vertical datum and the code of its axis unit (KvUserDefined when
 * the table gives none).  Returns 0 for a code the table lacks, or when
 * the table cannot be opened; the out-parameters are then unchanged. */
ORVO_API int ORVOGetVertCSInfo(int code, char **name, short *datum, char **datum_name,
                               short *uom_length);

/* The vertical system of a handle's keys (VerticalCSTypeGeoKey, which
 * GeoTIFF 1.1 calls VerticalGeoKey): its code (KvUserDefined for a
 * user-defined one), whether vertcs.csv holds it, its datum and unit
 * (VerticalDatumGeoKey and VerticalUnitsGeoKey where set, else the
 * table's; KvUserDefined for none) and their names (null when unknown).
 * The names are new strings released by ORVOFreeVerticalDefn. */
typedef struct ORVOVerticalDefn {
    short VertCSCode;
    int InTables;
    char *Name;
    short VertDatumCode;
    char *DatumName;
    short VertUnitCode;
    char *UnitName;
    double VertUnitToMeters; /* 0 when the unit is unknown */
} ORVOVerticalDefn;

/* Fills *vertical; returns 1 when the keys have VerticalCSTypeGeoKey, 0
 * (and a zeroed record) when they do not.  Same thread rule as
 * ORVOGetDefn. */
ORVO_API int ORVOGetVerticalDefn(ORVO *gt, ORVOVerticalDefn *vertical);
/* Releases the names of *vertical and zeroes it; null is allowed. */
ORVO_API void ORVOFreeVerticalDefn(ORVOVerticalDefn *vertical);
ORVO_API int ORVOGetUOMLengthInfo(int code, char **name, double *in_meters);
ORVO_API int ORVOGetUOMAngleInfo(int code, char **name, double *in_degrees);

/* Angles in an EPSG angular unit (9110 is packed sexagesimal) to decimal
 * degrees.  Texts are read as atof and atoi read them, leading blanks
 * skipped before the sign.  NaN and the infinities come back unchanged. */
ORVO_API double ORVOAngleStringToDD(const char *text, int uom_angle);
ORVO_API double ORVOAngleToDD(double value, int uom_angle);

/* UTM and State Plane codes; KvUserDefined means none. */
ORVO_API int ORVOMapSysToPCS(int mapsys, int datum, int zone);
ORVO_API int ORVOMapSysToProj(int mapsys, int zone);
ORVO_API int ORVOPCSToMapSys(int pcs, int *datum, int *zone);
ORVO_API int ORVOProjToMapSys(int projection, int *zone);

/* ------------------------------------------------------------------------
 * Normalized definition, report and PROJ.4 string
 * --------------------------------------------------------------------- */

/* The normalized coordinate system of a file.  32767 in a code field marks
 * a missing code.  Parameter slots 0..6 are used; 5 is the false easting,
 * 6 the false northing. */
typedef struct ORVODefn {
    short ModelType;
    short PCSCode;
    short GCSCode;
    short LinearUnitCode;
    double LinearUnitToMeters;
    short AngularUnitCode;
    double AngularUnitToDegrees;
    short DatumCode;
    short PMCode;
    double PMLongitude;
    short EllipsoidCode;
    double SemiMajorAxis;
    double SemiMinorAxis;
    short ProjectionCode;
    short ProjMethodCode;
    short CTMethod;
    int ParmCount;
    double ParmValues[10];
    int ParmKeyIds[10];
    int MapSys;
    int Zone;
} ORVODefn;

/* Fills defn from the handle's keys, completed from the EPSG tables, and
 * releases the tables it used at its end (the pool keeps them: see
 * ORVO_TABLE_POOL_BOUND).  Always returns 1. */
ORVO_API int ORVOGetDefn(ORVO *gt, ORVODefn *defn);

/* The inverse of ORVOGetDefn: replaces the coordinate system of the
 * handle's keys by the one of defn.  Returns 1 when done, so that
 * ORVOGetDefn on the handle gives back defn (every field equal) and
 * ORVOGetExactProj4Defn the string of that definition.  Returns 0 when
 * the keys cannot carry defn, with an error (orvoCPLError, class
 * ErrClassFailure, number ErrNoNotSupported) that starts with the field
 * that would not come back ("LinearUnitToMeters: ..."), and the handle
 * unchanged.  A null handle or definition is refused the same way.
 *
 * Keys removed: GTModelTypeGeoKey, the geographic system's keys (2048 to
 * 2062) and the projected system's (3072 to 3096).  Kept: the raster
 * type, vertical keys, data description keys and every other key.
 * Citations: each of GTCitationGeoKey, PCSCitationGeoKey and
 * GeogCitationGeoKey whose text is the name of the replaced projected or
 * geographic system (its name in the EPSG tables or the text of its own
 * citation key; blanks, '|' and case aside) is set to the name of the new
 * system in the tables, or removed when that has none; other citations
 * stay.  A projected system with a name gets PCSCitationGeoKey, a
 * geographic one GeogCitationGeoKey.
 *
 * Keys written: the codes the definition has (ProjectedCSTypeGeoKey, or
 * GeographicTypeGeoKey for a geographic model), and for each part that
 * the codes do not give as defn has it the part's own keys, a code where
 * the part has one, else its values: geographic system, angular unit,
 * datum, ellipsoid (axes in metres, with GeogLinearUnitsGeoKey metre),
 * prime meridian (its longitude in the angular unit, 0 included, for a
 * user-defined one), linear unit,
 * projection code, and the coordinate transformation with one parameter
 * key per slot it reads (ProjCoordTransGeoKey and the key ids that
 * ORVOGetDefn records for the method).  A user-defined part (32767) is
 * written as KvUserDefined with its values, as GeoTIFF asks.
 *
 * Header: when the keys written hold ProjRectifiedGridAngleGeoKey (3096,
 * an oblique projection's slot), which only GeoTIFF 1.1 defines, the key
 * directory's revision becomes 1.1 (as ORVOSetKeyRevision(gt, 1, 1)), so
 * that the file does not claim a version without the key; it is refused
 * when VerticalCSTypeGeoKey holds one of GeoTIFF 1.0's ellipsoid height
 * codes (5001..5033), which 1.1 does not define.  Otherwise the revision
 * stays as it is.
 *
 * What defn must hold, because that is all keys can give back:
 *  - the fields ORVOGetDefn derives exactly as it derives them:
 *    ProjMethodCode, MapSys and Zone follow from ProjectionCode (32767,
 *    32767 and 32767 without one), and the parts of a coded system
 *    follow from the tables unless keys override them;
 *  - a unit without a code is the metre (LinearUnitToMeters 1) or the
 *    degree (AngularUnitToDegrees 1): ORVOGetDefn reads no unit sizes;
 *  - parameter values as ORVOGetDefn holds them: the tables' values in
 *    degrees and metres for slots that come from ProjectionCode, and for
 *    slots written as keys (no projection code, or values that differ
 *    from the projection's) the values of the keys, in the definition's
 *    angular and linear units as GeoTIFF's parameter keys hold them;
 *  - a projection without a code needs a GeoTIFF coordinate
 *    transformation (CTMethod) whose slots ORVOGetDefn reads;
 *  - finite numbers; ModelType 1, 2, 3 or 32767; ParmCount 0 or 7.
 * A record to fill starts best from what ORVOGetDefn gives for an empty
 * handle (ORVONewX(NULL, 0)).  The EPSG tables are read as by ORVOGetDefn
 * and released at the end. */
ORVO_API int ORVOSetFromDefn(ORVO *gt, const ORVODefn *defn);

/* After an edit that changed the projected or the geographic system code
 * of the keys (ProjectedCSTypeGeoKey, GeographicTypeGeoKey), with before
 * what ORVOGetDefn gave before the edit: each citation that names a
 * system whose code changed (as ORVOSetFromDefn judges it) is set to the
 * name of the system that replaced it, or removed when that has no name
 * in the EPSG tables.  A GTCitationGeoKey that names the old projected
 * system takes the name of the new system (projected, else geographic),
 * one that names the old geographic system the new geographic system's
 * name.  Returns 1, or 0 when the handle refused a citation (no
 * room, out of memory) or an argument is null. */
ORVO_API int ORVOUpdateCitations(ORVO *gt, const ORVODefn *before);
/* Releases memory the library returned (lookup names); null is allowed. */
ORVO_API void ORVOFreeMemory(void *ptr);
/* Frees every table of the pool and every block it keeps, as
 * orvoCSVDeaccess(NULL). */
ORVO_API void ORVODeaccessCSV(void);

/* A table batch: from ORVOBeginCSVBatch to its ORVOEndCSVBatch, the
 * definition calls of the calling thread (ORVOGetDefn, ORVOPrintDefn,
 * ORVOGetExactProj4Defn) share one version of the EPSG tables.  Their
 * end-of-call release gives the line buffer back, but the tables are not
 * checked against their files again (the record each table's last scan
 * found is kept for the next call), and the tables directory of the search
 * list is looked for once, until the batch ends.  The end of the outermost
 * batch is a release: the next use of each table checks it.  For a
 * program that reports on many files at once: a table changed on disk
 * within a batch is seen after it.  orvoCSVDeaccess and ORVODeaccessCSV
 * free the tables within a batch too.  Batches nest (the outermost end
 * counts); an end without a begin does nothing. */
ORVO_API void ORVOBeginCSVBatch(void);
ORVO_API void ORVOEndCSVBatch(void);

/* An EPSG projection (coordinate operation) code to its name, method code
 * and seven parameter values in decimal degrees and metres.  Returns 1
 * when found; 0 leaves every out-parameter untouched. */
ORVO_API int ORVOGetProjTRFInfo(int projection, char **name, short *method, double *params);

/* Writes a readable report of the definition to the stream, and releases
 * the tables it used at its end as ORVOGetDefn does.  defn must not be
 * null; a null stream writes nothing, and a failed write shows in the
 * stream's error indicator (ferror), as with any stdio output. */
ORVO_API void ORVOPrintDefn(ORVODefn *defn, FILE *fp);
/* An angle as degrees, minutes, seconds and hemisphere ("Long" selects
 * E/W, anything else N/S), in a buffer of the calling thread overwritten
 * by its next call. */
ORVO_API const char *ORVODecToDMS(double angle, const char *axis, int precision);

/* The PROJ.4 string of a definition, released with free(); null only
 * when memory runs out. */
ORVO_API char *ORVOGetProj4Defn(ORVODefn *defn);
/* The exact PROJ.4 string of the handle's keys, released with free(); null
 * only when memory runs out.  It normalizes the keys as ORVOGetDefn does
 * (and releases the cached CSV tables at its end), then writes a string
 * that PROJ reads as the same system, where the ORVOGetProj4Defn string
 * keeps its fixed forms:
 *  - numbers with the fewest digits that read back to the same double;
 *  - parameters in degrees and metres also when keys give them in the
 *    file's angular and linear units, so +x_0 and +y_0 are metres;
 *  - the EPSG method's own form and options where it has one (+proj=sterea
 *    for the oblique stereographic, +no_uoff and +gamma for Hotine
 *    oblique Mercators, +proj=somerc at an azimuth of 90 degrees, +k_0 of
 *    the Michigan Lambert, +guam, +hyperbolic, Krovak, Colombia Urban,
 *    Equal Earth, a sphere of the semi-major axis for the spherical and
 *    pseudo-Mercator), also for EPSG methods that have no GeoTIFF
 *    coordinate transformation;
 *  - +axis for axes that point west or south (northing, easting systems
 *    are written easting first, as GeoTIFF model coordinates are);
 *  - +pm in degrees for a prime meridian other than Greenwich, +towgs84
 *    when the file carries GeogTOWGS84GeoKey (2062), the ellipsoid as +a
 *    and +b in metres unless it is exactly WGS84, GRS80 or clrk66;
 *  - "+proj=longlat" for a geographic model, which carries no units.
 * A method without any PROJ.4 form gives a string without +proj. */
ORVO_API char *ORVOGetExactProj4Defn(ORVO *gt);
/* ORVOGetDefn and ORVOGetExactProj4Defn of the same handle in one
 * normalization: fills defn exactly as ORVOGetDefn does and returns the
 * string ORVOGetExactProj4Defn returns (released with free(); null only
 * when memory runs out, defn filled all the same), releasing the tables
 * once at its end.  For a report that needs both. */
ORVO_API char *ORVOGetDefnAndExactProj4(ORVO *gt, ORVODefn *defn);
/* No projection engine is carried: both return 0 and change nothing. */
ORVO_API int ORVOProj4ToLatLong(ORVODefn *defn, int count, double *x, double *y);
ORVO_API int ORVOProj4FromLatLong(ORVODefn *defn, int count, double *x, double *y);

/* ------------------------------------------------------------------------
 * Raster and model coordinates
 * --------------------------------------------------------------------- */

/* Pixel/line to model X/Y in place, from the matrix or the first tie point
 * and pixel scale.  Returns 1 on success; 0 leaves x and y as they were. */
ORVO_API int ORVOImageToPCS(ORVO *gt, double *x, double *y);
/* Model X/Y to pixel/line in place. */
ORVO_API int ORVOPCSToImage(ORVO *gt, double *x, double *y);

/* ORVOImageToPCS and ORVOPCSToImage over count points at once: x[k] and
 * y[k] are converted in place, the model tags read once for all of them.
 * Returns 1 on success (also for count 0); 0 when the file cannot be
 * converted, leaving every point as it was.  x and y may be null only
 * when count is 0. */
ORVO_API int ORVOImageToPCSArray(ORVO *gt, size_t count, double *x, double *y);
ORVO_API int ORVOPCSToImageArray(ORVO *gt, size_t count, double *x, double *y);

#ifdef __cplusplus
}
#endif

#endif /* ORVO_H_INCLUDED */
