"""info() against orvoinfo --json, and catalogues in threads and on a Dask
cluster of worker processes."""

from __future__ import annotations

import json
import os
import threading
import time

import pytest

import orvo
from conftest import CORPUS, PYTHON_DIR, UTM33N, orvoinfo_json, write_geotiff
from test_geotiff import KEY_FILES, ROTATED

ODD_FILES = {
    "no georeferencing": dict(keys=UTM33N, tie=None, scale=None),
    "rotated matrix": dict(keys=UTM33N, matrix=ROTATED),
    "outside the projection": dict(keys=UTM33N, tie=(0, 0, 0, 9e7, 9e7, 0)),
    "unknown code": dict(keys={1024: 1, 3072: 32000}),
    "model tags only": dict(keys={}),
}


def make_files(folder):
    paths = []
    for i, keys in enumerate(KEY_FILES.values()):
        paths.append(write_geotiff(folder / f"k{i}.tif", keys))
    for i, spec in enumerate(ODD_FILES.values()):
        spec = dict(spec)
        paths.append(write_geotiff(folder / f"o{i}.tif", spec.pop("keys"), **spec))
    return paths + sorted(CORPUS.iterdir())


def test_info_is_orvoinfos_json_object(tmp_path):
    checked = 0
    for path in make_files(tmp_path):
        lines, _ = orvoinfo_json([path])
        try:
            with orvo.open(path) as f:
                info = f.info()
                definition = f.definition
                corners = f.corners()
        except orvo.Error:
            assert lines == [], path
            continue
        assert lines, path
        assert info == json.loads(lines[0]), path
        directory = info["directories"][0]
        assert definition == directory["definition"], path
        assert (corners is None) == (directory["corners"] is None)
        if corners is not None:
            for name, corner in corners.items():
                for member in ("pixel", "line", "x", "y"):
                    assert corner[member] == directory["corners"][name][member]
        checked += 1
    assert checked >= len(KEY_FILES) + len(ODD_FILES)


def test_info_of_other_directories_and_of_files_without_geotiff_tags(tmp_path):
    import numpy as np
    import tifffile

    path = tmp_path / "two.tif"
    with tifffile.TiffWriter(path) as tif:
        tif.write(np.zeros((2, 2), np.uint8))
        from conftest import key_tags

        tif.write(np.zeros((3, 5), np.uint8), extratags=key_tags(UTM33N))
    with pytest.raises(orvo.Error, match="no GeoTIFF tags"):
        orvo.open(path).info()
    with orvo.open(path, directory=1) as f:
        info = f.info()
    lines, status = orvoinfo_json([path], "--dir", "1")
    assert status == 0 and info == json.loads(lines[0])
    assert info["directories"][0]["index"] == 1


def test_corners_in_longitude_latitude(utm_file):
    with orvo.open(utm_file) as f:
        corners = f.corners(lonlat=True)
    assert corners["upper_left"]["lon"] == pytest.approx(14.444225670428752, abs=1e-9)
    assert set(corners) == {"upper_left", "lower_left", "upper_right", "lower_right", "center"}


def test_catalog_in_threads_keeps_the_order_and_every_row(tmp_path):
    paths = make_files(tmp_path)
    bad = tmp_path / "broken.tif"
    bad.write_bytes(b"II*\0garbage")
    paths.insert(3, bad)
    paths.insert(5, tmp_path / "missing.tif")
    rows = list(orvo.catalog(paths, threads=4))
    assert [row["file"] for row in rows] == [str(p) for p in paths]
    for path, row in zip(paths, rows):
        lines, _ = orvoinfo_json([path])
        if lines:
            assert row == json.loads(lines[0])
        else:
            assert row["error"].startswith(f"{path}: ")
    assert rows[5]["error"] == f"{tmp_path / 'missing.tif'}: No such file or directory"
    # A name that is not UTF-8 keeps its bytes beside the text, as
    # orvoinfo --json writes names.
    odd = os.fsdecode(os.fsencode(str(tmp_path)) + b"/\xff.tif")
    (row,) = orvo.catalog([odd])
    assert row["file"] == str(tmp_path) + "/\ufffd.tif"
    assert row["file_hex"] == (os.fsencode(str(tmp_path)) + b"/\xff.tif").hex()
    assert row["error"].endswith("No such file or directory")


@pytest.mark.parametrize("reading", ["row queue", "chunk calls"])
def test_catalog_reads_in_several_threads(tmp_path, monkeypatch, reading):
    # Four threads read at once: each waits at a barrier of four before it
    # reads.  The threads read from the bridge's row queue, or (a bridge
    # without one) make a call per chunk of paths.
    import orvo._catalog as catalog_module

    paths = [write_geotiff(tmp_path / f"t{i}.tif", UTM33N) for i in range(128)]
    seen = set()
    gate = threading.Barrier(4, timeout=20)

    def recording(original):
        def read(*args):
            me = threading.get_ident()
            if me not in seen:
                seen.add(me)
                gate.wait()
            return original(*args)

        return read

    calls = catalog_module._bridge_calls()
    if reading == "row queue":
        calls = calls._replace(queue_work=recording(calls.queue_work))
    else:
        calls = calls._replace(queue_new=None)
        # Rows are read as pickle data where the bridge gives it, else as JSON.
        for name in ("chunk_rows", "chunk_lines"):
            monkeypatch.setattr(catalog_module, name, recording(getattr(catalog_module, name)))
    monkeypatch.setattr(catalog_module, "_calls", calls)
    rows = list(orvo.catalog(paths, threads=4))
    assert [row["file"] for row in rows] == [str(p) for p in paths]
    assert len(seen) == 4


