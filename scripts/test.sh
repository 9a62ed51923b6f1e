#!/usr/bin/env bash
# Sets up, then builds and runs the whole test suite twice: a normal build
# (with the JavaScript package's Node tests after it) and a build with
# AddressSanitizer and UndefinedBehaviorSanitizer; then
# the thread stress program once more, built under ThreadSanitizer.  The
# format check and clang-tidy come first.  Ends with one line that says
# whether everything passed.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test || exit 1

# The tree stays in the one format of the root .clang-format.
echo "== format check =="
if ! git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run --Werror; then
  echo "orvo tests: FAILED (sources not formatted: run bash scripts/format.sh)"
  exit 1
fi

# ORVO_JOBS caps the parallel jobs on a shared machine.
jobs=${ORVO_JOBS:-$(nproc 2>/dev/null || echo 2)}
results=()
status=0

# The checks of the root .clang-tidy, with every warning an error.
echo "== clang-tidy =="
mkdir -p build-tidy
tidy_log=build-tidy/tidy.log
if ORVO_JOBS=$jobs bash scripts/tidy.sh 2>&1 | tee "$tidy_log"; then
  results+=("clang-tidy: clean")
else
  results+=("clang-tidy: FAILED")
  status=1
fi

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

# The JavaScript package: the library built with emscripten (objects kept
# in build-wasm/), then Node's test runner on js/test against the normal
# build's orvoinfo, npm's proj4 and headless Chromium.
echo "== JavaScript package (WebAssembly) =="
node_log=build-wasm/node-tests.log
if ORVO_JOBS=$jobs bash js/build.sh &&
   (cd js && npm ci --no-audit --no-fund --loglevel=error) &&
   ORVOINFO="$PWD/build/tools/orvoinfo" ORVO_JS_ARTIFACTS="$PWD/build-wasm" node --test --test-reporter=spec js/test/*.test.mjs 2>&1 |
     tee "$node_log"; then
  results+=("node tests: $(sed -n 's/^ℹ pass //p' "$node_log" | tail -1) passed")
else
  results+=("node tests: FAILED")
  status=1
fi

# The Python package's tests, against the normal build's libraries and
# tools, with the Debian Python that has numpy, tifffile, pyproj and Dask.
echo "== Python package (pytest) =="
python=${ORVO_PYTHON:-/usr/bin/python3}
command -v "$python" >/dev/null || python=python3
pylog=build/pytest-summary.log
if (cd python && ORVO_BUILD_DIR="$PWD/../build" "$python" -m pytest -q -p no:cacheprovider tests) 2>&1 |
     tee "$pylog"; then
  results+=("Python package: $(grep -Eo '[0-9]+ passed' "$pylog" | tail -1)")
else
  results+=("Python package: FAILED")
  status=1
fi
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite "sanitizer build (ASan + UBSan)" build-sanitize -DORVO_SANITIZE=ON -DORVO_BUILD_BENCH=OFF

echo "== ThreadSanitizer build of the thread stress program =="
tsan=-fsanitize=thread
if cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_BUILD_BENCH=OFF \
     -DORVO_BUILD_TOOLS=OFF -DCMAKE_C_FLAGS="$tsan" -DCMAKE_CXX_FLAGS="$tsan" \
     -DCMAKE_EXE_LINKER_FLAGS="$tsan" -DCMAKE_SHARED_LINKER_FLAGS="$tsan" &&
   cmake --build build-tsan -j "$jobs" --target thread_stress &&
   ctest --test-dir build-tsan --output-on-failure -R '^thread_stress$'; then
  results+=("thread stress under TSan: passed")
else
  results+=("thread stress under TSan: FAILED")
  status=1
fi

# A log often shows only its end: the findings of clang-tidy come again
# just before the last line.
if grep -q -E ': (error|warning): ' "$tidy_log" 2>/dev/null; then
  echo "== clang-tidy findings (again) =="
  grep -E ': (error|warning): ' "$tidy_log" | sort -u | head -40
fi

summary=$(IFS=';'; echo "${results[*]}" | sed 's/;/; /g')
if [ $status -eq 0 ]; then
  echo "orvo tests: all passed ($summary)"
else
  echo "orvo tests: FAILED ($summary)"
fi
exit $status
