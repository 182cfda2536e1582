#!/usr/bin/env bash
# Configures and builds Kestrel into build/ (or the folder given as $BUILD_DIR). Arguments go to
# `cmake --build` (for example `--target program`); without any, everything is built.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
GEN=()
command -v ninja >/dev/null && GEN=(-G Ninja)
LAUNCHER=()
command -v ccache >/dev/null && LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  echo "Configuring the build in $BUILD_DIR/ ..."
  cmake -S . -B "$BUILD_DIR" "${GEN[@]}" "${LAUNCHER[@]}" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} ${CMAKE_ARGS:-} >/dev/null
elif [ -n "${CMAKE_ARGS:-}" ]; then
  cmake -S . -B "$BUILD_DIR" ${CMAKE_ARGS} >/dev/null
fi
what="everything"
[ $# -gt 0 ] && what="$*"
echo "Building $what in $BUILD_DIR/ with $(nproc) jobs (a first build takes several minutes) ..."
cmake --build "$BUILD_DIR" -j"$(nproc)" "$@"
