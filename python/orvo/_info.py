"""orvoinfo --json's object of a file, made by the PROJ bridge library (the
same functions orvoinfo prints with, so the two cannot differ)."""

from __future__ import annotations

import ctypes
import json
from typing import Any, Dict

from . import _lib


def _take(bridge: ctypes.CDLL, pointer: int) -> str:
    if not pointer:
        raise MemoryError(bridge.ORVOProjLastError().decode("utf-8", errors="replace"))
    try:
        return ctypes.string_at(pointer).decode("utf-8")
    finally:
        bridge.ORVOProjFree(pointer)


def info_text(path: str, directory: int = 0) -> str:
    """The JSON text orvoinfo --json --dir DIRECTORY prints for path, without
    its line end.  Raises orvo.Error where orvoinfo prints no object."""
    from ._geotiff import Error, GeoTIFF

    bridge = _lib.bridge()
    with GeoTIFF(path, directory) as f:
        if not f._has_geotiff_tags():
            raise Error(f"{f.path}: no GeoTIFF tags")
        text = _take(bridge, bridge.ORVOProjDirectoryJSON(f._handle(), f._tif, directory, None, None))
        array = (ctypes.c_char_p * 1)(text.encode("utf-8"))
        import os

        return _take(bridge, bridge.ORVOProjFileJSON(os.fsencode(path), array, 1))


def info_of(path: str, directory: int = 0) -> Dict[str, Any]:
    return json.loads(info_text(path, directory))
