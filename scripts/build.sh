#!/usr/bin/env bash
# Configures and builds Kestrel into build/ (or the folder given as $BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
GEN=()
command -v ninja >/dev/null && GEN=(-G Ninja)
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" "${GEN[@]}" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} ${CMAKE_ARGS:-} >/dev/null
elif [ -n "${CMAKE_ARGS:-}" ]; then
  cmake -S . -B "$BUILD_DIR" ${CMAKE_ARGS} >/dev/null
fi
cmake --build "$BUILD_DIR" -j"$(nproc)" "$@" | grep -vE '^\[[0-9]+/[0-9]+\] ' || true
exit "${PIPESTATUS[0]}"
