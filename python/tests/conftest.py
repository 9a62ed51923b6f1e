"""Shared pieces of the orvo package's tests: the package from this source
tree, the build tree's tools, and GeoTIFF files written with tifffile."""

from __future__ import annotations

import json
import os
import subprocess
import sys
from pathlib import Path
from typing import Dict, Iterable, List, Optional, Sequence, Tuple, Union

import numpy as np
import pytest
import tifffile

PYTHON_DIR = Path(__file__).resolve().parent.parent
ROOT = PYTHON_DIR.parent
sys.path.insert(0, str(PYTHON_DIR))

BUILD = Path(os.environ.get("ORVO_BUILD_DIR", ROOT / "build"))
ORVOINFO = BUILD / "tools" / "orvoinfo"
CORPUS = ROOT / "fuzz" / "corpus" / "fuzz_tiff_file"

GEO_KEY_DIRECTORY, GEO_DOUBLES, GEO_ASCII = 34735, 34736, 34737
PIXEL_SCALE, TIE_POINT, TRANSFORMATION = 33550, 33922, 34264

KeyValue = Union[int, float, str, Sequence[int], Sequence[float]]


def key_tags(keys: Dict[int, KeyValue]) -> List[tuple]:
    """The three GeoTIFF tags of keys (id to value), as tifffile's extratags.
    Ints are SHORT, floats DOUBLE, texts ASCII; a list of ints is a SHORT
    key of several values, a list of floats a DOUBLE key of several."""
    entries: List[int] = []
    doubles: List[float] = []
    ascii_text = ""
    for key in sorted(keys):
        value = keys[key]
        if isinstance(value, str):
            entries += [key, GEO_ASCII, len(value) + 1, len(ascii_text)]
            ascii_text += value + "|"
        elif isinstance(value, float):
            entries += [key, GEO_DOUBLES, 1, len(doubles)]
            doubles.append(value)
        elif isinstance(value, int):
            entries += [key, 0, 1, value]
        elif all(isinstance(v, float) for v in value):
            entries += [key, GEO_DOUBLES, len(value), len(doubles)]
            doubles += list(value)
        else:
            entries += [key, GEO_KEY_DIRECTORY, len(value), 0]  # offset set below
    # SHORT arrays go behind the entries, in the directory tag itself.
    shorts: List[int] = []
    header = 4
    count = len(entries) // 4
    for i in range(count):
        key, location, n, _ = entries[4 * i : 4 * i + 4]
        if location == GEO_KEY_DIRECTORY:
            entries[4 * i + 3] = header + 4 * count + len(shorts)
            shorts += list(keys[key])  # type: ignore[arg-type]
    directory = [1, 1, 0, count] + entries + shorts
    tags = [(GEO_KEY_DIRECTORY, "H", len(directory), directory, True)]
    if doubles:
        tags.append((GEO_DOUBLES, "d", len(doubles), doubles, True))
    if ascii_text:
        tags.append((GEO_ASCII, "s", 0, ascii_text, True))
    return tags


def write_geotiff(
    path: Path,
    keys: Dict[int, KeyValue],
    tie: Optional[Sequence[float]] = (0, 0, 0, 450000, 4000000, 0),
    scale: Optional[Sequence[float]] = (30, 30, 0),
    matrix: Optional[Sequence[float]] = None,
    shape: Tuple[int, int] = (4, 6),
) -> Path:
    tags = key_tags(keys) if keys else []
    if scale is not None:
        tags.append((PIXEL_SCALE, "d", len(scale), list(map(float, scale)), True))
    if tie is not None:
        tags.append((TIE_POINT, "d", len(tie), list(map(float, tie)), True))
    if matrix is not None:
        tags.append((TRANSFORMATION, "d", 16, list(map(float, matrix)), True))
    tifffile.imwrite(path, np.zeros(shape, np.uint8), extratags=tags)
    return path


UTM33N = {1024: 1, 1025: 1, 1026: "UTM 33N", 3072: 32633}


def orvoinfo_json(paths: Iterable[Path], *options: str) -> Tuple[List[str], int]:
    """The lines orvoinfo --json prints for paths, and its exit status."""
    run = subprocess.run(
        [str(ORVOINFO), "--json", *options, *map(str, paths)],
        capture_output=True,
        text=True,
    )
    return run.stdout.splitlines(), run.returncode


def bridge_available() -> bool:
    import orvo._lib

    try:
        orvo._lib.bridge()
    except ImportError:
        return False
    return True


needs_bridge = pytest.mark.skipif(
    not bridge_available(), reason="the PROJ bridge library is not built"
)


@pytest.fixture
def utm_file(tmp_path: Path) -> Path:
    return write_geotiff(tmp_path / "utm.tif", UTM33N)


def loads(line: str) -> dict:
    return json.loads(line)
