"""orvoinfo's coordinate systems of files that tifffile writes, compared
with PROJ (pyproj) on the same system: longitude/latitude of the corners
within 1e-9 degrees, and --wkt equivalent to PROJ's own WKT."""

from __future__ import annotations

import json
import subprocess
from pathlib import Path

import pyproj
import pytest

from conftest import ORVOINFO, ROOT, key_tags, needs_bridge, write_geotiff

SCHEMA = ROOT / "docs" / "orvoinfo.schema.json"

PARIS_DEGREES = "+proj=longlat +a=6378249.2 +b=6356515 +pm=paris +type=crs"
MOLLWEIDE = (
    'PROJCS["World_Mollweide",GEOGCS["GCS_WGS_1984",DATUM["D_WGS_1984",'
    'SPHEROID["WGS_1984",6378137.0,298.257223563]],PRIMEM["Greenwich",0.0],'
    'UNIT["Degree",0.0174532925199433]],PROJECTION["Mollweide"],'
    'PARAMETER["False_Easting",0.0],PARAMETER["False_Northing",0.0],'
    'PARAMETER["Central_Meridian",0.0],UNIT["Meter",1.0]]'
)
UTM = (0, 0, 0, 450000, 4000000, 0)
LAEA_WKT1 = pyproj.CRS("EPSG:3035").to_wkt("WKT1_GDAL")


def in_grads(definition: str) -> pyproj.CRS:
    """PROJ's longitude/latitude system of definition with its axes in grads."""
    projjson = pyproj.CRS(definition).to_json_dict()
    for axis in projjson["coordinate_system"]["axis"]:
        axis["unit"] = {"type": "AngularUnit", "name": "grad", "conversion_factor": 0.015707963267949,
                        "id": {"authority": "EPSG", "code": 9105}}
    return pyproj.CRS.from_json_dict(projjson)


def ascii(text: str) -> str:
    """Text as TIFF ASCII keys hold it (the degree signs of WKT2 remarks)."""
    return text.encode("ascii", "replace").decode()


DEGREES = (0, 0, 0, -123.5, 38.5, 0)

# name: keys, tie point, pixel scale, PROJ's system, the geographic system
# PROJ gives longitude/latitude in (None: that of the system itself).
CASES = {
    "utm_feet": ({1024: 1, 3072: 32633, 3076: 9002}, UTM, (30, 30, 0),
                 "+proj=utm +zone=33 +datum=WGS84 +units=ft", None),
    "utm_us_feet": ({1024: 1, 3072: 32633, 3076: 9003}, UTM, (30, 30, 0),
                    "+proj=utm +zone=33 +datum=WGS84 +units=us-ft", None),
    "ntf_paris_grads": ({1024: 2, 2048: 4807}, (0, 0, 0, 1, 50, 0), (0.01, 0.01, 0),
                        "EPSG:4807", PARIS_DEGREES),
    "user_defined_grads": ({1024: 2, 2048: 32767, 2050: 6275, 2051: 8903, 2054: 9105},
                           (0, 0, 0, 1, 50, 0), (0.01, 0.01, 0),
                           in_grads("+proj=longlat +a=6378249.2 +b=6356515 +pm=2.33722917"),
                           PARIS_DEGREES),
    "paris_meridian_lambert": ({1024: 1, 3072: 27572}, (0, 0, 0, 600000, 2200000, 0),
                               (100, 100, 0), "EPSG:27572", PARIS_DEGREES),
    "geocentric_4978": ({1024: 3, 2048: 4978}, (0, 0, 0, 4000000, 1000000, 4700000),
                        (30, 30, 0), "EPSG:4978", "EPSG:4326"),
    "geocentric_user_defined": ({1024: 3, 2048: 32767, 2050: 6326},
                                (0, 0, 0, 4000000, 1000000, 4700000), (30, 30, 0),
                                "+proj=geocent +ellps=WGS84 +units=m",
                                "+proj=longlat +ellps=WGS84"),
    "navd88_over_utm": ({1024: 1, 3072: 26910, 4096: 5703}, UTM, (30, 30, 0),
                        "EPSG:26910+5703", "EPSG:4269"),
    "navd88_over_nad83": ({1024: 2, 2048: 4269, 4096: 5703}, DEGREES, (0.001, 0.001, 0),
                          "EPSG:4269+5703", "EPSG:4269"),
    "vertical_geokey_1_1": ({1024: 2, 2048: 4326, 4096: 5773}, DEGREES, (0.001, 0.001, 0),
                            "EPSG:4326+5773", "EPSG:4326"),
    "vertical_not_in_tables": ({1024: 1, 3072: 26910, 4096: 5999}, UTM, (30, 30, 0),
                               "EPSG:26910", None),
    "mollweide_esri_pe": ({1024: 1, 3072: 32767, 3073: "ESRI PE String = " + MOLLWEIDE},
                          (0, 0, 0, -1000000, 5000000, 0), (1000, 1000, 0), "ESRI:54009",
                          "EPSG:4326"),
    "wkt1_citation": ({1024: 1, 1026: LAEA_WKT1}, (0, 0, 0, 4000000, 3000000, 0), (100, 100, 0),
                      LAEA_WKT1, None),
    "wkt2_citation": ({1024: 1, 3072: 32767, 3073: ascii(pyproj.CRS("EPSG:32632").to_wkt())}, UTM,
                      (30, 30, 0), "EPSG:32632", None),
}


