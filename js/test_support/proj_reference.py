"""Reference points for the agreement check of the JavaScript package:
for every code of pcs.csv that PROJ can compute, points over the code's
area of use projected by PROJ (pyproj) from the code's own geographic
system, without any datum change.

    python3 proj_reference.py PCS_CSV OUT_JSON

Each entry: code, method (PROJ's name of the conversion), proj_string
(PROJ's own PROJ.4 form of the system, which loses some), to_meter (the
unit of the projected axes in metres), and points [lon, lat, x, y] with
lon/lat in degrees from Greenwich and x/y in the system's axis units,
east-or-west axis first.  Codes PROJ cannot compute are listed with the
reason under "not_computable".
"""
import csv
import json
import math
import multiprocessing
import sys
import warnings

from pyproj import CRS, Transformer

FRACTIONS = (0.1, 0.5, 0.9)


def degrees_per_unit(factor):
    return math.degrees(factor)


def origin(crs):
    """The first longitude and latitude parameters of the conversion, in degrees."""
    lon = lat = 0.0
    found_lon = found_lat = False
    for param in crs.coordinate_operation.params:
        value = param.value
        if param.unit_category == "angular":
            value = math.degrees(value * param.unit_conversion_factor)
        if param.name.startswith("Longitude") and not found_lon:
            lon, found_lon = value, True
        elif param.name.startswith("Latitude") and not found_lat:
            lat, found_lat = value, True
    return lon, lat


def reference(code):
    try:
        crs = CRS.from_epsg(code)
    except Exception as e:  # PROJ's database lacks it
        return {"code": code, "not_computable": f"PROJ has no EPSG:{code} ({e.__class__.__name__})"}
    if not crs.is_projected:
        return {"code": code, "not_computable": "not a projected system in PROJ"}
    area = crs.area_of_use
    geod = crs.geodetic_crs
    if area is None or geod is None:
        return {"code": code, "not_computable": "no area of use"}
    pm = geod.prime_meridian
    pm_degrees = pm.longitude * degrees_per_unit(pm.unit_conversion_factor)
    angle = degrees_per_unit(geod.axis_info[0].unit_conversion_factor)
    try:
        forward = Transformer.from_crs(geod, crs, always_xy=True)
    except Exception as e:
        return {"code": code, "not_computable": f"no transformation ({e})"}
    west, south, east, north = area.bounds
    if west < -180.0 or south < -90.0:
        # No extent in PROJ's database: a box around the origin.
        lon0, lat0 = origin(crs)
        west, south, east, north = lon0 - 2.0, max(lat0 - 2.0, -85.0), lon0 + 2.0, min(lat0 + 2.0, 85.0)
    if east < west:
        east += 360.0
    points = []
    for fx in FRACTIONS:
        for fy in FRACTIONS:
            lon = west + fx * (east - west)
            if lon > 180.0:
                lon -= 360.0
            lat = south + fy * (north - south)
            with warnings.catch_warnings():
                warnings.simplefilter("ignore")
                x, y = forward.transform((lon - pm_degrees) / angle, lat / angle, errcheck=False)
            if math.isfinite(x) and math.isfinite(y):
                points.append([lon, lat, x, y])
    if not points:
        return {"code": code, "not_computable": "PROJ gives no finite point"}
    method = crs.coordinate_operation.method_name if crs.coordinate_operation else "?"
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            own = crs.to_proj4()
        except Exception:
            own = None
    return {"code": code, "method": method, "proj_string": own,
            "to_meter": crs.axis_info[0].unit_conversion_factor, "points": points}


def main():
    with open(sys.argv[1], newline="") as f:
        rows = csv.reader(f)
        next(rows)
        codes = [int(row[0]) for row in rows if row and row[0].isdigit()]
    with multiprocessing.Pool(2) as pool:
        entries = pool.map(reference, codes, chunksize=64)
    with open(sys.argv[2], "w") as f:
        json.dump(entries, f)


if __name__ == "__main__":
    main()
