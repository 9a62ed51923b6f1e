#!/usr/bin/env bash
# The failing-allocation loop: reads, edits and writes back the bundled
# sample (examples/utm33n_sample.tif, EPSG tables from data/epsg_csv) once
# for every allocation that the read, edit and write make, failing the
# Nth allocation of the process in run N (N = 1, 2, ... until a run makes
# fewer than N allocations).
#
#   bash scripts/alloc_failure.sh [--valgrind] [BUILD_DIR]
#        builds the driver in BUILD_DIR (default build-alloc-failure)
#   bash scripts/alloc_failure.sh [--valgrind] --driver PATH [WORK]
#        uses an already built driver
#
# --valgrind runs every run under valgrind memcheck as well (about 40
# times slower), so that an invalid access after a failed allocation is
# caught even where it does not crash.
#
# Every run must end in one of these outcomes:
#   reported   a step reported the failure (a null handle, a refused set,
#              ORVOWriteKeys or TIFFRewriteDirectory returning 0);
#   fatal      the library's fatal out-of-memory report ("ERROR 2: ...
#              Out of memory ...") and the abort that follows it;
#   done       every step reported success, and a separate clean process
#              then finds the edit and the keys it left alone in the file;
#   libtiff    libtiff's own doing, not the library's: a crash (or, with
#              --valgrind, an invalid access) whose first frame outside the
#              C and C++ runtimes is in libtiff, or a key directory that
#              libtiff dropped while reading the file, with its own
#              out-of-memory message, so that the write that followed
#              wrote the edit alone.
# Anything else fails the check: a crash, abort or invalid access in the
# library or the driver, a write reported as done that the file does not
# hold, keys lost without a libtiff message, an unexpected exit status.
# The outcome of every run is kept in WORK/outcomes.txt, the output of
# every run that is not "reported", "fatal" or "done" in WORK/<N>.log.  A
# run that is done but read another definition than the run without
# failures is counted as "read differs" (reads report no failure of their
# own).
set -euo pipefail
cd "$(dirname "$0")/.."

valgrind=no
if [ "${1:-}" = "--valgrind" ]; then
  valgrind=yes
  shift
fi
if [ "${1:-}" = "--driver" ]; then
  driver=$2
  work=${3:-"$(dirname "$driver")/alloc_failure"}
else
  bash scripts/setup.sh --test
  build=${1:-build-alloc-failure}
  jobs=$(nproc 2>/dev/null || echo 2)
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_SANITIZE=OFF \
    -DORVO_BUILD_BENCH=OFF -DORVO_BUILD_TOOLS=OFF >/dev/null
  cmake --build "$build" -j "$jobs" --target orvo_alloc_failure
  driver=$build/tests/orvo_alloc_failure
  work=$build/alloc_failure
fi
[ -x "$driver" ] || { echo "alloc_failure: no driver at $driver" >&2; exit 1; }
driver=$(cd "$(dirname "$driver")" && pwd)/$(basename "$driver")

sample=$PWD/examples/utm33n_sample.tif
export ORVO_CSV=$PWD/data/epsg_csv
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

# Runs the driver, under memcheck with --valgrind.  The driver's own
# malloc must stay in place there, and memory errors exit with 99.
drive() {
  local valgrind=$1 log=$2; shift 2
  if [ "$valgrind" = yes ]; then
    valgrind -q --soname-synonyms=somalloc=nouserintercepts --error-exitcode=99 \
      --log-file="$log" "$@"
  else
    "$@"
  fi
}

# Where memcheck's first error happened: "libtiff", or the first frame
# outside the C library.
first_error_in() {
  awk '/^==[0-9]+== +(at|by) 0x/ {
         if ($0 ~ /libc\.so|\(write\.c|vg_replace|vgpreload/) next
         print ($0 ~ /libtiff\.so/ ? "libtiff" : $0); exit }' "$1"
}

