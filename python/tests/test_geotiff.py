"""orvo.open: keys, model tags, definition, PROJ.4 string, EPSG code, CRS
and coordinates of files written by tifffile."""

from __future__ import annotations

import subprocess
import sys
import threading

import numpy as np
import pyproj
import pytest
import tifffile

import orvo
from conftest import ORVOINFO, UTM33N, write_geotiff

# User-defined Transverse Mercator on a user-defined geographic system of
# the GRS 1980 ellipsoid, in US survey feet.
USER_DEFINED_TM = {
    1024: 1,
    1025: 1,
    2048: 32767,
    2050: 32767,
    2054: 9102,
    2056: 7019,
    3072: 32767,
    3074: 32767,
    3075: 1,
    3076: 9003,
    3080: -117.5,
    3081: 31.0,
    3082: 1640416.6667,
    3083: 0.0,
    3092: 0.9999,
}
SEVERAL_VALUES = {1024: 2, 2048: 4326, 2049: "WGS 84", 2057: (6378137.0, 1.5), 4096: (5703, 5714)}

KEY_FILES = {
    "utm": UTM33N,
    "geographic": {1024: 2, 1025: 2, 2048: 4269, 2049: "NAD83"},
    "user defined": USER_DEFINED_TM,
    "several values": SEVERAL_VALUES,
}


def tifffile_keys(path):
    """The GeoKeys tifffile decodes, with plain values."""
    skip = {"KeyDirectoryVersion", "KeyRevision", "KeyRevisionMinor"}
    with tifffile.TiffFile(path) as tif:
        meta = tif.geotiff_metadata
    out = {}
    for name, value in meta.items():
        if name in skip or not name.endswith("GeoKey"):
            continue
        out[name] = tuple(value) if isinstance(value, (list, tuple, np.ndarray)) else value
    return out


@pytest.mark.parametrize("name", sorted(KEY_FILES))
def test_keys_equal_tifffiles_decoding(tmp_path, name):
    path = write_geotiff(tmp_path / "keys.tif", KEY_FILES[name])
    with orvo.open(path) as f:
        keys = f.keys
    assert keys == tifffile_keys(path)
    for value in keys.values():
        assert type(value) in (int, float, str, tuple)


def test_model_tags_are_the_files_tags(tmp_path):
    matrix = [0.5, 0.1, 0, 1000, 0.2, -0.5, 0, 2000, 0, 0, 0, 0, 0, 0, 0, 1]
    path = write_geotiff(tmp_path / "m.tif", UTM33N, matrix=matrix)
    with orvo.open(path) as f:
        tags = f.model_tags
    assert tags == {
        "ModelTiepointTag": (0.0, 0.0, 0.0, 450000.0, 4000000.0, 0.0),
        "ModelPixelScaleTag": (30.0, 30.0, 0.0),
        "ModelTransformationTag": tuple(matrix),
    }


def test_definition_of_a_coded_system(utm_file):
    with orvo.open(utm_file) as f:
        d = f.definition
    assert d["pcs"] == {"code": 32633, "name": "WGS 84 / UTM zone 33N"}
    assert d["gcs"]["code"] == 4326
    assert d["map_system"] == {"code": -9001, "name": "MapSysUTMNorth", "zone": 33}
    assert [p["key"] for p in d["parameters"]][:2] == [
        "ProjNatOriginLatGeoKey",
        "ProjNatOriginLongGeoKey",
    ]


@pytest.mark.parametrize(
    "keys, epsg",
    [
        (UTM33N, 32633),
        ({1024: 2, 2048: 4326}, 4326),
        ({1024: 1, 3072: 32767, 2048: 4326}, None),  # user-defined projected system
        ({1024: 3, 2048: 4326}, None),  # geocentric
        (USER_DEFINED_TM, None),
    ],
)
def test_epsg_and_proj4_as_orvoinfo_gives_them(tmp_path, keys, epsg):
    path = write_geotiff(tmp_path / "p.tif", keys)
    with orvo.open(path) as f:
        assert f.epsg == epsg
        proj4 = f.proj4
    printed = subprocess.run(
        [str(ORVOINFO), "--proj4", str(path)], capture_output=True, text=True
    ).stdout
    assert printed.rstrip("\n").rstrip(" ") == proj4


