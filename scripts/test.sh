#!/usr/bin/env bash
# Installs what Kestrel needs, builds everything (program, tests, benchmarks) and runs every test
# (offscreen). Arguments go to ctest instead of the default, which leaves out the repeated race
# runs (for those: `scripts/test.sh -L race`; for some tests: `scripts/test.sh -R Signing`).
set -euo pipefail
cd "$(dirname "$0")/.."
echo "Checking the packages Kestrel needs ..."
scripts/deps.sh
scripts/build.sh
cd "${BUILD_DIR:-build}"
echo "Running the tests ..."
[ $# -eq 0 ] && set -- -LE race
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" "$@"
