"""Malformed files never crash the interpreter: every seed of the TIFF
fuzzing corpus, and deterministic mutations of each, through open and
everything a GeoTIFF object reads.  Each file either reads or raises
orvo.Error, and its catalogue row as pickle data holds the objects of its
JSON text.  The run is a child process, so a crash shows as its status."""

from __future__ import annotations

import subprocess
import sys
import textwrap

from conftest import CORPUS, PYTHON_DIR, bridge_available

DRIVER = textwrap.dedent(
    """
    import json, random, sys, tempfile, os
    sys.path.insert(0, sys.argv[1])
    import orvo
    with_info = sys.argv[2] == "1"
    seeds = [open(p, "rb").read() for p in sys.argv[3:]]
    rng = random.Random(2027)
    def variants(data):
        yield data
        for _ in range(400):
            b = bytearray(data)
            for _ in range(rng.randint(1, 8)):
                i = rng.randrange(len(b))
                b[i] = rng.choice([0, 0xFF, 0x7F, 0x80, rng.randrange(256)])
            yield bytes(b)
        for cut in range(0, len(data), max(1, len(data) // 40)):
            yield data[:cut]
    outcomes = {"read": 0, "error": 0}
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "case.tif")
        for seed in seeds:
            for case in variants(seed):
                with open(path, "wb") as out:
                    out.write(case)
                try:
                    with orvo.open(path) as f:
                        f.keys; f.model_tags; f.definition; f.proj4; f.epsg
                        try:
                            f.corners()
                            f.pixel_to_model([0.0, 1.0], [2.0, 3.0])
                            f.model_to_pixel([0.0, 1.0], [2.0, 3.0])
                        except orvo.Error:
                            pass
                        if with_info:
                            f.info()
                    outcomes["read"] += 1
                except orvo.Error:
                    outcomes["error"] += 1
                if with_info:
                    from orvo import _catalog
                    # The row as pickle data holds the objects of its JSON
                    # text (repr tells 1 from 1.0 and -0.0 from 0.0).
                    row = json.loads(_catalog.row_text(path))
                    if _catalog._bridge_calls().rows is not None:
                        (loaded,) = _catalog.load_rows(_catalog.chunk_rows([path]))
                        assert repr(loaded) == repr(row), path
    print(outcomes["read"], outcomes["error"])
    """
)


def test_fuzz_corpus_and_mutations_read_or_raise():
    seeds = sorted(str(p) for p in CORPUS.iterdir())
    assert seeds
    run = subprocess.run(
        [sys.executable, "-c", DRIVER, str(PYTHON_DIR), "1" if bridge_available() else "0", *seeds],
        capture_output=True,
        text=True,
        timeout=600,
    )
    assert run.returncode == 0, run.stderr[-2000:]
    read, errors = map(int, run.stdout.split())
    assert read > 0 and errors > 0
