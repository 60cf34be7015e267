#!/usr/bin/env bash
# Starts the built program on a virtual display of its own, with a fresh
# home folder, waits and saves a picture of the screen, for a look at the
# windows as a designer would see them. The program keeps running until
# Enter is pressed here, so that more pictures can be taken:
#   DISPLAY=:<n> import -window root more.png
#
#   scripts/look.sh [design-file]
#
# QUILBA_LOOK_DISPLAY (default 77), QUILBA_LOOK_WAIT (seconds, default 5)
# and QUILBA_LOOK_SHOT (default look.png) change what it does.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${QUILBA_BUILD_DIR:-$root/build}"
display=":${QUILBA_LOOK_DISPLAY:-77}"
shot="${QUILBA_LOOK_SHOT:-look.png}"
home="$(mktemp -d)"

Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp &
server=$!
cleanup() {
  kill "${program:-}" 2>/dev/null || true
  kill "$server" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
sleep 1

HOME="$home" XDG_CONFIG_HOME="$home/.config" DISPLAY="$display" \
  "$build/Quilba/Bin/quilba-trelin" "$@" &
program=$!
sleep "${QUILBA_LOOK_WAIT:-5}"
DISPLAY="$display" import -window root "$shot"
echo "The screen is in $shot; the program runs on $display. Enter ends it."
read -r _
