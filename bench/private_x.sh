# Sourced by the benchmark scripts that run the program on an X server of
# their own.

# Makes the private folder $work (named after $1) and removes it, and stops
# the X server, when the script ends.
make_private_work() {
  work="$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")"
  xvfb=""
  trap 'if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null; fi; rm -rf "$work"' EXIT
}

# Starts an Xvfb without a window manager and points DISPLAY at it; its
# process is in $xvfb, for the caller's clean-up. -noreset keeps the server
# up between runs, when its last client has gone.
start_private_xvfb() {
  command -v Xvfb >/dev/null || { echo "Xvfb is needed" >&2; return 1; }
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  exec 3>&-
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
  done
  [ -s "$work/display" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
}

# Runs a command on a fresh HOME (settings, caches, temporary and run-time
# folders, the running-program lock), removed afterwards.
with_fresh_home() {
  local home status=0
  home="$(mktemp -d "$work/home.XXXXXX")"
  mkdir -p -m 700 "$home/run" "$home/tmp" "$home/instance"
  env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
    XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run" TMPDIR="$home/tmp" \
    QUILBA_INSTANCE_DIR="$home/instance" "$@" || status=$?
  rm -rf "$home"
  return $status
}
