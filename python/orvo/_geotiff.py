"""The GeoTIFF object: one TIFF directory's keys, model tags, definition
and coordinates, read through liborvo."""

from __future__ import annotations

import ctypes
import errno
import math
import os
from typing import Any, Dict, List, Optional, Tuple, Union

from . import _lib
from ._lib import lib

KV_USER_DEFINED = 32767
TYPE_SHORT, TYPE_ASCII, TYPE_DOUBLE = 2, 5, 7
_TYPE_SIZES = {TYPE_SHORT: 2, TYPE_ASCII: 1, TYPE_DOUBLE: 8}
_MODEL_TAGS = (33922, 33550, 34264)  # tie points, pixel scale, transformation
_GT_MODEL_TYPE, _PROJ_COORD_TRANS = 1024, 3075
_MODEL_PROJECTED, _MODEL_GEOGRAPHIC, _MODEL_GEOCENTRIC = 1, 2, 3

KeyValue = Union[int, float, str, Tuple[int, ...], Tuple[float, ...]]


class Error(Exception):
    """A file or a system that orvo cannot read or write; the message says why."""


def _text(raw: Optional[bytes]) -> Optional[str]:
    # Texts of the library's tables and of files, as JSON shows them.
    return None if raw is None else raw.decode("utf-8", errors="replace")


def _number(value: float) -> Optional[float]:
    # orvoinfo --json writes numbers that are not finite as null.
    return value if math.isfinite(value) else None


def _table_name(raw: Optional[bytes], code: int) -> Optional[str]:
    # The name tables make "Unknown-CODE" or the plain number for codes
    # they lack: those are no names.
    if raw is None or raw.startswith(b"Unknown-") or raw == str(code).encode():
        return None
    return _text(raw)


def _code(code: int) -> Optional[int]:
    return None if code == KV_USER_DEFINED else code


def _epsg_name(kind: str, code: int) -> Optional[str]:
    if code == KV_USER_DEFINED:
        return None
    name = ctypes.c_char_p()
    ref = ctypes.byref(name)
    if kind == "pcs":
        lib.ORVOGetPCSInfo(code, ref, None, None, None)
    elif kind == "projection":
        lib.ORVOGetProjTRFInfo(code, ref, None, None)
    elif kind == "gcs":
        lib.ORVOGetGCSInfo(code, ref, None, None, None)
    elif kind == "datum":
        lib.ORVOGetDatumInfo(code, ref, None)
    elif kind == "ellipsoid":
        lib.ORVOGetEllipsoidInfo(code, ref, None, None)
    elif kind == "prime_meridian":
        lib.ORVOGetPMInfo(code, ref, None)
    elif kind == "linear_unit":
        lib.ORVOGetUOMLengthInfo(code, ref, None)
    elif kind == "angular_unit":
        lib.ORVOGetUOMAngleInfo(code, ref, None)
    value = name.value
    # The pointer itself, not the copy ctypes made of its bytes, is freed.
    lib.ORVOFreeMemory(ctypes.cast(name, ctypes.c_void_p))
    return _text(value)


def _component(kind: str, code: int) -> Dict[str, Any]:
    return {"code": _code(code), "name": _epsg_name(kind, code)}


def _coded_value(key: int, code: int) -> Dict[str, Any]:
    if code == KV_USER_DEFINED:
        return {"code": None, "name": None}
    return {"code": code, "name": _table_name(lib.ORVOValueName(key, code), code)}


_MAP_SYSTEMS = {
    -9001: "MapSysUTMNorth",
    -9002: "MapSysUTMSouth",
    -9003: "MapSysStatePlane27",
    -9004: "MapSysStatePlane83",
}


