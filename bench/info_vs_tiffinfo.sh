#!/usr/bin/env bash
# orvoinfo --json over 500 files in one invocation, next to libtiff's
# tiffinfo on the same files; the text report of orvoinfo for reference.
#   bash bench/info_vs_tiffinfo.sh [REPETITIONS]      (default 5)
# Builds the tools in Release (its own build directory, or a configured
# one that ORVO_BENCH_TOOLS_BUILD_DIR names), makes two sets of 500
# copies of the bundled sample with orvoapply -e: one over 20 systems (a
# batch of a few surveys), one of 500 different projected systems. Each
# command runs once to warm the caches, then REPETITIONS times, the
# commands taking turns; the medians of the wall-clock times and their
# ratios are printed.
set -euo pipefail
cd "$(dirname "$0")/.."

reps=${1:-5}
case "$reps" in
  ''|*[!0-9]*|0) echo "usage: bench/info_vs_tiffinfo.sh [REPETITIONS]" >&2; exit 2 ;;
esac
if ! command -v tiffinfo >/dev/null; then
  echo "info_vs_tiffinfo: tiffinfo not found (Debian package libtiff-tools)" >&2
  exit 1
fi
build=${ORVO_BENCH_TOOLS_BUILD_DIR:-build-bench-tools}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

# A build directory that is already configured (bench/run hands over its
# own) is used as it is; only the two tools are built in it.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DORVO_SANITIZE=OFF \
    -DORVO_BUILD_TESTS=OFF -DORVO_BUILD_BENCH=OFF -DORVO_BUILD_TOOLS=ON >/dev/null
fi
cmake --build "$build" -j "$jobs" --target orvoinfo orvoapply >/dev/null
orvoinfo=("$build/tools/orvoinfo" --csv data/epsg_csv)
orvoapply=("$build/tools/orvoapply" --csv data/epsg_csv)

work="$build/info-bench"
rm -rf "$work"
mkdir -p "$work/shared" "$work/distinct"
echo "info_vs_tiffinfo: making 1000 files ..." >&2
shared_codes=(32633 32634 32733 26910 26911 2227 2229 2154 27700 3857
              4326 4269 4258 4283 3035 25832 25833 31467 2056 28992)
for i in $(seq 0 499); do
  "${orvoapply[@]}" -e "${shared_codes[i % ${#shared_codes[@]}]}" \
    examples/utm33n_sample.tif "$(printf '%s/shared/f%03d.tif' "$work" "$i")"
done
# Every ninth projected system of the tables that is not deprecated.
mapfile -t distinct_codes < <(awk -F, '
  NR == 1 { for (i = 1; i <= NF; i++) if ($i == "DEPRECATED") col = i; next }
  $col == 0 && $1 < 32767 && (++n % 9) == 0 { print $1 }' data/epsg_csv/pcs.csv | head -n 500)
if [ "${#distinct_codes[@]}" -ne 500 ]; then
  echo "info_vs_tiffinfo: found ${#distinct_codes[@]} codes, not 500" >&2
  exit 1
fi
for i in $(seq 0 499); do
  "${orvoapply[@]}" -e "${distinct_codes[i]}" \
    examples/utm33n_sample.tif "$(printf '%s/distinct/f%03d.tif' "$work" "$i")"
done

# Wall-clock microseconds of one run of a command, its output discarded.
micros() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || true
  local end=$EPOCHREALTIME
  echo $(( ${end/./} - ${start/./} ))
}

median() {
  printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo
echo "orvoinfo next to tiffinfo, 500 files in one invocation (medians of $reps runs, Release build):"
printf '%-28s %12s %12s %12s %9s %9s\n' files "tiffinfo ms" "--json ms" "report ms" "json/tif" "rep/tif"
for set in shared distinct; do
  files=("$work/$set"/*.tif)
  if ! "${orvoinfo[@]}" --json "${files[@]}" >/dev/null; then
    echo "info_vs_tiffinfo: orvoinfo --json failed on the $set files" >&2
    exit 1
  fi
  tiffinfo "${files[@]}" >/dev/null 2>&1 || true
  t_tiff=() t_json=() t_text=()
  for _ in $(seq "$reps"); do
    t_tiff+=("$(micros tiffinfo "${files[@]}")")
    t_json+=("$(micros "${orvoinfo[@]}" --json "${files[@]}")")
    t_text+=("$(micros "${orvoinfo[@]}" "${files[@]}")")
  done
  tiff=$(median "${t_tiff[@]}") json=$(median "${t_json[@]}") text=$(median "${t_text[@]}")
  label="500 files, 20 systems"
  [ "$set" = distinct ] && label="500 files, 500 systems"
  awk -v l="$label" -v t="$tiff" -v j="$json" -v r="$text" 'BEGIN {
    printf "%-28s %12.1f %12.1f %12.1f %9.2f %9.2f\n", l, t / 1000, j / 1000, r / 1000, j / t, r / t }'
done
