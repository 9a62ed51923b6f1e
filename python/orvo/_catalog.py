"""Catalogues of many files: one ``orvoinfo --json`` object per file, read
in threads, or on a Dask cluster through ``dask.bag``."""

from __future__ import annotations

import collections
import ctypes
import concurrent.futures
import io
import itertools
import json
import os
import pickle
import queue
import tempfile
import threading
from typing import (
    Any,
    Callable,
    Deque,
    Dict,
    Iterable,
    Iterator,
    List,
    NamedTuple,
    Optional,
    Sequence,
    Union,
)

PathLike = Union[str, "os.PathLike[str]"]


class _Calls(NamedTuple):
    lines: Any
    rows: Any  # None where the bridge cannot give rows as pickle data
    lines_to_rows: Any
    free: Any
    last_error: Any
    # The row queue's calls; None where the bridge has no row queue.  The
    # waiting ones release the GIL, the others hold it (they never wait).
    queue_new: Any
    queue_add: Any
    queue_finish: Any
    queue_work: Any
    queue_next: Any
    queue_free: Any


_calls: Optional[_Calls] = None


def _bridge_calls() -> _Calls:
    # The bridge's functions, looked up once: the part of a row that holds
    # the GIL limits how far threads speed a catalogue up.
    global _calls
    if _calls is None:
        from . import _lib

        bridge = _lib.bridge()
        quick = _lib.bridge_quick
        queue = hasattr(bridge, "ORVOProjRowQueueNew") and hasattr(bridge, "ORVOProjInfoRowsPickle")
        _calls = _Calls(
            bridge.ORVOProjInfoJSONLines,
            getattr(bridge, "ORVOProjInfoRowsPickle", None),
            getattr(bridge, "ORVOProjJSONLinesPickle", None),
            quick.ORVOProjFree,
            quick.ORVOProjLastError,
            quick.ORVOProjRowQueueNew if queue else None,
            quick.ORVOProjRowQueueAdd if queue else None,
            quick.ORVOProjRowQueueFinish if queue else None,
            bridge.ORVOProjRowQueueWork if queue else None,
            bridge.ORVOProjRowQueueNext if queue else None,
            quick.ORVOProjRowQueueFree if queue else None,
        )
    return _calls


def _check_directory(directory: Any) -> int:
    if not isinstance(directory, int) or isinstance(directory, bool) or directory < 0:
        raise ValueError("directory must be a non-negative integer")
    # Past the largest directory number TIFF files have, all are absent.
    return min(directory, 1 << 31)


def _path_array(paths: Sequence[PathLike]) -> Any:
    return (ctypes.c_char_p * len(paths))(
        *[os.fsencode(p if isinstance(p, str) else os.fspath(p)) for p in paths]
    )


def _failure(calls: _Calls) -> Exception:
    message = calls.last_error().decode("utf-8", "replace")
    if message == "out of memory":
        return MemoryError("orvo: " + message)
    from ._geotiff import Error

    return Error(message)


def _taken(calls: _Calls, pointer: Optional[int], length: Optional[int] = None) -> bytes:
    # The bytes the bridge made (freed here); null is a failure.
    if not pointer:
        raise _failure(calls)
    try:
        return ctypes.string_at(pointer, -1 if length is None else length)
    finally:
        calls.free(pointer)


def chunk_lines(paths: Sequence[PathLike], directory: int = 0) -> bytes:
    """The rows of paths as JSON Lines (one line each, in order), read in
    one call into the bridge without the GIL: each line the file's
    ``orvoinfo --json`` object, or one with an ``error`` member.  Each
    call gives up and takes back the GIL, which costs a hand-over whenever
    other threads wait for it, so rows are read a chunk at a time."""
    calls = _calls or _bridge_calls()
    return _taken(calls, calls.lines(_path_array(paths), len(paths), directory))


def chunk_rows(paths: Sequence[PathLike], directory: int = 0) -> bytes:
    """The rows of :func:`chunk_lines` as pickle data of plain objects
    (see :func:`load_rows`), made in the same call without the GIL."""
    calls = _calls or _bridge_calls()
    length = ctypes.c_size_t()
    pointer = calls.rows(_path_array(paths), len(paths), directory, ctypes.byref(length))
    return _taken(calls, pointer, length.value)


class _PlainData(pickle.Unpickler):
    """An unpickler of lists, dicts, strings and numbers only: it loads no
    class or function, whatever the bytes name."""

    def find_class(self, module: str, name: str) -> Any:
        raise pickle.UnpicklingError(f"orvo: rows name no global ({module}.{name})")


def load_rows(data: bytes) -> List[Dict[str, Any]]:
    """The objects of the bridge's pickle data of rows.  Loading them takes
    about half the time of json.loads of the same rows, and holds the GIL
    for that time: it is what bounds a catalogue's rows per second."""
    return _PlainData(io.BytesIO(data)).load()


def _rows_of_lines(lines: bytes) -> List[Dict[str, Any]]:
    # JSON Lines from a cluster's workers: made pickle data in the bridge,
    # without the GIL, where the bridge can.
    try:
        calls = _calls or _bridge_calls()
    except ImportError:
        calls = None
    if calls is None or calls.lines_to_rows is None:
        return [json.loads(line) for line in lines.splitlines()]
    length = ctypes.c_size_t()
    pointer = calls.lines_to_rows(lines, len(lines), ctypes.byref(length))
    return load_rows(_taken(calls, pointer, length.value))


def row_text(path: PathLike, directory: int = 0) -> str:
    """The JSON text of one file's row (see :func:`chunk_lines`)."""
    return chunk_lines([path], _check_directory(directory)).decode("utf-8").rstrip("\n")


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


