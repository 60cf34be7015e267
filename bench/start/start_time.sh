#!/usr/bin/env bash
# The start time of the program to its first drawn main window, against a
# bare Qt Widgets program that shows one empty main window, both started
# alternately the same way on one private Xvfb, each run on a fresh HOME.
# Prints every run (time to the drawn window and the processor time the
# program had taken by then), then the medians, the minimums and the ratio
# of the medians. The frame is drawn before the tool windows are made: the
# time to the palette's first drawing, the start complete, is printed beside
# it. Nothing is written into the source or build tree.
#
#   bench/start/start_time.sh [runs]        (default 21)
#
# QUILBA_BUILD_DIR names the build (default: build/ of this checkout). Pin
# it to a core of its own for steady figures: taskset -c 6 bench/start/start_time.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${QUILBA_BUILD_DIR:-$root/build}"
runs="${1:-21}"
watch="$build/bench/start/bench_start_watch"
bare="$build/bench/start/bench_start_bare"
program="$build/Quilba/Bin/quilba-trelin"
for file in "$watch" "$bare" "$program"; do
  [ -x "$file" ] || { echo "missing $file: build the program and bench_start_watch, bench_start_bare" >&2; exit 1; }
done

# shellcheck source=../private_x.sh
source "$root/bench/private_x.sh"
make_private_work quilba-start
start_private_xvfb

# One start on a fresh HOME (settings, caches, temporary and run-time
# folders, the running-program lock); prints milliseconds to the first
# drawing into the window of title $1, and processor milliseconds.
start_once() {
  local title="$1"
  shift
  with_fresh_home "$watch" "$title" 20000 "$@" 2>>"$work/program.log"
}

title="Quilba Design CAD System - Trelin (Professional)"
program_times=()
bare_times=()
program_cpu=()
bare_cpu=()
complete_times=()
for i in $(seq "$runs"); do
  p="$(start_once "$title" "$program")" || { cat "$work/program.log" >&2; exit 1; }
  b="$(start_once "Bare main window" "$bare")" || { cat "$work/program.log" >&2; exit 1; }
  c="$(start_once "Palette" "$program")" || { cat "$work/program.log" >&2; exit 1; }
  read -r pt pc <<<"$p"
  read -r bt bc <<<"$b"
  program_times+=("$pt")
  bare_times+=("$bt")
  program_cpu+=("$pc")
  bare_cpu+=("$bc")
  read -r ct _ <<<"$c"
  complete_times+=("$ct")
  printf 'run %2d  program %7.1f ms (cpu %6.1f)  bare Qt %7.1f ms (cpu %6.1f)  palette drawn %7.1f ms\n' \
    "$i" "$pt" "$pc" "$bt" "$bc" "$ct"
done

stats() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {m = NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2; printf "%.1f %.1f\n", m, v[1]}'; }
read -r pm pmin <<<"$(stats "${program_times[@]}")"
read -r bm bmin <<<"$(stats "${bare_times[@]}")"
read -r pcm pcmin <<<"$(stats "${program_cpu[@]}")"
read -r bcm bcmin <<<"$(stats "${bare_cpu[@]}")"
read -r cm cmin <<<"$(stats "${complete_times[@]}")"
printf 'program to its drawn main window: median %.1f ms, minimum %.1f ms (cpu median %.1f ms)\n' "$pm" "$pmin" "$pcm"
printf 'bare Qt main window:              median %.1f ms, minimum %.1f ms (cpu median %.1f ms)\n' "$bm" "$bmin" "$bcm"
printf 'program to its drawn palette:     median %.1f ms, minimum %.1f ms\n' "$cm" "$cmin"
awk -v p="$pm" -v b="$bm" 'BEGIN {printf "ratio of the medians: %.2f\n", p / b}'