def write_case(folder: Path, name: str) -> Path:
    keys, tie, scale, _, _ = CASES[name]
    path = folder / f"{name}.tif"
    write_geotiff(path, {1025: 1, **keys}, tie=tie, scale=scale)
    if name == "vertical_geokey_1_1":
        # The same key as GeoTIFF 1.1 writes it: minor revision 1.
        import tifffile

        tags = key_tags({1025: 1, **keys})
        directory = list(tags[0][3])
        directory[2] = 1
        tags[0] = (tags[0][0], "H", len(directory), directory, True)
        import numpy as np

        tags += [(33550, "d", 3, list(map(float, scale)), True),
                 (33922, "d", 6, list(map(float, tie)), True)]
        tifffile.imwrite(path, np.zeros((4, 6), np.uint8), extratags=tags)
    return path


def orvoinfo(path: Path, *options: str) -> subprocess.CompletedProcess:
    return subprocess.run([str(ORVOINFO), *options, str(path)], capture_output=True, text=True)


def lonlat_system(name: str) -> pyproj.CRS:
    _, _, _, system, lonlat = CASES[name]
    crs = pyproj.CRS(system)
    if lonlat is not None:
        return pyproj.CRS(lonlat)
    return crs.sub_crs_list[0].geodetic_crs if crs.is_compound else crs.geodetic_crs


@needs_bridge
@pytest.mark.parametrize("name", sorted(CASES))
def test_corners_and_wkt_are_projs(tmp_path, name):
    path = write_case(tmp_path, name)
    _, tie, _, system, _ = CASES[name]
    run = orvoinfo(path, "--json")
    assert run.returncode == 0, run.stderr
    directory = json.loads(run.stdout)["directories"][0]
    jsonschema = pytest.importorskip("jsonschema")
    jsonschema.validate(json.loads(run.stdout), json.loads(SCHEMA.read_text()))
    corners = directory["corners"]
    assert "lonlat_problem" not in corners
    crs = pyproj.CRS(system)
    horizontal = crs.sub_crs_list[0] if crs.is_compound else crs
    to_lonlat = pyproj.Transformer.from_crs(horizontal, lonlat_system(name), always_xy=True)
    for corner in ("upper_left", "lower_right", "center"):
        point = corners[corner]
        lon, lat, *_ = to_lonlat.transform(point["x"], point["y"], tie[5])
        assert point["lon"] == pytest.approx(lon, abs=1e-9), corner
        assert point["lat"] == pytest.approx(lat, abs=1e-9), corner

    run = orvoinfo(path, "--wkt")
    assert run.returncode == 0, run.stderr
    assert pyproj.CRS(run.stdout).equals(crs, ignore_axis_order=True), run.stdout


