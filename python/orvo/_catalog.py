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


def _error_row(path: str, message: str) -> str:
    row = {"schema": "orvoinfo/1", "file": path, "error": message}
    return json.dumps(row, ensure_ascii=False, separators=(",", ":"))


_calls: Optional[tuple] = None


def _bridge_calls() -> tuple:
    # The bridge's functions, looked up once: the part of a row that holds
    # the GIL limits how far threads speed a catalogue up.
    global _calls
    if _calls is None:
        from . import _lib

        bridge = _lib.bridge()
        quick = _lib.bridge_quick
        _calls = (
            bridge.ORVOProjInfoJSON,
            quick.ORVOProjFree,
            quick.ORVOProjLastError,
            bridge.ORVOProjInfoJSONArray,
        )
    return _calls


def row_text(path: PathLike, directory: int = 0) -> str:
    """The JSON text of one file's row: its ``orvoinfo --json`` object, or
    an object with an ``error`` member when the file cannot be read.  The
    bridge opens and reads the file in one call, without the GIL."""
    name = path if isinstance(path, str) else os.fsdecode(os.fspath(path))
    if not isinstance(directory, int) or directory < 0 or directory >= 1 << 31:
        return _error_row(name, f"{name}: has no TIFF directory {directory}")
    make, free, last_error, _ = _calls or _bridge_calls()
    pointer = make(name.encode("utf-8", "surrogateescape"), directory)
    if not pointer:
        return _error_row(name, last_error().decode("utf-8", errors="replace"))
    try:
        return _string_at(pointer).decode("utf-8")
    finally:
        free(pointer)


_string_at = ctypes.string_at


def _partition_texts(paths: List[str], directory: int) -> List[str]:
    # Runs on a Dask worker: a partition of paths to their rows.
    return [row_text(p, directory) for p in paths]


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


def _chunk_texts(paths: List[PathLike], directory: int) -> List[str]:
    """The rows of a few paths, read in one call into the bridge: each
    call gives up and takes back the GIL, which costs a hand-over whenever
    other threads wait for it."""
    if not isinstance(directory, int) or directory < 0 or directory >= 1 << 31:
        return [row_text(p, directory) for p in paths]
    _, free, _, make_all = _calls or _bridge_calls()
    names = [p if isinstance(p, str) else os.fsdecode(os.fspath(p)) for p in paths]
    count = len(names)
    encoded = (ctypes.c_char_p * count)(*[n.encode("utf-8", "surrogateescape") for n in names])
    texts = (ctypes.c_void_p * count)()
    problems = (ctypes.c_void_p * count)()
    make_all(encoded, count, directory, texts, problems)
    rows = []
    for name, text, problem in zip(names, texts, problems):
        if text:
            rows.append(_string_at(text).decode("utf-8"))
            free(text)
        else:
            reason = _string_at(problem).decode("utf-8", "replace") if problem else "out of memory"
            free(problem)
            rows.append(_error_row(name, reason))
    return rows


def _in_threads(paths: Iterable[PathLike], directory: int, threads: int, work: Any) -> Iterator[Any]:
    # Paths go to the threads in small chunks, and at most a few chunks per
    # thread wait at a time: a catalogue of millions of paths holds only a
    # window of them, and yields its rows in order.
    pool = _thread_pool(threads)
    window = 4 * threads
    chunk = 16
    pending: Deque[concurrent.futures.Future] = collections.deque()
    batch: List[PathLike] = []
    for path in paths:
        batch.append(path)
        if len(batch) == chunk:
            pending.append(pool.submit(work, batch, directory))
            batch = []
            if len(pending) >= window:
                yield from pending.popleft().result()
    if batch:
        pending.append(pool.submit(work, batch, directory))
    while pending:
        yield from pending.popleft().result()


def _texts_on_cluster(
    paths: Sequence[PathLike], directory: int, client: Any, partition_size: Optional[int]
) -> Iterator[str]:
    import dask.bag

    names = [os.fsdecode(os.fspath(p)) for p in paths]
    if not names:
        return
    workers = max(1, len(client.scheduler_info().get("workers", {})))
    size = partition_size or max(1, min(1000, -(-len(names) // (4 * workers))))
    bag = dask.bag.from_sequence(names, partition_size=size)
    parts = bag.map_partitions(_partition_texts, directory).to_delayed()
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
    count = threads or os.cpu_count() or 1
    if client is not None:
        texts = _texts_on_cluster(list(paths), directory, client, partition_size)
        if jsonl is None:
            return (json.loads(text) for text in texts)
    elif jsonl is None:
        # The rows are parsed here, in the consuming thread: parsing holds
        # the GIL, and in the reading threads it would keep them from the
        # library more often.
        return (json.loads(t) for t in _in_threads(paths, directory, count, _chunk_texts))
    else:
        texts = _in_threads(paths, directory, count, _chunk_texts)
    return _write_jsonl(texts, jsonl)


def _write_jsonl(texts: Iterator[str], target: PathLike) -> int:
    target = os.fspath(target)
    folder = os.path.dirname(os.path.abspath(target))
    fd, temporary = tempfile.mkstemp(prefix=".orvo-", suffix=".jsonl", dir=folder)
    count = 0
    try:
        with os.fdopen(fd, "w", encoding="utf-8", newline="\n") as out:
            for text in texts:
                out.write(text)
                out.write("\n")
                count += 1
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
