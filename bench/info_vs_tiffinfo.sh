#!/usr/bin/env bash
# orvoinfo over many files in one invocation, next to libtiff's tiffinfo on
# the same files, and over one file, start-up included.
#   bash bench/info_vs_tiffinfo.sh [REPETITIONS]      (default 5)
# Builds the tools in Release (its own build directory, or a configured
# one that ORVO_BENCH_TOOLS_BUILD_DIR names) and makes its files with
# orvoapply -e from the bundled sample: 500 files over 20 systems (a batch
# of a few surveys) and 5,000 files of 5,000 different projected systems
# (the tables' systems that are not deprecated), of which every fifth
# makes the set of 1,000.  Each command runs once to warm the caches, then
# REPETITIONS times, the commands taking turns; the medians of the
# wall-clock times and their ratios are printed, then the figures of the
# speed targets:
#   --json over 1,000 distinct systems vs tiffinfo            (target <= 2.0)
#   peak memory of --json over 5,000 distinct systems vs the
#   text report over them                                     (target <= 2)
#   --lonlat report over 1,000 distinct systems vs tiffinfo   (target <= 1.5)
#   text report of one file vs tiffinfo of it                 (target <= 1.15)
# Wall times of a machine shared with builds are noisy: with valgrind
# there, the same ratios are also given in instructions (callgrind), which
# do not depend on what else runs (ORVO_BENCH_CALLGRIND=0 leaves them out).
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
[ "$jobs" -gt 4 ] && jobs=4

# A build directory that is already configured (bench/run hands over its
# own) is used as it is; only the two tools are built in it.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DORVO_SANITIZE=OFF \
    -DORVO_BUILD_TESTS=OFF -DORVO_BUILD_BENCH=OFF -DORVO_BUILD_TOOLS=ON >/dev/null
fi
cmake --build "$build" -j "$jobs" --target orvoinfo orvoapply >/dev/null
orvoinfo=("$build/tools/orvoinfo" --csv data/epsg_csv)
orvoapply="$build/tools/orvoapply"

work="$build/info-bench"
rm -rf "$work"
mkdir -p "$work/shared" "$work/distinct" "$work/thousand" "$work/one"
echo "info_vs_tiffinfo: making 5,500 files ..." >&2
shared_codes=(32633 32634 32733 26910 26911 2227 2229 2154 27700 3857
              4326 4269 4258 4283 3035 25832 25833 31467 2056 28992)
for i in $(seq 0 499); do
  echo "${shared_codes[i % ${#shared_codes[@]}]} $(printf '%s/shared/f%03d.tif' "$work" "$i")"
done >"$work/shared.list"
# The projected systems of the tables that are not deprecated.
awk -F, '
  NR == 1 { for (i = 1; i <= NF; i++) if ($i == "DEPRECATED") col = i; next }
  $col == 0 && $1 < 32767 { print $1 }' data/epsg_csv/pcs.csv | head -n 5000 |
  awk -v dir="$work/distinct" '{ printf "%s %s/f%04d.tif\n", $1, dir, NR - 1 }' >"$work/distinct.list"
if [ "$(wc -l <"$work/distinct.list")" -ne 5000 ]; then
  echo "info_vs_tiffinfo: found $(wc -l <"$work/distinct.list") codes, not 5000" >&2
  exit 1
fi
cat "$work/shared.list" "$work/distinct.list" |
  xargs -P "$jobs" -n 2 sh -c '"$0" --csv data/epsg_csv -e "$1" examples/utm33n_sample.tif "$2"' \
    "$orvoapply"
awk 'NR % 5 == 1 { print $2 }' "$work/distinct.list" | xargs -I{} ln -s "$PWD/{}" "$work/thousand/"
cp examples/utm33n_sample.tif "$work/one/sample.tif"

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

# Peak resident memory (KiB) of one run of a command.
peak_kib() {
  python3 -c '
import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@"
}

# Instructions of one run of a command, as callgrind counts them.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : *\([0-9]*\).*/\1/p' | tail -n 1
}

echo
echo "orvoinfo next to tiffinfo in one invocation (medians of $reps runs, Release build):"
printf '%-28s %12s %12s %12s %12s %9s %9s %9s\n' files "tiffinfo ms" "--json ms" \
  "report ms" "--lonlat ms" "json/tif" "rep/tif" "ll/tif"
