#!/usr/bin/env bash
# From an edit to the fabric repainted, in the program itself on a private
# Xvfb: for each shipped sample the program is started on it (a fresh HOME)
# and the watcher weaves it again through the Weaving window many times,
# clicking as a user does, timing each from the release of the click on OK
# to the last drawing into the fabric the X server saw. Prints every run,
# then the median and the minimum per sample. Nothing is written into the
# source or build tree.
#
#   bench/design/edit_paint_x.sh [runs]        (default 41)
#
# QUILBA_BUILD_DIR names the build (default: build/ of this checkout).
# QUILBA_PROGRAM_CORE pins the program alone to a core; pin the X server
# and the watcher with taskset around the script:
#   QUILBA_PROGRAM_CORE=7 taskset -c 4 bench/design/edit_paint_x.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${QUILBA_BUILD_DIR:-$root/build}"
runs="${1:-41}"
watch="$build/bench/design/bench_design_edit_watch"
program="$build/Quilba/Bin/quilba-trelin"
samples="$build/Quilba/Samples"
for file in "$watch" "$program"; do
  [ -x "$file" ] || { echo "missing $file: build the program and bench_design_edit_watch" >&2; exit 1; }
done
pin=()
[ -n "${QUILBA_PROGRAM_CORE:-}" ] && pin=(taskset -c "$QUILBA_PROGRAM_CORE")

# shellcheck source=../private_x.sh
source "$root/bench/private_x.sh"
make_private_work quilba-edit
start_private_xvfb

main_title="Quilba Design CAD System - Trelin (Professional)"
stats() { sort -g | awk '{v[NR]=$1} END {m = NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2; printf "%.2f %.2f\n", m, v[1]}'; }
summary=()
for sample in "Gingham" "Herringbone" "Twill Stripe"; do
  with_fresh_home "$watch" "$main_title" "Main Menu" "Weaving" "$runs" "${pin[@]}" "$program" \
    "$samples/$sample.trl" >"$work/times" 2>>"$work/program.log" ||
    { cat "$work/program.log" >&2; exit 1; }
  n=0
  while read -r last first count; do
    n=$((n + 1))
    printf '%-12s run %2d  last drawing %6.2f ms  first %6.2f ms  (%s drawings)\n' \
      "$sample" "$n" "$last" "$first" "$count"
  done <"$work/times"
  read -r median minimum <<<"$(cut -d' ' -f1 "$work/times" | stats)"
  summary+=("$(printf '%-12s edit to repainted fabric: median %6.2f ms, minimum %6.2f ms' \
    "$sample" "$median" "$minimum")")
done
printf '%s\n' "${summary[@]}"
