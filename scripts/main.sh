#!/usr/bin/env bash
# The README's main command: installs what is missing, builds the library,
# its tools and the EPSG table generator (Release, without the test suite),
# then shows orvoinfo on the bundled sample with the bundled EPSG tables.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=build-release
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DORVO_BUILD_TESTS=OFF -DORVO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"

echo
echo "== $build/tools/orvoinfo --csv data/epsg_csv examples/utm33n_sample.tif =="
"$build/tools/orvoinfo" --csv data/epsg_csv examples/utm33n_sample.tif
