"""Finding and loading liborvo (and the PROJ bridge library) through ctypes.

The C interface is the binding's whole ABI: every function used here is
declared in ``include/orvo.h`` (or ``include/orvo_proj.h``).  ctypes
releases the GIL around every foreign call, so threads that read different
files run in the library at the same time.
"""

from __future__ import annotations

import ctypes
import os
from pathlib import Path
from typing import List, Optional, Tuple

_HERE = Path(__file__).resolve().parent

# Library file names, most specific first (the SONAME, then the link name).
_ORVO_NAMES = ("liborvo.so.1", "liborvo.so")
_BRIDGE_NAMES = ("liborvo_proj.so.1", "liborvo_proj.so")


def _candidate_directories() -> List[Tuple[str, Path]]:
    """The places searched, in order, each with what it is."""
    places: List[Tuple[str, Path]] = []
    env = os.environ.get("ORVO_LIBRARY_PATH", "")
    for entry in env.split(os.pathsep):
        if entry:
            places.append(("$ORVO_LIBRARY_PATH", Path(entry)))
    # Libraries copied into the package when it was built (pip install).
    places.append(("next to the package", _HERE / "lib"))
    places.append(("next to the package", _HERE))
    # A package installed by cmake --install knows its library directory.
    try:
        from . import _installed  # type: ignore[attr-defined]

        places.append(("the installed prefix", (_HERE / _installed.LIBRARY_DIR).resolve()))
    except ImportError:
        pass
    # The source tree: python/orvo is two levels below the root, whose
    # build/ directory holds the libraries of a default CMake build.
    root = _HERE.parent.parent
    places.append(("the build tree", root / "build"))
    places.append(("the build tree", root / "build" / "proj"))
    return places


def _find(names: Tuple[str, ...]) -> Tuple[Optional[Path], List[str]]:
    looked: List[str] = []
    for what, directory in _candidate_directories():
        for name in names:
            path = directory / name
            if path.is_file():
                return path, looked
        looked.append(f"{directory} ({what})")
    return None, looked


class _ORVOTIFFMethods(ctypes.Structure):
    _fields_ = [
        (
            "GetTag",
            ctypes.CFUNCTYPE(
                ctypes.c_int,
                ctypes.c_void_p,
                ctypes.c_int,
                ctypes.POINTER(ctypes.c_int),
                ctypes.POINTER(ctypes.c_void_p),
            ),
        ),
        ("SetTag", ctypes.c_void_p),
        ("GetTagType", ctypes.c_void_p),
    ]


class GeoKeyRecord(ctypes.Structure):
    _fields_ = [
        ("KeyId", ctypes.c_int),
        ("ValueSize", ctypes.c_int),
        ("Type", ctypes.c_int),
        ("Count", ctypes.c_int),
        ("Data", ctypes.c_void_p),
    ]


class ORVO(ctypes.Structure):
    """The public fields of the key directory handle (include/orvo.h)."""

    _fields_ = [
        ("Tif", ctypes.c_void_p),
        ("Methods", _ORVOTIFFMethods),
        ("Flags", ctypes.c_int),
        ("Version", ctypes.c_ushort),
        ("KeyRevision", ctypes.c_ushort),
        ("MinorRevision", ctypes.c_ushort),
        ("NumKeys", ctypes.c_int),
        ("Keys", ctypes.POINTER(GeoKeyRecord)),
        ("KeyIndex", ctypes.POINTER(ctypes.c_int)),
        ("KeyMin", ctypes.c_int),
        ("KeyMax", ctypes.c_int),
        ("Shorts", ctypes.POINTER(ctypes.c_ushort)),
        ("Doubles", ctypes.POINTER(ctypes.c_double)),
        ("NumShorts", ctypes.c_int),
        ("NumDoubles", ctypes.c_int),
    ]


class ORVODefn(ctypes.Structure):
    _fields_ = [
        ("ModelType", ctypes.c_short),
        ("PCSCode", ctypes.c_short),
        ("GCSCode", ctypes.c_short),
        ("LinearUnitCode", ctypes.c_short),
        ("LinearUnitToMeters", ctypes.c_double),
        ("AngularUnitCode", ctypes.c_short),
        ("AngularUnitToDegrees", ctypes.c_double),
        ("DatumCode", ctypes.c_short),
        ("PMCode", ctypes.c_short),
        ("PMLongitude", ctypes.c_double),
        ("EllipsoidCode", ctypes.c_short),
        ("SemiMajorAxis", ctypes.c_double),
        ("SemiMinorAxis", ctypes.c_double),
        ("ProjectionCode", ctypes.c_short),
        ("ProjMethodCode", ctypes.c_short),
        ("CTMethod", ctypes.c_short),
        ("ParmCount", ctypes.c_int),
        ("ParmValues", ctypes.c_double * 10),
        ("ParmKeyIds", ctypes.c_int * 10),
        ("MapSys", ctypes.c_int),
        ("Zone", ctypes.c_int),
    ]


_p = ctypes.c_void_p
_i = ctypes.c_int
_d = ctypes.POINTER(ctypes.c_double)
_ip = ctypes.POINTER(ctypes.c_int)
_sp = ctypes.POINTER(ctypes.c_short)
_dp = ctypes.POINTER(ctypes.c_double)
_cpp = ctypes.POINTER(ctypes.c_char_p)
_handle = ctypes.POINTER(ORVO)