declare -A ratio_json ratio_lonlat
for set in shared thousand; do
  files=("$work/$set"/*.tif)
  if ! "${orvoinfo[@]}" --json "${files[@]}" >/dev/null; then
    echo "info_vs_tiffinfo: orvoinfo --json failed on the $set files" >&2
    exit 1
  fi
  tiffinfo "${files[@]}" >/dev/null 2>&1 || true
  "${orvoinfo[@]}" --lonlat "${files[@]}" >/dev/null 2>&1 || true
  t_tiff=() t_json=() t_text=() t_ll=()
  for _ in $(seq "$reps"); do
    t_tiff+=("$(micros tiffinfo "${files[@]}")")
    t_json+=("$(micros "${orvoinfo[@]}" --json "${files[@]}")")
    t_text+=("$(micros "${orvoinfo[@]}" "${files[@]}")")
    t_ll+=("$(micros "${orvoinfo[@]}" --lonlat "${files[@]}")")
  done
  tiff=$(median "${t_tiff[@]}") json=$(median "${t_json[@]}")
  text=$(median "${t_text[@]}") ll=$(median "${t_ll[@]}")
  label="500 files, 20 systems"
  [ "$set" = thousand ] && label="1,000 files, 1,000 systems"
  awk -v l="$label" -v t="$tiff" -v j="$json" -v r="$text" -v g="$ll" 'BEGIN {
    printf "%-28s %12.1f %12.1f %12.1f %12.1f %9.2f %9.2f %9.2f\n", l, t / 1000, j / 1000,
      r / 1000, g / 1000, j / t, r / t, g / t }'
  ratio_json[$set]=$(awk -v t="$tiff" -v j="$json" 'BEGIN { printf "%.2f", j / t }')
  ratio_lonlat[$set]=$(awk -v t="$tiff" -v g="$ll" 'BEGIN { printf "%.2f", g / t }')
done

# Peak memory over 5,000 distinct systems: the JSON (with PROJ's systems)
# against the text report of the same files.
distinct=("$work/distinct"/*.tif)
mem_json=$(peak_kib "${orvoinfo[@]}" --json "${distinct[@]}")
mem_text=$(peak_kib "${orvoinfo[@]}" "${distinct[@]}")

# One file, start-up included: many runs, taking turns.
one="$work/one/sample.tif"
runs=$((reps * 40))
# The same with the tables named by an absolute path, as installed tools
# find their own.
orvoinfo_abs=("$build/tools/orvoinfo" --csv "$PWD/data/epsg_csv")
t_tiff=() t_text=() t_abs=()
for _ in $(seq "$runs"); do
  t_tiff+=("$(micros tiffinfo "$one")")
  t_text+=("$(micros "${orvoinfo[@]}" "$one")")
  t_abs+=("$(micros "${orvoinfo_abs[@]}" "$one")")
done
one_tiff=$(median "${t_tiff[@]}") one_text=$(median "${t_text[@]}") one_abs=$(median "${t_abs[@]}")

echo
echo "Figures of the speed targets (ratios from this run):"
echo "figure: --json, 1,000 files of distinct systems, vs tiffinfo: ${ratio_json[thousand]} (target <= 2.0)"
awk -v j="$mem_json" -v r="$mem_text" 'BEGIN {
  printf "figure: peak memory of --json over 5,000 distinct systems: %.1f MB, text report %.1f MB, ratio %.2f (target <= 2)\n",
    j / 1024, r / 1024, j / r }'
echo "figure: --lonlat report, 1,000 distinct systems, vs tiffinfo: ${ratio_lonlat[thousand]} (target <= 1.5)"
awk -v t="$one_tiff" -v r="$one_text" -v n="$runs" 'BEGIN {
  printf "figure: text report of one file vs tiffinfo of it (start-up included, medians of %d runs): %.2f ms / %.2f ms = %.2f (target <= 1.15)\n",
    n, r / 1000, t / 1000, r / t }'
awk -v t="$one_tiff" -v r="$one_abs" 'BEGIN {
  printf "figure: the same with the tables by absolute path (as installed tools find them): %.2f ms / %.2f ms = %.2f\n",
    r / 1000, t / 1000, r / t }'

if [ "${ORVO_BENCH_CALLGRIND:-1}" != 0 ] && command -v valgrind >/dev/null; then
  thousand=("$work/thousand"/*.tif)
  i_tiff=$(instructions tiffinfo "${thousand[@]}")
  i_json=$(instructions "${orvoinfo[@]}" --json "${thousand[@]}")
  i_ll=$(instructions "${orvoinfo[@]}" --lonlat "${thousand[@]}")
  i_one_tiff=$(instructions tiffinfo "$one")
  i_one_text=$(instructions "${orvoinfo[@]}" "$one")
  awk -v t="$i_tiff" -v j="$i_json" -v g="$i_ll" -v ot="$i_one_tiff" -v o="$i_one_text" 'BEGIN {
    printf "figure: instructions (callgrind), --json over 1,000 distinct systems vs tiffinfo: %.0fM / %.0fM = %.2f (target <= 2.0)\n", j / 1e6, t / 1e6, j / t
    printf "figure: instructions (callgrind), --lonlat report over 1,000 distinct systems vs tiffinfo: %.0fM / %.0fM = %.2f (target <= 1.5)\n", g / 1e6, t / 1e6, g / t
    printf "figure: instructions (callgrind), text report of one file vs tiffinfo of it: %.2fM / %.2fM = %.2f (target <= 1.15)\n", o / 1e6, ot / 1e6, o / ot }'
fi
