"""The functions of the PROJ bridge library (include/orvo_proj.h) that the
package uses."""

import ctypes

from ._lib import ORVO, ORVODefn

_FUNCTIONS = {
    "ORVOProjCRSFromText": (ctypes.c_void_p, [ctypes.c_char_p]),
    "ORVOProjCRSFree": (None, [ctypes.c_void_p]),
    "ORVOProjSetKeysFromCRS": (ctypes.c_int, [ctypes.POINTER(ORVO), ctypes.c_void_p, ctypes.c_int]),
    "ORVOProjCheckKeys": (ctypes.c_int, [ctypes.POINTER(ORVO), ctypes.c_void_p]),
    "ORVOProjLastError": (ctypes.c_char_p, []),
    "ORVOProjFree": (None, [ctypes.c_void_p]),
    "ORVOProjHasGeoTIFFTags": (ctypes.c_int, [ctypes.POINTER(ORVO)]),
    "ORVOProjDirectoryJSON": (
        ctypes.c_void_p,
        [ctypes.POINTER(ORVO), ctypes.c_void_p, ctypes.c_long, ctypes.POINTER(ORVODefn), ctypes.c_char_p],
    ),
    "ORVOProjInfoJSON": (ctypes.c_void_p, [ctypes.c_char_p, ctypes.c_long]),
    "ORVOProjInfoJSONArray": (
        ctypes.c_int,
        [
            ctypes.POINTER(ctypes.c_char_p),
            ctypes.c_int,
            ctypes.c_long,
            ctypes.POINTER(ctypes.c_void_p),
            ctypes.POINTER(ctypes.c_void_p),
        ],
    ),
    "ORVOProjFileJSON": (
        ctypes.c_void_p,
        [ctypes.c_char_p, ctypes.POINTER(ctypes.c_char_p), ctypes.c_int],
    ),
}


def declare(lib: ctypes.CDLL) -> None:
    for name, (restype, argtypes) in _FUNCTIONS.items():
        function = getattr(lib, name)
        function.restype = restype
        function.argtypes = argtypes
