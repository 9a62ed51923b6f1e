#!/usr/bin/env bash
# The README's main command: installs what building needs, builds the
# library and its tools (Release, without tests and benchmarks), then shows
# orvoinfo on the bundled sample; the library finds the bundled EPSG tables
# of this tree by itself.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

build=build-release
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DORVO_BUILD_TESTS=OFF -DORVO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null

echo
echo "== $build/tools/orvoinfo examples/utm33n_sample.tif =="
"$build/tools/orvoinfo" examples/utm33n_sample.tif
echo
echo "orvo: built liborvo, orvoinfo and orvoapply in $build/ (install with: cmake --install $build --prefix DIR)"
