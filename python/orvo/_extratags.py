"""orvo.extratags: the GeoTIFF tags of a coordinate system and an affine
transform, in the form tifffile.imwrite(..., extratags=...) takes."""

from __future__ import annotations

import ctypes
import math
from typing import Any, List, Sequence, Tuple

from . import _lib
from ._geotiff import Error, TYPE_ASCII, TYPE_DOUBLE, TYPE_SHORT
from ._lib import lib

GEO_KEY_DIRECTORY, GEO_DOUBLES, GEO_ASCII = 34735, 34736, 34737
PIXEL_SCALE, TIE_POINT, TRANSFORMATION = 33550, 33922, 34264
_GT_RASTER_TYPE, _PIXEL_IS_AREA = 1025, 1


def _crs_text(crs: Any) -> str:
    # A pyproj.CRS (or anything with to_wkt) as WKT2; an EPSG code as
    # EPSG:n; any other text as it is, for PROJ to read.
    if hasattr(crs, "to_wkt") and callable(crs.to_wkt):
        text = crs.to_wkt()
        if not text:
            raise Error("the coordinate system has no WKT form")
        return text
    if isinstance(crs, int) and not isinstance(crs, bool):
        return f"EPSG:{crs}"
    if isinstance(crs, dict):
        import json

        return json.dumps(crs)
    if isinstance(crs, str):
        return crs
    raise TypeError("crs must be a pyproj.CRS, an EPSG code or a text PROJ reads")


def _model_tags(transform: Sequence[float]) -> List[tuple]:
    values = [float(v) for v in transform]
    if len(values) != 6 or not all(math.isfinite(v) for v in values):
        raise ValueError("transform must be six finite numbers (a, b, c, d, e, f)")
    a, b, c, d, e, f = values
    if a * e - b * d == 0:
        raise ValueError("transform has no inverse: no pixel could be found from a model position")
    if b == 0 and d == 0 and a > 0 and e < 0:
        # North up: the upper left corner's position and the pixel size.
        return [
            (PIXEL_SCALE, "d", 3, (a, -e, 0.0), True),
            (TIE_POINT, "d", 6, (0.0, 0.0, 0.0, c, f, 0.0), True),
        ]
    matrix = (a, b, 0.0, c, d, e, 0.0, f, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0)
    return [(TRANSFORMATION, "d", 16, matrix, True)]


def _key_tags(gt: Any) -> List[tuple]:
    """The three GeoTIFF tags of the handle's keys, laid out as the library
    writes them: entries in ascending key id, one SHORT value inline,
    several behind the entries, doubles and texts in their own tags."""
    record = gt.contents
    keys = sorted(record.Keys[i].KeyId for i in range(1, record.NumKeys + 1))
    entries: List[int] = []
    arrays: List[Tuple[int, List[int]]] = []
    doubles: List[float] = []
    text = b""
    for key in keys:
        size, kind = ctypes.c_int(), ctypes.c_int()
        count = lib.ORVOKeyInfo(gt, key, ctypes.byref(size), ctypes.byref(kind))
        if count <= 0:
            continue
        if kind.value == TYPE_ASCII:
            buffer = ctypes.create_string_buffer(count)
            got = lib.ORVOKeyGet(gt, key, buffer, 0, count)
            value = buffer.raw[: max(got - 1, 0)]
            entries += [key, GEO_ASCII, len(value) + 1, len(text)]
            text += value + b"|"
        elif kind.value == TYPE_DOUBLE:
            values = (ctypes.c_double * count)()
            got = lib.ORVOKeyGet(gt, key, values, 0, count)
            entries += [key, GEO_DOUBLES, got, len(doubles)]
            doubles += list(values[:got])
        elif kind.value == TYPE_SHORT:
            shorts = (ctypes.c_ushort * count)()
            got = lib.ORVOKeyGet(gt, key, shorts, 0, count)
            if got == 1:
                entries += [key, 0, 1, shorts[0]]
            else:
                arrays.append((len(entries) + 3, list(shorts[:got])))
                entries += [key, GEO_KEY_DIRECTORY, got, 0]
    count = len(entries) // 4
    directory = [record.Version, record.KeyRevision, record.MinorRevision, count] + entries
    for slot, values in arrays:
        directory[4 + slot] = len(directory)
        directory += values
    if len(directory) > 65535 or any(v > 65535 for v in directory):
        raise Error("the keys do not fit in a GeoTIFF key directory")
    tags = [(GEO_KEY_DIRECTORY, "H", len(directory), tuple(directory), True)]
    if doubles:
        tags.append((GEO_DOUBLES, "d", len(doubles), tuple(doubles), True))
    if text:
        tags.append((GEO_ASCII, "s", 0, text, True))
    return tags


def extratags(crs: Any, transform: Sequence[float], user_defined: bool = False) -> List[tuple]:
    """The GeoTIFF tags of a coordinate system and an affine transform, as
    the list ``tifffile.imwrite(..., extratags=...)`` takes.

    ``crs`` is anything pyproj or PROJ reads: a ``pyproj.CRS``, WKT,
    PROJJSON, ``"EPSG:n"`` (or the int n), a PROJ string.  ``transform`` is
    (a, b, c, d, e, f) of x = a·col + b·row + c, y = d·col + e·row + f
    (the order of the ``affine`` package), for the corner of the upper
    left pixel: written as tie point and pixel scale when north is up,
    else as a transformation matrix.  The keys are the system's EPSG code
    when PROJ identifies it exactly (not with ``user_defined``), else the
    keys that define it; they are read back and compared with ``crs``, and
    a system the keys cannot carry raises :class:`orvo.Error` with the
    reason.
    """
    model = _model_tags(transform)
    text = _crs_text(crs)
    bridge = _lib.bridge()
    made = bridge.ORVOProjCRSFromText(text.encode("utf-8"))
    if not made:
        raise Error(_last_error(bridge))
    gt = lib.ORVONewX(None, 0)
    if not gt:
        bridge.ORVOProjCRSFree(made)
        raise MemoryError("orvo: out of memory")
    try:
        flags = 1 if user_defined else 0
        if not bridge.ORVOProjSetKeysFromCRS(gt, made, flags):
            raise Error(_last_error(bridge))
        if lib.ORVOKeyInfo(gt, _GT_RASTER_TYPE, None, None) == 0:
            lib.ORVOKeySet(gt, _GT_RASTER_TYPE, TYPE_SHORT, 1, ctypes.c_int(_PIXEL_IS_AREA))
        if not bridge.ORVOProjCheckKeys(gt, made):
            raise Error("the keys cannot carry this system: " + _last_error(bridge))
        return _key_tags(gt) + model
    finally:
        lib.ORVOFree(gt)
        bridge.ORVOProjCRSFree(made)


def _last_error(bridge: ctypes.CDLL) -> str:
    return bridge.ORVOProjLastError().decode("utf-8", errors="replace")
