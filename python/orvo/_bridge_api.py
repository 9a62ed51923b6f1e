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
    "ORVOProjInfoJSONLines": (
        ctypes.c_void_p,
        [ctypes.POINTER(ctypes.c_char_p), ctypes.c_int, ctypes.c_long],
    ),
    "ORVOProjFileJSON": (
        ctypes.c_void_p,
        [ctypes.c_char_p, ctypes.POINTER(ctypes.c_char_p), ctypes.c_int],
    ),
}

# Functions an older bridge lacks: declared where the library has them,
# and the package falls back to the JSON text where it does not.
_size_p = ctypes.POINTER(ctypes.c_size_t)
_OPTIONAL_FUNCTIONS = {
    "ORVOProjInfoRowsPickle": (
        ctypes.c_void_p,
        [ctypes.POINTER(ctypes.c_char_p), ctypes.c_int, ctypes.c_long, _size_p],
    ),
    "ORVOProjJSONLinesPickle": (ctypes.c_void_p, [ctypes.c_char_p, ctypes.c_size_t, _size_p]),
    "ORVOProjRowQueueNew": (ctypes.c_void_p, [ctypes.c_long, ctypes.c_int, ctypes.c_int, ctypes.c_int]),
    "ORVOProjRowQueueAdd": (ctypes.c_int, [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.c_int]),
    "ORVOProjRowQueueFinish": (ctypes.c_int, [ctypes.c_void_p]),
    "ORVOProjRowQueueWork": (ctypes.c_int, [ctypes.c_void_p]),
    "ORVOProjRowQueueNext": (
        ctypes.c_int,
        [ctypes.c_void_p, ctypes.POINTER(ctypes.c_void_p), _size_p],
    ),
    "ORVOProjRowQueueCancel": (None, [ctypes.c_void_p]),
    "ORVOProjRowQueueFree": (None, [ctypes.c_void_p]),
}


def declare(lib: ctypes.CDLL) -> None:
    for table, required in ((_FUNCTIONS, True), (_OPTIONAL_FUNCTIONS, False)):
        for name, (restype, argtypes) in table.items():
            if not required and not hasattr(lib, name):
                continue
            function = getattr(lib, name)
            function.restype = restype
            function.argtypes = argtypes
