#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program:
#   ./run.sh [design-file]
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
build="${QUILBA_BUILD_DIR:-$root/build}"
exec "$build/Quilba/Bin/quilba-trelin" "$@"
