#!/usr/bin/env bash
# Installs what Kestrel needs, builds everything (program, tests, benchmarks) and runs every test
# (offscreen). Arguments go to ctest (for example `-R Signing` or `-L race`).
set -euo pipefail
cd "$(dirname "$0")/.."
echo "Checking the packages Kestrel needs ..."
scripts/deps.sh
scripts/build.sh
cd "${BUILD_DIR:-build}"
echo "Running the tests ..."
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" "$@"
