"""orvoinfo --json's object of a file, made by the PROJ bridge library (the
same functions orvoinfo prints with, so the two cannot differ)."""

from __future__ import annotations

import ctypes
import json
import os
from typing import TYPE_CHECKING, Any, Dict

from . import _lib

if TYPE_CHECKING:
    from ._geotiff import GeoTIFF


def _take(bridge: ctypes.CDLL, pointer: int) -> str:
    if not pointer:
        from ._geotiff import Error

        message = bridge.ORVOProjLastError().decode("utf-8", errors="replace")
        if message == "out of memory":
            raise MemoryError("orvo: out of memory making the JSON text")
        raise Error(message)
    try:
        return ctypes.string_at(pointer).decode("utf-8")
    finally:
        bridge.ORVOProjFree(pointer)


def info_text_of(f: "GeoTIFF") -> str:
    """The JSON text orvoinfo --json --dir N prints for an open file's
    directory, without its line end."""
    from ._geotiff import Error

    bridge = _lib.bridge()
    if not bridge.ORVOProjHasGeoTIFFTags(f._handle()):
        raise Error(f"{f.path}: no GeoTIFF tags")
    directory = _take(
        bridge, bridge.ORVOProjDirectoryJSON(f._handle(), f._tif, f.directory, None, None)
    )
    texts = (ctypes.c_char_p * 1)(directory.encode("utf-8"))
    return _take(bridge, bridge.ORVOProjFileJSON(os.fsencode(f.path), texts, 1))


def info_text(path: str, directory: int = 0) -> str:
    """The same for a path, in one call into the bridge (which opens the
    file itself); orvo.Error says why where orvoinfo prints no object."""
    bridge = _lib.bridge()
    return _take(bridge, bridge.ORVOProjInfoJSON(os.fsencode(path), directory))


def info_of(f: "GeoTIFF") -> Dict[str, Any]:
    return json.loads(info_text_of(f))
