#!/usr/bin/env bash
# Installs what Kestrel needs, builds the program and its companions (not the tests), and starts
# it, opening any bundles given as arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "Checking the packages Kestrel needs ..."
scripts/deps.sh
scripts/build.sh --target program
exe=build/Kestrel.app/Contents/MacOS/Kestrel
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "Starting Kestrel on a virtual display (no display was found) ..."
  exec xvfb-run -a -s "-screen 0 1440x900x24" "$exe" "$@"
fi
echo "Starting Kestrel ..."
exec "$exe" "$@"