@needs_bridge
@pytest.mark.parametrize(
    "name, key",
    [("mollweide_esri_pe", "PCSCitationGeoKey"), ("wkt1_citation", "GTCitationGeoKey"),
     ("wkt2_citation", "PCSCitationGeoKey")],
)
def test_systems_kept_in_citations(tmp_path, name, key):
    path = write_case(tmp_path, name)
    run = orvoinfo(path, "--json")
    directory = json.loads(run.stdout)["directories"][0]
    assert directory["crs_source"] == "citation"
    assert directory["crs_citation_key"] == key
    assert f"taken from the text of {key}" in run.stderr
    # PROJ's own PROJ.4 string of the system.
    proj4 = orvoinfo(path, "--proj4").stdout.strip()
    with pytest.warns(UserWarning):
        projs = pyproj.CRS(CASES[name][3]).to_proj4()
    assert proj4 == projs.replace(" +no_defs", "").replace(" +type=crs", "")
    report = orvoinfo(path).stdout
    assert f"PROJ.4 Definition: {proj4}\n" in report


@needs_bridge
def test_vertical_systems_in_report_and_json(tmp_path):
    known = orvoinfo(write_case(tmp_path, "navd88_over_utm"))
    assert "Vertical CS: 5703/NAVD88 height\n" in known.stdout
    assert "Vertical Datum: 5103/North American Vertical Datum 1988\n" in known.stdout
    vertical = json.loads(orvoinfo(write_case(tmp_path, "navd88_over_utm"), "--json").stdout)
    assert vertical["directories"][0]["vertical"] == {
        "code": 5703, "name": "NAVD88 height", "in_tables": True,
        "datum": {"code": 5103, "name": "North American Vertical Datum 1988"},
        "unit": {"code": 9001, "name": "metre", "to_meters": 1.0},
    }
    unknown = write_case(tmp_path, "vertical_not_in_tables")
    assert "Vertical CS: 5999 (not in the EPSG tables)\n" in orvoinfo(unknown).stdout
    directory = json.loads(orvoinfo(unknown, "--json").stdout)["directories"][0]
    assert directory["vertical"]["in_tables"] is False
    assert "vertical system is left out" in orvoinfo(unknown, "--wkt").stderr
    plain = write_geotiff(tmp_path / "plain.tif", {1024: 1, 1025: 1, 3072: 32633})
    assert json.loads(orvoinfo(plain, "--json").stdout)["directories"][0]["vertical"] is None


@needs_bridge
def test_geocentric_files_never_print_x_and_y_as_degrees(tmp_path):
    path = write_case(tmp_path, "geocentric_4978")
    report = orvoinfo(path, "--lonlat").stdout
    assert "at Z 4700000 of the tie point" in report
    assert "4000000d" not in report
    assert "+datum=WGS84" in orvoinfo(path, "--proj4").stdout or "+ellps=WGS84" in orvoinfo(
        path, "--proj4").stdout
    no_z = write_geotiff(tmp_path / "no_z.tif", {1024: 3, 1025: 1, 2048: 4978}, tie=None,
                         scale=None, matrix=(30, 0, 0, 4000000, 0, -30, 0, 1000000,
                                             0, 0, 0, 0, 0, 0, 0, 1))
    corners = json.loads(orvoinfo(no_z, "--json").stdout)["directories"][0]["corners"]
    assert corners["lonlat_z"] == {"z": 0.0, "from": "none (Z 0)"}


@needs_bridge
def test_python_package_shows_the_vertical_system(tmp_path):
    import orvo

    with orvo.open(write_case(tmp_path, "navd88_over_utm")) as f:
        vertical = f.info()["directories"][0]["vertical"]
    assert (vertical["code"], vertical["name"]) == (5703, "NAVD88 height")
    assert vertical["datum"]["name"] == "North American Vertical Datum 1988"