def _definition_dict(d: _lib.ORVODefn) -> Dict[str, Any]:
    """The ``definition`` member of orvoinfo --json for a definition record."""
    out: Dict[str, Any] = {}
    out["model_type"] = _coded_value(_GT_MODEL_TYPE, d.ModelType)
    out["pcs"] = _component("pcs", d.PCSCode)
    out["projection"] = _component("projection", d.ProjectionCode)
    out["projection"]["method_code"] = _code(d.ProjMethodCode)
    out["coord_trans"] = _coded_value(_PROJ_COORD_TRANS, d.CTMethod)
    parameters = []
    for slot in range(max(0, min(10, d.ParmCount))):
        key = d.ParmKeyIds[slot]
        if key == 0:
            continue
        parameters.append(
            {
                "slot": slot,
                "key_id": key,
                "key": _text(lib.ORVOKeyName(key)),
                "value": _number(d.ParmValues[slot]),
            }
        )
    out["parameters"] = parameters
    out["gcs"] = _component("gcs", d.GCSCode)
    out["datum"] = _component("datum", d.DatumCode)
    out["ellipsoid"] = _component("ellipsoid", d.EllipsoidCode)
    out["ellipsoid"]["semi_major"] = _number(d.SemiMajorAxis)
    out["ellipsoid"]["semi_minor"] = _number(d.SemiMinorAxis)
    out["prime_meridian"] = _component("prime_meridian", d.PMCode)
    out["prime_meridian"]["longitude"] = _number(d.PMLongitude)
    out["linear_unit"] = _component("linear_unit", d.LinearUnitCode)
    out["linear_unit"]["to_meters"] = _number(d.LinearUnitToMeters)
    out["angular_unit"] = _component("angular_unit", d.AngularUnitCode)
    out["angular_unit"]["to_degrees"] = _number(d.AngularUnitToDegrees)
    name = _MAP_SYSTEMS.get(d.MapSys)
    out["map_system"] = {
        "code": d.MapSys if name else None,
        "name": name,
        "zone": d.Zone if name else None,
    }
    return out


def _open_tiff(path: Union[str, os.PathLike]) -> Tuple[int, str]:
    """The TIFF file of path opened for reading, and its name as text."""
    name = os.fsdecode(os.fspath(path))
    # Only regular files are opened, and opening never waits (a FIFO).
    try:
        fd = os.open(path, os.O_RDONLY | os.O_CLOEXEC | os.O_NONBLOCK)
    except OSError as error:
        raise Error(f"{name}: {error.strerror}") from None
    try:
        import stat

        mode = os.fstat(fd).st_mode
        if stat.S_ISDIR(mode):
            raise Error(f"{name}: {os.strerror(errno.EISDIR)}")
        if not stat.S_ISREG(mode):
            raise Error(f"{name}: not a regular file")
        os.set_blocking(fd, True)
    except BaseException:
        os.close(fd)
        raise
    # "m": no memory mapping, so a file that shrinks while it is read
    # cannot fault the process.  libtiff owns the descriptor once open.
    tif = lib.XTIFFFdOpen(fd, os.fsencode(name), b"rm")
    if not tif:
        os.close(fd)
        raise Error(f"{name}: not a TIFF file")
    return tif, name


ArrayLike = Any


