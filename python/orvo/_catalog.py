"""Catalogues of many files: one ``orvoinfo --json`` object per file, read
in threads, or on a Dask cluster through ``dask.bag``."""

from __future__ import annotations

import collections
import ctypes
import concurrent.futures
import json
import os
import tempfile
import threading
from typing import Any, Deque, Dict, Iterable, Iterator, List, Optional, Sequence, Union

PathLike = Union[str, "os.PathLike[str]"]


_calls: Optional[tuple] = None


def _bridge_calls() -> tuple:
    # The bridge's functions, looked up once: the part of a row that holds
    # the GIL limits how far threads speed a catalogue up.
    global _calls
    if _calls is None:
        from . import _lib

        bridge = _lib.bridge()
        quick = _lib.bridge_quick
        _calls = (bridge.ORVOProjInfoJSONLines, quick.ORVOProjFree, quick.ORVOProjLastError)
    return _calls


def _check_directory(directory: Any) -> int:
    if not isinstance(directory, int) or isinstance(directory, bool) or directory < 0:
        raise ValueError("directory must be a non-negative integer")
    # Past the largest directory number TIFF files have, all are absent.
    return min(directory, 1 << 31)


def chunk_lines(paths: Sequence[PathLike], directory: int = 0) -> bytes:
    """The rows of paths as JSON Lines (one line each, in order), read in
    one call into the bridge without the GIL: each line the file's
    ``orvoinfo --json`` object, or one with an ``error`` member.  Each
    call gives up and takes back the GIL, which costs a hand-over whenever
    other threads wait for it, so rows are read a chunk at a time."""
    make_lines, free, last_error = _calls or _bridge_calls()
    count = len(paths)
    names = (ctypes.c_char_p * count)(
        *[os.fsencode(p if isinstance(p, str) else os.fspath(p)) for p in paths]
    )
    pointer = make_lines(names, count, directory)
    if not pointer:
        raise MemoryError("orvo: " + last_error().decode("utf-8", "replace"))
    try:
        return ctypes.string_at(pointer)
    finally:
        free(pointer)


def row_text(path: PathLike, directory: int = 0) -> str:
    """The JSON text of one file's row (see :func:`chunk_lines`)."""
    return chunk_lines([path], _check_directory(directory)).decode("utf-8").rstrip("\n")


def _rows(lines: bytes) -> List[Dict[str, Any]]:
    return [json.loads(line) for line in lines.splitlines()]


# The threads stay for the next catalogue of the same number of threads:
# the library keeps the names and systems it read per thread, so a
# thread's later files of a system cost less than its first.
_pool_lock = threading.Lock()
_pools: Dict[int, concurrent.futures.ThreadPoolExecutor] = {}


def _thread_pool(threads: int) -> concurrent.futures.ThreadPoolExecutor:
    with _pool_lock:
        pool = _pools.get(threads)
        if pool is None:
            # A few sizes are kept; an unusual one replaces the oldest.
            if len(_pools) >= 4:
                oldest = next(iter(_pools))
                _pools.pop(oldest).shutdown(wait=False)
            pool = concurrent.futures.ThreadPoolExecutor(
                max_workers=threads, thread_name_prefix="orvo-catalog"
            )
            _pools[threads] = pool
        return pool


def _in_threads(paths: Iterable[PathLike], directory: int, threads: int) -> Iterator[bytes]:
    # Paths go to the threads in small chunks, and at most a few chunks per
    # thread wait at a time: a catalogue of millions of paths holds only a
    # window of them, and yields their lines in order.
    pool = _thread_pool(threads)
    window = 4 * threads
    chunk = 16
    pending: Deque[concurrent.futures.Future] = collections.deque()
    batch: List[PathLike] = []
    for path in paths:
        batch.append(path)
        if len(batch) == chunk:
            pending.append(pool.submit(chunk_lines, batch, directory))
            batch = []
            if len(pending) >= window:
                yield pending.popleft().result()
    if batch:
        pending.append(pool.submit(chunk_lines, batch, directory))
    while pending:
        yield pending.popleft().result()


def _partition_lines(paths: List[str], directory: int) -> List[bytes]:
    # Runs on a Dask worker: a partition of paths to its JSON Lines.
    return [chunk_lines(paths[i : i + 64], directory) for i in range(0, len(paths), 64)]


def _on_cluster(
    paths: Sequence[PathLike], directory: int, client: Any, partition_size: Optional[int]
) -> Iterator[bytes]:
    import dask.bag

    names = [os.fsdecode(os.fspath(p)) for p in paths]
    if not names:
        return
    workers = max(1, len(client.scheduler_info().get("workers", {})))
    size = partition_size or max(1, min(1000, -(-len(names) // (4 * workers))))
    bag = dask.bag.from_sequence(names, partition_size=size)
    parts = bag.map_partitions(_partition_lines, directory).to_delayed()
    futures = client.compute(parts)
    # Partitions are gathered in order while later ones still run.
    for future in futures:
        yield from future.result()


def catalog(
    paths: Iterable[PathLike],
    client: Any = None,
    threads: Optional[int] = None,
    *,
    directory: int = 0,
    jsonl: Optional[PathLike] = None,
    partition_size: Optional[int] = None,
) -> Union[Iterator[Dict[str, Any]], int]:
    """One ``info()`` dict per path, in the order of ``paths``.

    Files are read in ``threads`` threads (default: the CPU count); with a
    ``distributed.Client`` the paths are split into partitions of a
    ``dask.bag`` that run on that cluster.  A file that cannot be read
    gives ``{"schema": ..., "file": path, "error": message}``, never a lost
    row.  ``directory`` picks the TIFF directory of every file.

    With ``jsonl``, nothing is yielded: the rows are written to that file
    as JSON Lines, the same bytes ``orvoinfo --json`` prints for each
    readable file, and the number of rows is returned.  The file appears
    whole or not at all (it is written beside its place and renamed).
    """
    if threads is not None and threads < 1:
        raise ValueError("threads must be at least 1")
    directory = _check_directory(directory)
    if client is not None:
        chunks = _on_cluster(list(paths), directory, client, partition_size)
    else:
        chunks = _in_threads(paths, directory, threads or os.cpu_count() or 1)
    if jsonl is not None:
        return _write_jsonl(chunks, jsonl)
    # The rows are parsed here, in the consuming thread: parsing holds the
    # GIL, and in the reading threads it would keep them from the library
    # more often.
    return (row for lines in chunks for row in _rows(lines))


def _write_jsonl(chunks: Iterator[bytes], target: PathLike) -> int:
    target = os.fspath(target)
    folder = os.path.dirname(os.path.abspath(target))
    fd, temporary = tempfile.mkstemp(prefix=".orvo-", suffix=".jsonl", dir=folder)
    count = 0
    try:
        with os.fdopen(fd, "wb") as out:
            for lines in chunks:
                out.write(lines)
                count += lines.count(b"\n")
            out.flush()
            os.fsync(out.fileno())
        os.chmod(temporary, 0o666 & ~_umask())
        os.replace(temporary, target)
    except BaseException:
        try:
            os.unlink(temporary)
        except OSError:
            pass
        raise
    return count


def _umask() -> int:
    # Read, not set: os.umask would change it for every thread meanwhile.
    try:
        with open("/proc/self/status", encoding="ascii") as status:
            for line in status:
                if line.startswith("Umask:"):
                    return int(line.split()[1], 8)
    except (OSError, ValueError):
        pass
    return 0o022
