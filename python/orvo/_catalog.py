"""Catalogues of many files: one ``orvoinfo --json`` object per file, read
in threads, or on a Dask cluster through ``dask.bag``."""

from __future__ import annotations

import collections
import concurrent.futures
import json
import os
import tempfile
from typing import Any, Deque, Dict, Iterable, Iterator, List, Optional, Sequence, Union

PathLike = Union[str, "os.PathLike[str]"]


def _error_row(path: str, message: str) -> str:
    row = {"schema": "orvoinfo/1", "file": path, "error": message}
    return json.dumps(row, ensure_ascii=False, separators=(",", ":"))


def row_text(path: PathLike, directory: int = 0) -> str:
    """The JSON text of one file's row: its ``orvoinfo --json`` object, or
    an object with an ``error`` member when the file cannot be read."""
    from ._geotiff import Error
    from ._info import info_text

    name = os.fsdecode(os.fspath(path))
    try:
        return info_text(name, directory)
    except Error as error:
        return _error_row(name, str(error))
    except MemoryError:
        return _error_row(name, "out of memory")


def _partition_texts(paths: List[str], directory: int) -> List[str]:
    # Runs on a Dask worker: a partition of paths to their rows.
    return [row_text(p, directory) for p in paths]


def _texts_in_threads(paths: Iterable[PathLike], directory: int, threads: int) -> Iterator[str]:
    # At most a few rows per thread are waiting at a time, so a catalogue
    # of millions of paths holds only a window of them, in order.
    window = max(4 * threads, 16)
    with concurrent.futures.ThreadPoolExecutor(max_workers=threads) as pool:
        pending: Deque[concurrent.futures.Future] = collections.deque()
        for path in paths:
            pending.append(pool.submit(row_text, path, directory))
            if len(pending) >= window:
                yield pending.popleft().result()
        while pending:
            yield pending.popleft().result()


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
    if client is not None:
        texts = _texts_on_cluster(list(paths), directory, client, partition_size)
    else:
        texts = _texts_in_threads(paths, directory, threads or os.cpu_count() or 1)
    if jsonl is None:
        return (json.loads(text) for text in texts)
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
