#!/usr/bin/env bash
# Sets up, then builds and runs the whole test suite twice: a normal build
# and a build with AddressSanitizer and UndefinedBehaviorSanitizer.  Ends
# with one line that says whether everything passed.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test || exit 1

# ORVO_JOBS caps the parallel jobs on a shared machine.
jobs=${ORVO_JOBS:-$(nproc 2>/dev/null || echo 2)}
results=()
status=0

# run_suite NAME DIR [CMAKE OPTIONS...]
run_suite() {
  local name=$1 dir=$2; shift 2
  echo "== $name =="
  local log="$dir/ctest-summary.log"
  if cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" &&
     cmake --build "$dir" -j "$jobs" &&
     ctest --test-dir "$dir" --output-on-failure -j "$jobs" 2>&1 | tee "$log"; then
    results+=("$name: $(grep -o 'out of [0-9]*' "$log" | tail -1 | sed 's/out of //') passed")
  else
    results+=("$name: FAILED")
    status=1
  fi
}

run_suite "normal build" build
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite "sanitizer build (ASan + UBSan)" build-sanitize -DORVO_SANITIZE=ON -DORVO_BUILD_BENCH=OFF

summary=$(IFS=';'; echo "${results[*]}" | sed 's/;/; /g')
if [ $status -eq 0 ]; then
  echo "orvo tests: all passed ($summary)"
else
  echo "orvo tests: FAILED ($summary)"
fi
exit $status