def _in_threads(
    paths: Iterable[PathLike], directory: int, threads: int, read: Callable[..., bytes]
) -> Iterator[bytes]:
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
            pending.append(pool.submit(read, batch, directory))
            batch = []
            if len(pending) >= window:
                yield pending.popleft().result()
    if batch:
        pending.append(pool.submit(read, batch, directory))
    while pending:
        yield pending.popleft().result()


# The row queue's formats (ORVO_PROJ_ROWS_PICKLE, ORVO_PROJ_ROWS_JSON_LINES)
# and the paths of one of its chunks.
_PICKLE = 0
_JSON_LINES = 1
_QUEUE_CHUNK = 16


class _Readers:
    """Threads that make the reading calls of row queues.  Each call reads
    chunk after chunk inside the library, without the GIL, and comes back
    only when none is waiting: a thread that came back after every chunk
    would wait each time for the GIL, which the thread loading the rows
    holds most of the time."""

    def __init__(self, count: int) -> None:
        self._count = count
        self._tasks: "queue.SimpleQueue[Optional[int]]" = queue.SimpleQueue()
        self._threads: List[threading.Thread] = []

    def _run(self) -> None:
        while True:
            row_queue = self._tasks.get()
            if row_queue is None:
                return
            (_calls or _bridge_calls()).queue_work(row_queue)

    def start(self, row_queue: int, calls: int) -> None:
        # Threads are started as calls first need them, up to the count: a
        # catalogue of a few paths with many threads starts a few.
        for _ in range(min(calls, self._count - len(self._threads))):
            thread = threading.Thread(
                target=self._run, name=f"orvo-catalog-{len(self._threads)}", daemon=True
            )
            thread.start()
            self._threads.append(thread)
        for _ in range(calls):
            self._tasks.put(row_queue)

    def stop(self) -> None:
        # After the reading calls already asked for.
        for _ in self._threads:
            self._tasks.put(None)


_readers_lock = threading.Lock()
_readers: Dict[int, _Readers] = {}


def _start_reading(threads: int, row_queue: int, calls: int) -> None:
    # Hands the reading calls to the threads kept for this number of
    # threads: they stay for the next catalogue of the same number, as the
    # library keeps the names and systems it read per thread.  Under the
    # lock, so that no call goes to a set of threads that is being
    # replaced after it was looked up.
    if calls <= 0:
        return
    with _readers_lock:
        readers = _readers.get(threads)
        if readers is None:
            if len(_readers) >= 4:
                _readers.pop(next(iter(_readers))).stop()
            readers = _readers[threads] = _Readers(threads)
        readers.start(row_queue, calls)


def _forget_threads_in_child() -> None:
    # A forked child has none of its parent's threads: its catalogues start
    # their own instead of handing paths to threads that do not run there.
    global _readers_lock, _pool_lock
    _readers_lock = threading.Lock()
    _pool_lock = threading.Lock()
    _readers.clear()
    _pools.clear()


if hasattr(os, "register_at_fork"):
    os.register_at_fork(after_in_child=_forget_threads_in_child)


def _in_queue(paths: Iterable[PathLike], directory: int, threads: int, form: int) -> Iterator[bytes]:
    # The data of each chunk of paths in order, from a row queue read by
    # `threads` threads.  Paths are added a few chunks per thread ahead of
    # the rows taken, so a catalogue of millions of paths holds only a
    # window of them.
    calls = _calls or _bridge_calls()
    row_queue = calls.queue_new(directory, form, _QUEUE_CHUNK, threads)
    if not row_queue:
        raise _failure(calls)
    try:
        window = 4 * threads * _QUEUE_CHUNK
        batch_size = threads * _QUEUE_CHUNK
        remaining = iter(paths)
        ahead = 0
        finished = False
        data = ctypes.c_void_p()
        length = ctypes.c_size_t()
        while True:
            while not finished and ahead < window:
                batch = list(itertools.islice(remaining, batch_size))
                if batch:
                    wanted = calls.queue_add(row_queue, _path_array(batch), len(batch))
                    ahead += len(batch)
                else:
                    wanted = calls.queue_finish(row_queue)
                    finished = True
                if wanted < 0:
                    raise _failure(calls)
                _start_reading(threads, row_queue, wanted)
            got = calls.queue_next(row_queue, ctypes.byref(data), ctypes.byref(length))
            if got == 0:
                return
            if got < 0:
                raise _failure(calls)
            ahead -= _QUEUE_CHUNK
            yield _taken(calls, data.value, length.value)
    finally:
        calls.queue_free(row_queue)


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
        if jsonl is not None:
            return _write_jsonl(chunks, jsonl)
        return (row for lines in chunks for row in _rows_of_lines(lines))
    threads = threads or os.cpu_count() or 1
    calls = _calls or _bridge_calls()
    if calls.queue_new is not None:
        if jsonl is not None:
            return _write_jsonl(_in_queue(paths, directory, threads, _JSON_LINES), jsonl)
        chunks = _in_queue(paths, directory, threads, _PICKLE)
        return (row for data in chunks for row in load_rows(data))
    if jsonl is not None:
        return _write_jsonl(_in_threads(paths, directory, threads, chunk_lines), jsonl)
    if calls.rows is None:
        lines = _in_threads(paths, directory, threads, chunk_lines)
        return (json.loads(line) for text in lines for line in text.splitlines())
    # The rows are loaded here, in the consuming thread: loading holds the
    # GIL, and in the reading threads it would keep them from the library
    # more often.
    chunks = _in_threads(paths, directory, threads, chunk_rows)
    return (row for data in chunks for row in load_rows(data))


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
