#!/usr/bin/env bash
# Runs every test program of the suite (normal build, no sanitizers) under
# valgrind memcheck:
#   bash scripts/memcheck.sh [BUILD_DIR]      (default build-memcheck)
# Fails when any program has an invalid access, a use of uninitialised
# memory or a definitely lost block, or when its tests fail.  Each
# program's valgrind log is kept in BUILD_DIR/memcheck/<program>.log.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test

build=${1:-build-memcheck}
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_SANITIZE=OFF \
  -DORVO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"

logs="$build/memcheck"
rm -rf "$logs"
mkdir -p "$logs" "$build/tests/tmp"
export ORVO_TEST_TMP="$PWD/$build/tests/tmp"

programs=()
for src in tests/*_test.cpp; do
  name=$(basename "$src" .cpp)
  [ -x "$build/tests/$name" ] && programs+=("$name")
done
if [ ${#programs[@]} -eq 0 ]; then
  echo "memcheck: no test programs found in $build/tests" >&2
  exit 1
fi

# One program per valgrind run; death tests fork children, which valgrind
# follows (their expected aborts are the tests' business, not leaks).
run_one() {
  local name=$1 build=$2 logs=$3
  local rc=0
  valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
      --errors-for-leak-kinds=definite --show-leak-kinds=definite \
      --track-origins=yes --child-silent-after-fork=yes \
      --log-file="$logs/$name.log" \
      "$build/tests/$name" --gtest_brief=1 >"$logs/$name.out" 2>&1 || rc=$?
  case $rc in
    0) echo "ok    $name" ;;
    99) echo "FAIL  $name: memory errors or leaks (see $logs/$name.log)"; return 1 ;;
    *) echo "FAIL  $name: tests failed under valgrind, exit $rc (see $logs/$name.out)"; return 1 ;;
  esac
}
export -f run_one

status=0
printf '%s\n' "${programs[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$build" "$logs" || status=1

# Summaries of every log, so a clean run shows it is clean.
errors=$(cat "$logs"/*.log | awk '/ERROR SUMMARY/ {s += $4} END {print s + 0}')
lost=$(cat "$logs"/*.log | awk '/definitely lost:/ {gsub(",", "", $4); s += $4} END {print s + 0}')
echo "memcheck: ${#programs[@]} programs, $errors errors, $lost bytes definitely lost"
[ "$errors" -eq 0 ] && [ "$lost" -eq 0 ] || status=1
exit $status
