#!/usr/bin/env bash
# Installs what Kestrel needs, builds it and starts it, opening any bundles given as arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
exe=build/Kestrel.app/Contents/MacOS/Kestrel
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1440x900x24" "$exe" "$@"
fi
exec "$exe" "$@"
