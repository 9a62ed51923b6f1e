#!/usr/bin/env python3
"""The Python package against the tools and against itself:

  1. [orvo.open(p).info() for p in paths] over 1,000 files vs one
     orvoinfo --json over the same files (target <= 1.5);
  2. orvo.catalog with 8 threads vs 1 thread on the same files (>= 5),
     yielding dicts and writing JSON Lines (the dicts are loaded from the
     bridge's pickle data in the interpreter, which holds the GIL: the
     time per row of that, against json.loads of the same rows, is printed
     too, as it bounds the rows per second of any number of threads);
  3. pixel_to_model on a 1,000,000-point array vs a Python loop calling it
     on scalars (>= 50; the loop runs over 20,000 points and is scaled).

    python3 bench/python_bench.py BUILD_DIR [REPETITIONS]

The files are written with tifffile over 40 projected and geographic
systems (no file repeats its neighbour's).  Each measurement runs once to
warm the caches, then REPETITIONS times, the two sides taking turns; the
medians and the ratios are printed, the ratios as "figure:" lines.
"""

import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np
import tifffile

ROOT = Path(__file__).resolve().parent.parent
build = Path(sys.argv[1]).resolve() if len(sys.argv) > 1 else ROOT / "build"
reps = int(sys.argv[2]) if len(sys.argv) > 2 else 5
os.environ["ORVO_LIBRARY_PATH"] = str(build) + os.pathsep + str(build / "proj")
sys.path.insert(0, str(ROOT / "python"))
import orvo  # noqa: E402

CODES = [32601 + 2 * i for i in range(20)] + [32701 + 3 * i for i in range(10)]
CODES += [4326, 4269, 4258, 4267, 4283, 4167, 4612, 4230, 4277, 4314]


def write_files(folder, count):
    paths = []
    for i in range(count):
        code = CODES[i % len(CODES)]
        geographic = code < 10000
        keys = [1, 1, 0, 3, 1024, 0, 1, 2 if geographic else 1, 1025, 0, 1, 1,
                2048 if geographic else 3072, 0, 1, code]
        tie = (0, 0, 0, 10.0, 50.0, 0) if geographic else (0, 0, 0, 400000.0 + i, 5000000.0, 0)
        scale = (0.001, 0.001, 0) if geographic else (30, 30, 0)
        path = Path(folder) / f"f{i:04d}.tif"
        tifffile.imwrite(path, np.zeros((8, 8), np.uint8), extratags=[
            (34735, "H", len(keys), keys, True),
            (33550, "d", 3, scale, True),
            (33922, "d", 6, tie, True),
        ])
        paths.append(str(path))
    return paths


def measure(sides):
    """Median seconds of each named side, taking turns."""
    times = {name: [] for name in sides}
    for name, run in sides.items():
        run()
    for _ in range(reps):
        for name, run in sides.items():
            start = time.perf_counter()
            run()
            times[name].append(time.perf_counter() - start)
    return {name: statistics.median(t) for name, t in times.items()}


def report(label, medians, candidate, baseline, target):
    c, b = medians[candidate], medians[baseline]
    print(f"  {candidate:<34} {c * 1e3:12.2f} ms")
    print(f"  {baseline:<34} {b * 1e3:12.2f} ms")
    print(f"figure: {label}: {c / b if target.startswith('<=') else b / c:.3f} ({target})")


with tempfile.TemporaryDirectory() as folder:
    paths = write_files(folder, 1000)
    orvoinfo = str(build / "tools" / "orvoinfo")
    print(f"Python package, {reps} repetitions, 1,000 files of {len(CODES)} systems:")

    def python_info():
        for p in paths:
            with orvo.open(p) as f:
                f.info()

    def tool_info():
        subprocess.run([orvoinfo, "--json", *paths], check=True, stdout=subprocess.DEVNULL)

    medians = measure({"orvo.open(p).info() x 1000": python_info,
                       "orvoinfo --json (1000 files)": tool_info})
    report("python info() vs orvoinfo --json over 1,000 files", medians,
           "orvo.open(p).info() x 1000", "orvoinfo --json (1000 files)", "<= 1.5")

    medians = measure({"catalog, 8 threads": lambda: sum(1 for _ in orvo.catalog(paths, threads=8)),
                       "catalog, 1 thread": lambda: sum(1 for _ in orvo.catalog(paths, threads=1))})
    report("catalog speed-up, 8 threads vs 1 (rows as dicts)", medians, "catalog, 8 threads",
           "catalog, 1 thread", ">= 5")
    from orvo import _catalog

    chunks = [paths[i : i + 16] for i in range(0, len(paths), 16)]
    texts = [_catalog.chunk_lines(c) for c in chunks]
    data = [_catalog.chunk_rows(c) for c in chunks]
    medians = measure({
        "json.loads of the rows": lambda: [json.loads(line) for t in texts for line in t.splitlines()],
        "rows loaded from pickle data": lambda: [_catalog.load_rows(d) for d in data],
    })
    for name, seconds in medians.items():
        print(f"  {name:<34} {seconds * 1e6 / len(paths):12.2f} us per row (holding the GIL)")
    print("figure: rows in the interpreter, json.loads vs pickle data: "
          f"{medians['json.loads of the rows'] / medians['rows loaded from pickle data']:.3f}")

    out = os.path.join(folder, "catalog.jsonl")
    medians = measure({"catalog jsonl, 8 threads": lambda: orvo.catalog(paths, threads=8, jsonl=out),
                       "catalog jsonl, 1 thread": lambda: orvo.catalog(paths, threads=1, jsonl=out)})
    # Each run ends with the file written out to the disk (fsync), the same
    # time for any number of threads.
    report("catalog speed-up, 8 threads vs 1 (JSON Lines file, synced to disk)", medians,
           "catalog jsonl, 8 threads", "catalog jsonl, 1 thread", ">= 5")

    with orvo.open(paths[0]) as f:
        cols = np.random.default_rng(1).uniform(0, 1000, 1_000_000)
        rows = np.random.default_rng(2).uniform(0, 1000, 1_000_000)
        loop_points = 20_000

        def vectorized():
            f.pixel_to_model(cols, rows)

        def loop():
            for c, r in zip(cols[:loop_points].tolist(), rows[:loop_points].tolist()):
                f.pixel_to_model(c, r)

        medians = measure({"pixel_to_model, 1e6-point array": vectorized,
                           "scalar loop, 20,000 points": loop})
        medians["scalar loop, scaled to 1e6 points"] = (
            medians["scalar loop, 20,000 points"] * len(cols) / loop_points)
        report("pixel_to_model array vs scalar loop, 1,000,000 points", medians,
               "pixel_to_model, 1e6-point array", "scalar loop, scaled to 1e6 points", ">= 50")
