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
  mapfile -t files < <(git ls-files '*.cpp' | grep -E '^(keydir|names|port|epsg|normalize|transform|check|proj|tools|data)/')
fi
jobs=${ORVO_JOBS:-$(nproc 2>/dev/null || echo 2)}
# clang-tidy ends each file's run with "N warnings generated." on standard
# error, counting what it left out (system headers, NOLINT), even with
# --quiet.  Only those exact lines are dropped: every finding, error and
# other message still shows, and xargs' status (non-zero when any
# clang-tidy run failed) is the script's.
set +e
printf '%s\n' "${files[@]}" |
  xargs -P "$jobs" -n 4 clang-tidy -p "$dir" --quiet --warnings-as-errors='*' \
    2> >(grep -v -E '^[0-9]+ warnings? generated\.$' >&2)
status=$?
set -e
# The filter of standard error ends with the last clang-tidy run.
wait
exit "$status"
