"""Writes the GeoTIFF corpus of the JavaScript package's tests and
benchmark with tifffile: small images whose GeoTIFF tags cover projected
and geographic EPSG codes, user-defined projections with parameter keys,
citations, tie points with pixel scales and transformation matrices.

    python3 make_corpus.py OUTDIR [PCS_CSV]

Every tenth projected code of pcs.csv is one file, so the corpus follows
the tables it is tested against.
"""
import csv
import os
import sys

import numpy
import tifffile

SHORT, DOUBLE, ASCII = 3, 12, 2


def directory(entries):
    """A GeoKeyDirectoryTag of (key, location, count, value_or_offset)."""
    out = [1, 1, 0, len(entries)]
    for entry in sorted(entries):
        out.extend(entry)
    return out


def write(path, keys, doubles=(), text=None, tie=None, scale=None, matrix=None, size=(5, 7)):
    tags = [(34735, SHORT, len(keys), keys, False)]
    if doubles:
        tags.append((34736, DOUBLE, len(doubles), list(doubles), False))
    if text is not None:
        tags.append((34737, ASCII, 0, text, False))
    if scale is not None:
        tags.append((33550, DOUBLE, len(scale), scale, False))
    if tie is not None:
        tags.append((33922, DOUBLE, len(tie), tie, False))
    if matrix is not None:
        tags.append((34264, DOUBLE, len(matrix), matrix, False))
    image = numpy.zeros(size, dtype=numpy.uint8)
    tifffile.imwrite(path, image, extratags=tags, photometric="minisblack")


def projected_codes(pcs_csv):
    with open(pcs_csv, newline="") as f:
        rows = csv.reader(f)
        next(rows)
        return [int(row[0]) for row in rows if row and row[0].isdigit()]


def main():
    out = sys.argv[1]
    here = os.path.dirname(os.path.abspath(__file__))
    pcs_csv = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "../../data/epsg_csv/pcs.csv")
    os.makedirs(out, exist_ok=True)
    n = 0

    def name(label):
        nonlocal n
        n += 1
        return os.path.join(out, f"{n:04d}_{label}.tif")

    for i, code in enumerate(projected_codes(pcs_csv)[::10]):
        citation = f"EPSG {code}|"
        keys = directory([(1024, 0, 1, 1), (1025, 0, 1, 1 + i % 2),
                          (1026, 34737, len(citation), 0), (3072, 0, 1, code)])
        write(name(f"pcs{code}"), keys, text=citation, tie=[0, 0, 0, 1000.0 * i, 5e6, 0],
              scale=[10.0 + i % 7, 10.0 + i % 5, 0])
    for code in (4326, 4269, 4267, 4230, 4807, 4277, 4301):
        keys = directory([(1024, 0, 1, 2), (1025, 0, 1, 1), (2048, 0, 1, code)])
        write(name(f"gcs{code}"), keys, tie=[0.5, 0.5, 0, -10.0, 50.0, 0], scale=[0.01, 0.02, 0])
    # User-defined projections: Lambert conformal conic in US feet on
    # NAD83, transverse Mercator on a user-defined ellipsoid, a polar
    # stereographic with a matrix, and a geographic system on its own datum.
    text = "custom lcc|NAD83|"
    write(name("user_lcc"),
          directory([(1024, 0, 1, 1), (1026, 34737, 11, 0), (2048, 0, 1, 4269),
                     (2049, 34737, 6, 11), (3072, 0, 1, 32767), (3074, 0, 1, 32767),
                     (3075, 0, 1, 8), (3076, 0, 1, 9003), (3078, 34736, 1, 0),
                     (3079, 34736, 1, 1), (3084, 34736, 1, 2), (3085, 34736, 1, 3),
                     (3086, 34736, 1, 4), (3087, 34736, 1, 5)]),
          doubles=[33.0, 45.0, -96.0, 23.0, 1968500.0, 0.0], text=text,
          tie=[0, 0, 0, 1e6, 2e6, 0], scale=[100, 100, 0])
    write(name("user_tm_ellipsoid"),
          directory([(1024, 0, 1, 1), (2048, 0, 1, 32767), (2050, 0, 1, 32767),
                     (2054, 0, 1, 9102), (2056, 0, 1, 32767), (2057, 34736, 1, 0),
                     (2059, 34736, 1, 1), (3072, 0, 1, 32767), (3074, 0, 1, 32767),
                     (3075, 0, 1, 1), (3076, 0, 1, 9001), (3080, 34736, 1, 2),
                     (3081, 34736, 1, 3), (3082, 34736, 1, 4), (3083, 34736, 1, 5),
                     (3092, 34736, 1, 6)]),
          doubles=[6378206.4, 294.9786982, 9.0, 0.0, 500000.0, 0.0, 0.9996],
          tie=[0, 0, 0, 400000, 100000, 0], scale=[25, 25, 0])
    write(name("user_polar_matrix"),
          directory([(1024, 0, 1, 1), (2048, 0, 1, 4326), (3072, 0, 1, 32767),
                     (3074, 0, 1, 32767), (3075, 0, 1, 15), (3076, 0, 1, 9001),
                     (3081, 34736, 1, 0), (3095, 34736, 1, 1), (3092, 34736, 1, 2),
                     (3082, 34736, 1, 3), (3083, 34736, 1, 3)]),
          doubles=[90.0, -45.0, 0.994, 2e6],
          matrix=[250, 10, 0, -2e6, 5, -250, 0, 2e6, 0, 0, 0, 0, 0, 0, 0, 1])
    write(name("user_geographic"),
          directory([(1024, 0, 1, 2), (2048, 0, 1, 32767), (2050, 0, 1, 6326),
                     (2051, 0, 1, 8901), (2054, 0, 1, 9102)]),
          tie=[0, 0, 0, 100, 10, 0], scale=[0.25, 0.25, 0])
    # No model tags: no corners.
    write(name("no_model"), directory([(1024, 0, 1, 1), (3072, 0, 1, 32633)]))
    print(f"corpus: {n} files in {out}")


if __name__ == "__main__":
    main()