# name: (result type, argument types)
_ORVO_FUNCTIONS = {
    "XTIFFFdOpen": (_p, [_i, ctypes.c_char_p, ctypes.c_char_p]),
    "XTIFFClose": (None, [_p]),
    "TIFFSetDirectory": (_i, [_p, ctypes.c_uint32]),
    "TIFFNumberOfDirectories": (ctypes.c_uint32, [_p]),
    "ORVONew": (_handle, [_p]),
    "ORVONewX": (_handle, [_p, _i]),
    "ORVOFree": (None, [_handle]),
    "ORVOKeyInfo": (_i, [_handle, _i, _ip, _ip]),
    "ORVOKeyGet": (_i, [_handle, _i, _p, _i, _i]),
    "ORVOKeyName": (ctypes.c_char_p, [_i]),
    "ORVOTagName": (ctypes.c_char_p, [_i]),
    "ORVOValueName": (ctypes.c_char_p, [_i, _i]),
    "ORVOGetDefn": (_i, [_handle, ctypes.POINTER(ORVODefn)]),
    "ORVOGetExactProj4Defn": (_p, [_handle]),
    "ORVOGetPCSInfo": (_i, [_i, _cpp, _sp, _sp, _sp]),
    "ORVOGetGCSInfo": (_i, [_i, _cpp, _sp, _sp, _sp]),
    "ORVOGetDatumInfo": (_i, [_i, _cpp, _sp]),
    "ORVOGetEllipsoidInfo": (_i, [_i, _cpp, _dp, _dp]),
    "ORVOGetPMInfo": (_i, [_i, _cpp, _dp]),
    "ORVOGetUOMLengthInfo": (_i, [_i, _cpp, _dp]),
    "ORVOGetUOMAngleInfo": (_i, [_i, _cpp, _dp]),
    "ORVOGetProjTRFInfo": (_i, [_i, _cpp, _sp, _dp]),
    "ORVOFreeMemory": (None, [_p]),
    "_ORVOFree": (None, [_p]),
    "ORVOImageToPCSArray": (_i, [_handle, ctypes.c_size_t, _d, _d]),
    "ORVOPCSToImageArray": (_i, [_handle, ctypes.c_size_t, _d, _d]),
    "orvoCPLErrorReset": (None, []),
    "orvoCPLGetLastErrorNo": (_i, []),
    "orvoCPLGetLastErrorMsg": (ctypes.c_char_p, []),
}


def _declare(lib: ctypes.CDLL, table: dict) -> None:
    for name, (restype, argtypes) in table.items():
        function = getattr(lib, name)
        function.restype = restype
        function.argtypes = argtypes


def _load() -> Tuple[ctypes.CDLL, Path]:
    path, looked = _find(_ORVO_NAMES)
    if path is None:
        raise ImportError(
            "orvo: cannot find liborvo (" + " or ".join(_ORVO_NAMES) + "); looked in: "
            + "; ".join(looked)
            + ".  Build the library (cmake --build build), install it "
            "(cmake --install), or set ORVO_LIBRARY_PATH to its directory."
        )
    try:
        lib = ctypes.CDLL(str(path))
        _declare(lib, _ORVO_FUNCTIONS)
    except (OSError, AttributeError) as error:
        raise ImportError(f"orvo: cannot load {path}: {error}") from error
    return lib, path


lib, library_path = _load()
# Variadic: the arguments are given their ctypes types at each call.
lib.TIFFGetField.restype = ctypes.c_int
lib.ORVOKeySet.restype = ctypes.c_int
libc = ctypes.CDLL(None)
libc.free.argtypes = [ctypes.c_void_p]
libc.free.restype = None

_bridge: Optional[ctypes.CDLL] = None
_bridge_error: Optional[str] = None


def bridge() -> ctypes.CDLL:
    """The PROJ bridge library, loaded on first use (it loads PROJ)."""
    global _bridge, _bridge_error
    if _bridge is not None:
        return _bridge
    if _bridge_error is not None:
        raise ImportError(_bridge_error)
    path, looked = _find(_BRIDGE_NAMES)
    # The bridge is searched beside liborvo first, so the two match.
    beside = [library_path.parent / name for name in _BRIDGE_NAMES]
    found = next((p for p in beside if p.is_file()), path)
    if found is None:
        _bridge_error = (
            "orvo: cannot find the PROJ bridge library (" + " or ".join(_BRIDGE_NAMES)
            + f"); looked in: {library_path.parent} (beside liborvo); " + "; ".join(looked)
        )
        raise ImportError(_bridge_error)
    try:
        from . import _bridge_api

        loaded = ctypes.CDLL(str(found))
        _bridge_api.declare(loaded)
    except (OSError, AttributeError) as error:
        _bridge_error = f"orvo: cannot load {found}: {error}"
        raise ImportError(_bridge_error) from error
    _bridge = loaded
    # Calls too short to be worth giving up the GIL: the same library,
    # called without releasing it (every release costs a hand-over when
    # other threads wait for the GIL).
    global bridge_quick
    bridge_quick = ctypes.PyDLL(str(found))
    _bridge_api.declare(bridge_quick)
    return loaded


bridge_quick: Optional[ctypes.PyDLL] = None


def take_text(pointer: Optional[int]) -> Optional[bytes]:
    """The bytes of a malloc'ed C text, which is then freed."""
    if not pointer:
        return None
    try:
        return ctypes.string_at(pointer)
    finally:
        libc.free(pointer)