@pytest.mark.parametrize("code", [4326, 4269, 4258, 32633, 32718, 3857, 27700, 2154, 26915, 3031])
def test_crs_of_coded_systems_is_pyprojs(tmp_path, code):
    geographic = pyproj.CRS.from_epsg(code).is_geographic
    keys = {1024: 2, 2048: code} if geographic else {1024: 1, 3072: code}
    path = write_geotiff(tmp_path / "c.tif", keys)
    with orvo.open(path) as f:
        assert f.epsg == code
        assert f.crs.equals(pyproj.CRS.from_epsg(code))


def test_crs_of_a_user_defined_system_is_prujs_reading_of_the_exact_string(tmp_path):
    path = write_geotiff(tmp_path / "u.tif", USER_DEFINED_TM)
    with orvo.open(path) as f:
        crs = f.crs
        proj4 = f.proj4
    assert "+proj=tmerc" in proj4 and "+lon_0=-117.5" in proj4
    assert crs.equals(pyproj.CRS.from_proj4(proj4))
    expected = pyproj.CRS.from_proj4(
        "+proj=tmerc +lat_0=31 +lon_0=-117.5 +k=0.9999 +x_0=500000.00001016 +y_0=0 "
        "+ellps=GRS80 +units=us-ft"
    )
    x, y = pyproj.Transformer.from_crs(crs, 4326, always_xy=True).transform(1640416.6667, 0)
    ex, ey = pyproj.Transformer.from_crs(expected, 4326, always_xy=True).transform(1640416.6667, 0)
    assert (x, y) == pytest.approx((ex, ey), abs=1e-9)


def test_crs_without_a_system_is_an_error(tmp_path):
    path = write_geotiff(tmp_path / "n.tif", {1025: 1})
    with orvo.open(path) as f, pytest.raises(orvo.Error, match="no coordinate system"):
        f.crs


# -- coordinates -------------------------------------------------------------

ROTATED = [0.5, 0.25, 0, 1000, 0.2, -0.5, 0, 2000, 0, 0, 0, 0, 0, 0, 0, 1]


@pytest.mark.parametrize("matrix", [None, ROTATED], ids=["tie point", "matrix"])
def test_vectorized_transforms_equal_the_scalar_ones(tmp_path, matrix):
    path = write_geotiff(tmp_path / "v.tif", UTM33N, matrix=matrix)
    rng = np.random.default_rng(7)
    cols = rng.uniform(-100, 1000, size=(3, 5))
    rows = rng.uniform(-100, 1000, size=(3, 5))
    with orvo.open(path) as f:
        x, y = f.pixel_to_model(cols, rows)
        assert x.shape == y.shape == (3, 5)
        for index in np.ndindex(cols.shape):
            assert (x[index], y[index]) == f.pixel_to_model(cols[index], rows[index])
        back_c, back_r = f.model_to_pixel(x, y)
        for index in np.ndindex(cols.shape):
            assert (back_c[index], back_r[index]) == f.model_to_pixel(x[index], y[index])
        np.testing.assert_allclose(back_c, cols, atol=1e-7)
        np.testing.assert_allclose(back_r, rows, atol=1e-7)
        # Broadcasting, lists and the inputs left as they were.
        row = np.array([0.0, 1.0])
        bx, by = f.pixel_to_model([[0.0], [2.0]], row)
        assert bx.shape == (2, 2)
        assert row.tolist() == [0.0, 1.0]
        assert f.pixel_to_model(0, 0) == (1000.0, 2000.0) if matrix else (450000.0, 4000000.0)


