#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) over the library and tool
# sources with the compile commands of a build tree (default: build-tidy,
# configured here when it has none):
#   bash scripts/tidy.sh [FILE...]
# Every warning counts as an error: the script exits non-zero when any
# file has one (scripts/test.sh runs it as one of its steps).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${ORVO_TIDY_BUILD_DIR:-build-tidy}
if [ ! -f "$dir/compile_commands.json" ]; then
  cmake -S . -B "$dir" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DORVO_BUILD_BENCH=OFF >/dev/null
fi
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' | grep -E '^(keydir|names|port|epsg|normalize|transform|proj|tools|data)/')
fi
jobs=${ORVO_JOBS:-$(nproc 2>/dev/null || echo 2)}
# xargs exits non-zero when any clang-tidy run failed; pipefail passes it on.
status=0
printf '%s\n' "${files[@]}" |
  xargs -P "$jobs" -n 4 clang-tidy -p "$dir" --quiet --warnings-as-errors='*' || status=$?
exit "$status"