class GeoTIFF:
    """The GeoTIFF information of one directory of a TIFF file.

    Made by :func:`orvo.open`.  A context manager: ``close()`` (or leaving
    the ``with`` block) releases the file.  One object is used by one
    thread at a time; different objects may be used by different threads
    at once.
    """

    def __init__(self, path: Union[str, os.PathLike], directory: int = 0) -> None:
        self._tif: Optional[int] = None
        self._gt: Any = None
        if not isinstance(directory, int) or isinstance(directory, bool) or directory < 0:
            raise ValueError("directory must be a non-negative integer")
        tif, name = _open_tiff(path)
        self._tif = tif
        self.path = name
        self.directory = directory
        try:
            if directory >= 1 << 32 or (
                directory != 0 and not lib.TIFFSetDirectory(tif, directory)
            ):
                raise Error(f"{name}: has no TIFF directory {directory}")
            gt = lib.ORVONew(tif)
            if not gt:
                raise Error(
                    f"{name}: cannot read the GeoTIFF key directory "
                    "(unsupported version or malformed entries)"
                )
            self._gt = gt
        except BaseException:
            self.close()
            raise
        self._definition: Optional[_lib.ORVODefn] = None

    # -- life cycle -------------------------------------------------------
    def close(self) -> None:
        """Releases the key directory and closes the file; safe to repeat."""
        if self._gt:
            lib.ORVOFree(self._gt)
        self._gt = None
        if self._tif:
            lib.XTIFFClose(self._tif)
        self._tif = None

    def __enter__(self) -> "GeoTIFF":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()

    def __del__(self) -> None:
        try:
            self.close()
        except Exception:
            pass

    def __repr__(self) -> str:
        state = "closed" if not self._gt else f"{len(self.keys)} keys"
        return f"<orvo.GeoTIFF {self.path!r} directory {self.directory}, {state}>"

    def _handle(self) -> Any:
        if not self._gt:
            raise Error(f"{self.path}: the file is closed")
        return self._gt

    # -- keys and tags ----------------------------------------------------
    def _key_ids(self) -> List[int]:
        gt = self._handle()
        record = gt.contents
        return [record.Keys[i].KeyId for i in range(1, record.NumKeys + 1)]

    def _key_value(self, key: int) -> Optional[KeyValue]:
        gt = self._handle()
        size, kind = ctypes.c_int(), ctypes.c_int()
        count = lib.ORVOKeyInfo(gt, key, ctypes.byref(size), ctypes.byref(kind))
        # Values are copied only into buffers of the size the record says.
        if count <= 0 or _TYPE_SIZES.get(kind.value) != size.value:
            return None
        if kind.value == TYPE_ASCII:
            buffer = ctypes.create_string_buffer(count)
            got = lib.ORVOKeyGet(gt, key, buffer, 0, count)
            # The last copied byte is the text's terminator; texts that
            # are not UTF-8 keep their bytes as surrogate escapes.
            return buffer.raw[: max(got - 1, 0)].decode("utf-8", errors="surrogateescape")
        array_type = (ctypes.c_ushort if kind.value == TYPE_SHORT else ctypes.c_double) * count
        values = array_type()
        got = lib.ORVOKeyGet(gt, key, values, 0, count)
        result = tuple(values[: max(got, 0)])
        return result[0] if len(result) == 1 else result

    @property
    def keys(self) -> Dict[str, KeyValue]:
        """Every GeoKey by its GeoTIFF 1.0 name: an int, a float, a str,
        or a tuple for a key of several values."""
        out: Dict[str, KeyValue] = {}
        for key in self._key_ids():
            value = self._key_value(key)
            if value is not None:
                out[_text(lib.ORVOKeyName(key)) or str(key)] = value
        return out

    @property
    def model_tags(self) -> Dict[str, Tuple[float, ...]]:
        """The model tags the directory has (ModelTiepointTag,
        ModelPixelScaleTag, ModelTransformationTag), each a tuple of floats."""
        gt = self._handle()
        record = gt.contents
        out: Dict[str, Tuple[float, ...]] = {}
        for tag in _MODEL_TAGS:
            count = ctypes.c_int(0)
            values = ctypes.c_void_p()
            if not record.Methods.GetTag(record.Tif, tag, ctypes.byref(count), ctypes.byref(values)):
                continue
            try:
                doubles: Tuple[float, ...] = ()
                if values.value and count.value > 0:
                    array = ctypes.cast(values, ctypes.POINTER(ctypes.c_double * count.value))
                    doubles = tuple(array.contents)
            finally:
                lib._ORVOFree(values)
            out[_text(lib.ORVOTagName(tag)) or str(tag)] = doubles
        return out

    # -- definition -------------------------------------------------------
    def _defn(self) -> _lib.ORVODefn:
        if self._definition is None:
            defn = _lib.ORVODefn()
            lib.ORVOGetDefn(self._handle(), ctypes.byref(defn))
            self._definition = defn
        return self._definition

    @property
    def definition(self) -> Dict[str, Any]:
        """The normalized coordinate system, as the ``definition`` member
        of ``orvoinfo --json`` gives it (codes, names, parameters, units)."""
        return _definition_dict(self._defn())

    @property
    def proj4(self) -> str:
        """The exact PROJ.4 string of the keys (PROJ reads it as the same
        system); "" when none could be made."""
        text = _lib.take_text(lib.ORVOGetExactProj4Defn(self._handle()))
        if text is None:
            raise MemoryError("orvo: out of memory making the PROJ.4 string")
        return text.decode("utf-8", errors="replace").rstrip(" ")

    @property
    def epsg(self) -> Optional[int]:
        """The EPSG code of the whole system: the projected system's, or
        the geographic one's for a geographic model; None when the keys
        name none."""
        d = self._defn()
        if d.ModelType == _MODEL_GEOCENTRIC:
            return None
        code = d.GCSCode if d.ModelType == _MODEL_GEOGRAPHIC else d.PCSCode
        return code if 0 < code != KV_USER_DEFINED else None

    @property
    def crs(self) -> Any:
        """The system as a ``pyproj.CRS``: from the EPSG code when PROJ
        knows it, else from the exact PROJ.4 string (as orvoinfo does).
        pyproj is imported only here."""
        try:
            import pyproj
        except ImportError as error:
            raise ImportError(
                "orvo: GeoTIFF.crs needs pyproj (Debian: apt-get install python3-pyproj)"
            ) from error
        code = self.epsg
        if code is not None:
            try:
                return pyproj.CRS.from_epsg(code)
            except pyproj.exceptions.CRSError:
                pass
        proj4 = self.proj4
        if "+proj=" not in proj4:
            raise Error(f"{self.path}: the keys give no coordinate system PROJ can read")
        try:
            return pyproj.CRS.from_proj4(proj4)
        except pyproj.exceptions.CRSError as error:
            raise Error(f"{self.path}: PROJ cannot read {proj4!r}: {error}") from None

    # -- coordinates ------------------------------------------------------
    def _convert(self, function: Any, a: ArrayLike, b: ArrayLike, what: str) -> Any:
        import numpy as np

        scalar = np.ndim(a) == 0 and np.ndim(b) == 0
        x, y = np.broadcast_arrays(np.asarray(a, dtype=np.float64), np.asarray(b, dtype=np.float64))
        # One contiguous copy of each, converted in place by one call.
        x = np.array(x, dtype=np.float64, order="C", copy=True)
        y = np.array(y, dtype=np.float64, order="C", copy=True)
        pointer = ctypes.POINTER(ctypes.c_double)
        ok = function(
            self._handle(), x.size, x.ctypes.data_as(pointer), y.ctypes.data_as(pointer)
        )
        if not ok:
            raise Error(f"{self.path}: {what}")
        if scalar:
            return float(x), float(y)
        return x, y

    def pixel_to_model(self, col: ArrayLike, row: ArrayLike) -> Tuple[Any, Any]:
        """Pixel column and line to model x and y.  Scalars give floats;
        arrays (any shape, broadcast together) give two numpy arrays, in
        one call into the library."""
        return self._convert(
            lib.ORVOImageToPCSArray,
            col,
            row,
            "has neither a tie point with a pixel scale nor a transformation matrix",
        )

    def model_to_pixel(self, x: ArrayLike, y: ArrayLike) -> Tuple[Any, Any]:
        """Model x and y to pixel column and line; the inverse of
        :meth:`pixel_to_model`."""
        return self._convert(
            lib.ORVOPCSToImageArray,
            x,
            y,
            "cannot convert model coordinates to pixels (no tie point with a pixel "
            "scale, or a transformation matrix without an inverse)",
        )

    def _size(self) -> Tuple[int, int]:
        width, height = ctypes.c_uint32(0), ctypes.c_uint32(0)
        lib.TIFFGetField(ctypes.c_void_p(self._tif), ctypes.c_uint32(256), ctypes.byref(width))
        lib.TIFFGetField(ctypes.c_void_p(self._tif), ctypes.c_uint32(257), ctypes.byref(height))
        return width.value, height.value

    def corners(self, lonlat: bool = False) -> Optional[Dict[str, Dict[str, float]]]:
        """The four image corners and the centre ("upper_left",
        "lower_left", "upper_right", "lower_right", "center"), each with
        pixel, line, x and y; None when the file has neither a tie point
        with a pixel scale nor a transformation matrix.  With lonlat also
        lon and lat in the file's own geographic system, as ``orvoinfo
        --json`` gives them (through PROJ); orvo.Error says why when PROJ
        cannot give them."""
        if lonlat:
            corners = self.info()["directories"][0]["corners"]
            if corners is None:
                return None
            if corners.get("lonlat_problem"):
                raise Error(f"{self.path}: no longitude/latitude: {corners['lonlat_problem']}")
            return {k: v for k, v in corners.items() if isinstance(v, dict)}
        width, height = self._size()
        pixels = [0.0, 0.0, float(width), float(width), width / 2.0]
        lines = [0.0, float(height), 0.0, float(height), height / 2.0]
        try:
            xs, ys = self.pixel_to_model(pixels, lines)
        except Error:
            return None
        names = ("upper_left", "lower_left", "upper_right", "lower_right", "center")
        return {
            name: {"pixel": pixels[i], "line": lines[i], "x": float(xs[i]), "y": float(ys[i])}
            for i, name in enumerate(names)
        }

    # -- the whole report -------------------------------------------------
    def info(self) -> Dict[str, Any]:
        """The object ``orvoinfo --json`` prints for this file and
        directory (needs the PROJ bridge library)."""
        from ._info import info_of

        return info_of(self)


def open(path: Union[str, os.PathLike], directory: int = 0) -> GeoTIFF:  # noqa: A001
    """Opens a GeoTIFF file (its TIFF directory ``directory``, from 0).

    Raises :class:`orvo.Error` when the file cannot be opened, has no such
    directory or its key directory cannot be read."""
    return GeoTIFF(path, directory)