def test_transform_failures_are_errors(tmp_path):
    path = write_geotiff(tmp_path / "none.tif", UTM33N, tie=None, scale=None)
    singular = [0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 1]
    flat = write_geotiff(tmp_path / "flat.tif", UTM33N, tie=None, scale=None, matrix=singular)
    with orvo.open(path) as f, pytest.raises(orvo.Error, match="neither a tie point"):
        f.pixel_to_model(np.zeros(3), np.zeros(3))
    with orvo.open(flat) as f:
        assert f.pixel_to_model(5, 5) == (7.0, 9.0)
        with pytest.raises(orvo.Error, match="without an inverse"):
            f.model_to_pixel(7, 9)


def test_corners_in_model_coordinates(utm_file):
    with orvo.open(utm_file) as f:
        corners = f.corners()
    assert corners["upper_left"] == {"pixel": 0.0, "line": 0.0, "x": 450000.0, "y": 4000000.0}
    assert corners["lower_right"] == {"pixel": 6.0, "line": 4.0, "x": 450180.0, "y": 3999880.0}
    assert corners["center"]["x"] == 450090.0


def test_library_calls_release_the_gil(utm_file):
    # While one thread is inside a long library call, another thread keeps
    # running Python through most of it: the call does not hold the GIL
    # (a thread switch before the call could give the other thread one
    # switch interval, far less than half of the call).
    import ctypes
    import time

    from orvo._lib import lib

    x = np.arange(10_000_000, dtype=np.float64)
    y = np.zeros_like(x)
    seen = []
    stop = threading.Event()

    def watch():
        while not stop.is_set():
            seen.append(time.perf_counter())

    watcher = threading.Thread(target=watch)
    double_p = ctypes.POINTER(ctypes.c_double)
    interval = sys.getswitchinterval()
    sys.setswitchinterval(0.001)
    with orvo.open(utm_file) as f:
        watcher.start()
        try:
            time.sleep(0.01)
            start = time.perf_counter()
            lib.ORVOImageToPCSArray(f._gt, x.size, x.ctypes.data_as(double_p), y.ctypes.data_as(double_p))
            end = time.perf_counter()
        finally:
            stop.set()
            watcher.join()
            sys.setswitchinterval(interval)
    inside = [t for t in seen if start < t < end]
    assert inside, "no Python ran during the call"
    assert max(inside) - min(inside) > 0.5 * (end - start)


# -- errors ------------------------------------------------------------------


def test_open_errors_name_the_file_and_the_reason(tmp_path):
    (tmp_path / "text.tif").write_text("not a tiff")
    tiff = write_geotiff(tmp_path / "one.tif", UTM33N)
    import os

    os.mkfifo(tmp_path / "fifo.tif")
    cases = [
        (tmp_path / "missing.tif", "No such file or directory"),
        (tmp_path, "Is a directory"),
        (tmp_path / "fifo.tif", "not a regular file"),
        (tmp_path / "text.tif", "not a TIFF file"),
    ]
    for path, reason in cases:
        with pytest.raises(orvo.Error) as caught:
            orvo.open(path)
        assert str(caught.value) == f"{path}: {reason}"
    with pytest.raises(orvo.Error, match="has no TIFF directory 3"):
        orvo.open(tiff, directory=3)
    with pytest.raises(ValueError):
        orvo.open(tiff, directory=-1)
    f = orvo.open(tiff)
    f.close()
    f.close()
    with pytest.raises(orvo.Error, match="closed"):
        f.keys


def test_a_file_without_geotiff_tags_opens_with_no_keys(tmp_path):
    path = tmp_path / "plain.tif"
    tifffile.imwrite(path, np.zeros((2, 2), np.uint8))
    with orvo.open(path) as f:
        assert f.keys == {}
        assert f.model_tags == {}
        assert f.epsg is None
