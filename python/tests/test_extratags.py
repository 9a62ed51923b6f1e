"""orvo.extratags -> tifffile -> orvo.open round trips, for coded and
user-defined systems and both forms of the model tags."""

from __future__ import annotations

import numpy as np
import pyproj
import pytest
import tifffile

import orvo

NORTH_UP = (30.0, 0.0, 450000.0, 0.0, -30.0, 4000000.0)
ROTATED = (25.0, 5.0, 450000.0, 5.0, -25.0, 4000000.0)
LAEA = "+proj=laea +lat_0=52 +lon_0=10 +x_0=4321000 +y_0=3210000 +ellps=GRS80 +units=m +type=crs"


def written(tmp_path, tags, name="out.tif"):
    path = tmp_path / name
    tifffile.imwrite(path, np.zeros((4, 6), np.uint8), extratags=tags)
    return path


def same_positions(crs_a, crs_b, x, y):
    # Each system to longitude/latitude on its own geographic system: the
    # same map projection gives the same numbers, whatever the datum names.
    def lonlat(crs):
        return pyproj.Transformer.from_crs(crs, crs.geodetic_crs, always_xy=True).transform(x, y)

    return np.allclose(lonlat(crs_a), lonlat(crs_b), atol=1e-9)


@pytest.mark.parametrize(
    "given",
    [
        pyproj.CRS.from_epsg(32633),
        pyproj.CRS.from_epsg(32633).to_wkt(),
        pyproj.CRS.from_epsg(32633).to_json(),
        "EPSG:32633",
        32633,
    ],
    ids=["pyproj.CRS", "WKT", "PROJJSON", "EPSG:n", "int"],
)
def test_a_coded_system_in_any_form_is_written_as_its_code(tmp_path, given):
    path = written(tmp_path, orvo.extratags(given, NORTH_UP))
    with orvo.open(path) as f:
        assert f.epsg == 32633
        assert f.keys["ProjectedCSTypeGeoKey"] == 32633
        assert f.keys["GTRasterTypeGeoKey"] == 1
        assert f.crs.equals(pyproj.CRS.from_epsg(32633))
        assert f.model_tags == {
            "ModelTiepointTag": (0.0, 0.0, 0.0, 450000.0, 4000000.0, 0.0),
            "ModelPixelScaleTag": (30.0, 30.0, 0.0),
        }
        assert f.pixel_to_model(2, 3) == (450060.0, 3999910.0)


@pytest.mark.parametrize("code", [4326, 3035, 2154, 27700, 32718])
def test_user_defined_keys_carry_the_same_system(tmp_path, code):
    given = pyproj.CRS.from_epsg(code)
    path = written(tmp_path, orvo.extratags(given, NORTH_UP, user_defined=True))
    with orvo.open(path) as f:
        assert f.epsg is None
        crs = f.crs
    area = given.area_of_use
    lon, lat = (area.west + area.east) / 2, (area.south + area.north) / 2
    x, y = pyproj.Transformer.from_crs(4326, given, always_xy=True).transform(lon, lat)
    assert same_positions(crs, given, x, y)


def test_a_proj_string_and_a_rotated_transform(tmp_path):
    path = written(tmp_path, orvo.extratags(LAEA, ROTATED))
    with orvo.open(path) as f:
        assert f.epsg is None
        assert set(f.model_tags) == {"ModelTransformationTag"}
        assert f.model_tags["ModelTransformationTag"][:8] == (
            25.0, 5.0, 0.0, 450000.0, 5.0, -25.0, 0.0, 4000000.0,
        )
        x, y = f.pixel_to_model(np.array([0.0, 2.0]), np.array([0.0, 3.0]))
        assert x.tolist() == [450000.0, 450065.0]
        assert y.tolist() == [4000000.0, 3999935.0]
        assert same_positions(f.crs, pyproj.CRS.from_proj4(LAEA), 4321000.0, 3210000.0)


@pytest.mark.parametrize(
    "given, reason",
    [
        ("+proj=healpix +type=crs", "no GeoTIFF coordinate transformation"),
        ("EPSG:5773", "a vertical system without a horizontal one"),
        ("not a coordinate system", "PROJ cannot read"),
    ],
)
def test_systems_the_keys_cannot_carry_are_errors(given, reason):
    with pytest.raises(orvo.Error, match=reason):
        orvo.extratags(given, NORTH_UP)


def test_a_code_carries_what_defining_keys_cannot():
    # Pseudo-Mercator has a code, but no GeoTIFF method for its own keys.
    assert orvo.extratags("EPSG:3857", NORTH_UP)[0][0] == 34735
    with pytest.raises(orvo.Error, match="no GeoTIFF coordinate transformation"):
        orvo.extratags("EPSG:3857", NORTH_UP, user_defined=True)


def test_bad_transforms_are_refused():
    for transform in [(1, 0, 0, 0, -1), (0, 0, 0, 0, 0, 0), (1, 0, float("nan"), 0, -1, 0)]:
        with pytest.raises(ValueError):
            orvo.extratags("EPSG:4326", transform)
    with pytest.raises(TypeError):
        orvo.extratags(object(), NORTH_UP)