def test_a_catalogue_given_up_or_failing_leaves_its_threads_ready(tmp_path):
    files = [write_geotiff(tmp_path / f"g{i}.tif", UTM33N) for i in range(8)]
    paths = files * 40
    rows = orvo.catalog(paths, threads=4)
    assert next(rows)["file"] == str(files[0])
    rows.close()

    def failing():
        yield from paths[:50]
        raise RuntimeError("the paths ran out")

    with pytest.raises(RuntimeError, match="the paths ran out"):
        list(orvo.catalog(failing(), threads=4))
    assert [row["file"] for row in orvo.catalog(paths, threads=4)] == [str(p) for p in paths]


def test_catalogues_of_many_thread_counts_at_once_all_end(tmp_path):
    # A few sets of reading threads are kept; a catalogue still running on
    # a set that a later catalogue replaced goes on to its end.
    files = [write_geotiff(tmp_path / f"m{i}.tif", UTM33N) for i in range(4)]
    paths = files * 150
    expected = [str(p) for p in paths]
    results = {}

    def run():
        catalogues = {n: orvo.catalog(paths, threads=n) for n in range(1, 7)}
        for n, rows in catalogues.items():
            results[n] = [next(rows)["file"]]
        for n, rows in catalogues.items():
            results[n] += [row["file"] for row in rows]

    worker = threading.Thread(target=run, daemon=True)
    worker.start()
    worker.join(60)
    assert not worker.is_alive(), "a catalogue waited for threads that had been replaced"
    assert results == {n: expected for n in range(1, 7)}


@pytest.mark.skipif(not hasattr(os, "fork"), reason="no fork")
def test_a_forked_child_catalogues_with_threads_of_its_own(tmp_path):
    paths = [write_geotiff(tmp_path / f"k{i}.tif", UTM33N) for i in range(40)]
    expected = [row["file"] for row in orvo.catalog(paths, threads=2)]
    child = os.fork()
    if child == 0:
        try:
            rows = [row["file"] for row in orvo.catalog(paths, threads=2)]
            os._exit(0 if rows == expected else 1)
        finally:
            os._exit(2)
    for _ in range(200):
        done, status = os.waitpid(child, os.WNOHANG)
        if done:
            break
        time.sleep(0.05)
    else:
        os.kill(child, 9)
        os.waitpid(child, 0)
        pytest.fail("the child's catalogue waited for its parent's threads")
    assert os.waitstatus_to_exitcode(status) == 0


def test_catalog_jsonl_is_orvoinfos_output(tmp_path):
    paths = make_files(tmp_path)
    out = tmp_path / "out.jsonl"
    assert orvo.catalog(paths, threads=3, jsonl=out) == len(paths)
    lines, _ = orvoinfo_json(paths)
    written = out.read_text(encoding="utf-8").splitlines()
    readable = [line for line in written if '"error":' not in line]
    assert readable == lines
    assert not [p for p in tmp_path.iterdir() if p.name.startswith(".orvo-")]


def test_catalog_on_a_cluster_of_two_worker_processes(tmp_path, monkeypatch):
    distributed = pytest.importorskip("distributed")
    folder = tmp_path / "files"
    folder.mkdir()
    paths = [
        write_geotiff(folder / f"c{i:03d}.tif", {1024: 1, 3072: 32601 + i % 60}, tie=(0, 0, 0, 4e5 + i, 5e6, 0))
        for i in range(200)
    ]
    (folder / "c100.tif").write_bytes(b"not a TIFF at all")
    monkeypatch.setenv("PYTHONPATH", str(PYTHON_DIR) + os.pathsep + os.environ.get("PYTHONPATH", ""))
    with distributed.LocalCluster(
        n_workers=2, threads_per_worker=2, processes=True, dashboard_address=None
    ) as cluster, distributed.Client(cluster) as client:
        rows = list(orvo.catalog(paths, client=client, partition_size=16))
        out = tmp_path / "cluster.jsonl"
        assert orvo.catalog(paths, client=client, jsonl=out) == 200
    lines, status = orvoinfo_json(paths)
    assert status == 1 and len(lines) == 199
    assert set(rows[100]) == {"schema", "file", "error"}
    assert rows[100]["file"] == str(paths[100])
    # The reason, with libtiff's own words about the file.
    assert rows[100]["error"].startswith(f"{paths[100]}: not a TIFF file (Not a TIFF")
    assert [r for i, r in enumerate(rows) if i != 100] == [json.loads(line) for line in lines]
    written = out.read_text(encoding="utf-8").splitlines()
    assert written[:100] + written[101:] == lines
