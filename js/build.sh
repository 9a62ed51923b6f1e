#!/usr/bin/env bash
# Builds the WebAssembly module of the JavaScript package with emscripten:
# the library without libtiff (one CMake build whose objects stay in
# build-wasm/ between runs), linked with js/src/binding.cpp into
# js/dist/orvo_wasm.mjs, a single ES module that carries the wasm code and
# the EPSG tables of data/epsg_csv.
#   bash js/build.sh      ORVO_JOBS caps the parallel compile jobs
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-wasm
jobs=${ORVO_JOBS:-4}
# Debian's emscripten runs its optimizer with the system's Node modules.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

mkdir -p "$build"
emcmake cmake -S "$root" -B "$build/lib" -DCMAKE_BUILD_TYPE=Release -DORVO_WITHOUT_LIBTIFF=ON \
  -DORVO_BUILD_TESTS=OFF -DORVO_BUILD_TOOLS=OFF -DORVO_BUILD_BENCH=OFF -DORVO_BUILD_PROJ_BRIDGE=OFF \
  -DCMAKE_CXX_FLAGS="-include $root/js/src/charconv_double.h" >"$build/configure.log" ||
  { cat "$build/configure.log" >&2; exit 1; }
cmake --build "$build/lib" --target orvo_internal -j "$jobs"

# Every table, at /epsg_csv/NAME in the module's file system.
tables=()
for csv in "$root"/data/epsg_csv/*.csv; do
  tables+=(--embed-file "$csv@/epsg_csv/$(basename "$csv")")
done
exported='_ojs_init,_ojs_new,_ojs_describe,_ojs_epsg_name,_ojs_code_model,_ORVOFree,'
exported+='_ORVOKeyName,_ORVOValueName,_ORVOImageToPCS,_ORVOPCSToImage,_ORVOFreeMemory,'
exported+='_orvoCPLGetLastErrorMsg,_malloc,_free'
mkdir -p "$root/js/dist"
em++ -std=c++17 -O3 -Wall -Wextra -DORVO_WITHOUT_LIBTIFF -I"$root/include" \
  "$root/js/src/binding.cpp" "$build/lib/liborvo_internal.a" \
  -o "$root/js/dist/orvo_wasm.mjs" \
  -sMODULARIZE=1 -sEXPORT_ES6=1 -sEXPORT_NAME=createOrvoModule -sSINGLE_FILE=1 \
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sEXPORTED_FUNCTIONS="$exported" \
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString,HEAPU8,HEAPU16,HEAP32,HEAPF64 \
  "${tables[@]}"
echo "orvo js: built js/dist/orvo_wasm.mjs ($(stat -c %s "$root/js/dist/orvo_wasm.mjs") bytes)"
