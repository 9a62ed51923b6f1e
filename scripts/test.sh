#!/usr/bin/env bash
# Sets up, then builds and runs the whole test suite twice: a normal build
# and a build with AddressSanitizer and UndefinedBehaviorSanitizer; then
# the thread stress program once more, built under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

echo "== normal build =="
run_suite build
echo "== sanitizer build (ASan + UBSan) =="
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build-sanitize -DORVO_SANITIZE=ON -DORVO_BUILD_BENCH=OFF
echo "== ThreadSanitizer build of the thread stress program =="
tsan=-fsanitize=thread
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_BUILD_BENCH=OFF \
  -DORVO_BUILD_TOOLS=OFF -DCMAKE_C_FLAGS="$tsan" -DCMAKE_CXX_FLAGS="$tsan" \
  -DCMAKE_EXE_LINKER_FLAGS="$tsan" -DCMAKE_SHARED_LINKER_FLAGS="$tsan"
cmake --build build-tsan -j "$jobs" --target thread_stress
ctest --test-dir build-tsan --output-on-failure -R '^thread_stress$'
