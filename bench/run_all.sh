#!/usr/bin/env bash
# Runs every Google Benchmark program of a build with five repetitions,
# pinned to the given cores, and prints each item's median and minimum, its
# time and every counter it reports, one list per program. The programs'
# own output and JSON go into the output folder. The start and edit
# watchers, which need an X server, are left to their scripts
# (bench/start/start_time.sh, bench/design/edit_paint_x.sh).
#
#   bench/run_all.sh <cores> <output folder> [program name pattern]
#   e.g. bench/run_all.sh 7 /tmp/one-core; bench/run_all.sh 5,6 /tmp/two-cores
#
# QUILBA_BUILD_DIR names the build (default: build/ of this checkout).
# Runs on one machine at a time share its memory and last-level cache:
# run one set at a time for figures that stand alone.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILBA_BUILD_DIR:-$root/build}"
[ $# -ge 2 ] || { sed -n '2,13p' "$0" >&2; exit 2; }
cores="$1"
out="$2"
pattern="${3:-*}"
command -v python3 >/dev/null || { echo "python3 is needed for the summary" >&2; exit 1; }
mkdir -p "$out"
failed=0
while read -r program; do
  name="$(basename "$program")"
  case "$name" in bench_start_* | *_watch) continue ;; esac
  # shellcheck disable=SC2254
  case "$name" in $pattern) ;; *) continue ;; esac
  echo "== $name $(date +%T)" >&2
  # Each program runs from its own folder, as ctest would.
  if ! (cd "$(dirname "$program")" && QT_QPA_PLATFORM=offscreen taskset -c "$cores" "$program" \
    --benchmark_repetitions=5 --benchmark_out="$out/$name.json" --benchmark_out_format=json \
    >"$out/$name.txt" 2>&1); then
    echo "$name failed: see $out/$name.txt" >&2
    failed=1
  fi
done < <(find "$build/bench" -maxdepth 3 -type f -executable -name 'bench_*' | sort)
python3 "$root/bench/summary.py" "$out"
exit "$failed"