# Classifies one run; prints "N outcome detail".
run_one() {
  local n=$1 driver=$2 sample=$3 work=$4 reference=$5 valgrind=$6
  local file=$work/$n.tif out=$work/$n.out err=$work/$n.err vg=$work/$n.vg rc=0 vrc=0
  cp "$sample" "$file"
  drive "$valgrind" "$vg" "$driver" run "$file" "$n" >"$out" 2>"$err" || rc=$?
  local line outcome keep=yes crash libtiff_oom=no
  line=$(head -n 1 "$out")
  crash=$(grep -m 1 '^crash: signal' "$err" || true)
  if grep -Eq 'Failed to allocate|Out of memory' "$err" && ! grep -q '^ERROR 2: ' "$err"; then
    libtiff_oom=yes
  fi
  case $rc in
    0)
      "$driver" verify "$file" >>"$out" 2>>"$err" || vrc=$?
      if [[ $line != done* ]]; then
        outcome="FAIL unexpected output: $line"
      elif [ "$vrc" -ne 0 ] && [ "$vrc" -ne 5 ]; then
        outcome="FAIL write reported as done is not in the file"
      elif [ "$vrc" -eq 5 ] && [ $libtiff_oom = no ]; then
        outcome="FAIL keys lost without a libtiff message"
      elif [ "$vrc" -eq 5 ]; then
        outcome="libtiff dropped the key directory on reading"
      elif [[ $line == *injected=0* ]]; then
        outcome="end ${line#done }"; keep=no
      elif [ "${line#* read=}" != "$reference" ]; then
        outcome="done read differs: ${line#* read=}"; keep=no
      else
        outcome="done"; keep=no
      fi ;;
    3) outcome="reported ${line%% injected=*}"; keep=no ;;
    99)
      local where
      where=$(first_error_in "$vg")
      if [ "$where" = libtiff ]; then
        outcome="libtiff invalid access"
      else
        outcome="FAIL invalid access at: $where"
      fi ;;
    *)
      if [ "$rc" -eq 134 ] && grep -q '^ERROR 2: .*Out of memory' "$err"; then
        outcome="fatal"; keep=no
      elif [[ $crash == *" in libtiff" ]]; then
        outcome="libtiff ${crash#crash: }"
      elif [ -n "$crash" ]; then
        outcome="FAIL ${crash#crash: }"
      else
        outcome="FAIL exit status $rc"
      fi ;;
  esac
  if [ $keep = yes ]; then
    cat "$out" "$err" >"$work/$n.log"
    [ -f "$vg" ] && cat "$vg" >>"$work/$n.log"
  fi
  rm -f "$file" "$out" "$err" "$vg"
  echo "$n $outcome"
}
export -f drive first_error_in run_one

# How many allocations the whole read, edit and write make, and what
# they read (under memcheck the count differs, so it is taken there).
cp "$sample" "$work/reference.tif"
reference=$(drive "$valgrind" "$work/reference.vg" "$driver" run "$work/reference.tif" 0)
"$driver" verify "$work/reference.tif" >/dev/null ||
  { echo "alloc_failure: the run without failures did not write the edit" >&2; exit 1; }
total=${reference##*allocations=}
total=${total%% *}
reference_read=${reference#* read=}
echo "alloc_failure: the read, edit and write make $total allocations"

jobs=$(nproc 2>/dev/null || echo 2)
# The shell's own notices of children killed by a signal go to /dev/null;
# each run's output is in its files.
seq 1 $((total + 1)) |
  xargs -P "$jobs" -I{} bash -c 'run_one "$@" 2>/dev/null' _ {} "$driver" "$sample" \
    "$work" "$reference_read" "$valgrind" |
  sort -n >"$work/outcomes.txt"

count() { grep -Ec "^[0-9]+ ($1)" "$work/outcomes.txt" || true; }
runs=$(wc -l <"$work/outcomes.txt")
failures=$(count 'FAIL')
echo "alloc_failure: $runs runs: $(count 'reported') reported failures," \
     "$(count 'fatal') fatal out-of-memory reports," \
     "$(count 'done') done and verified ($(count 'done read differs') of them read differs)," \
     "$(count 'libtiff') libtiff's own doing, $(count 'end') past the last allocation," \
     "$failures failing"
# How the runs ended, by kind.
cut -d' ' -f2- "$work/outcomes.txt" | sed 's/: .*//; s/ signal [0-9]* / signal /' |
  grep -v '^end' | sort | uniq -c | sort -rn | sed 's/^/  /'
if [ "$failures" -ne 0 ]; then
  grep -E '^[0-9]+ FAIL' "$work/outcomes.txt" | head -n 20
  echo "alloc_failure: output of failing runs in $work/<N>.log" >&2
  exit 1
fi
# The last run must have gone past the last allocation, or the loop
# stopped short of the end.
tail -n 1 "$work/outcomes.txt" | grep -Eq '^[0-9]+ end' ||
  { echo "alloc_failure: the last run still met a failed allocation" >&2; exit 1; }
echo "alloc_failure: ok"
