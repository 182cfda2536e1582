#!/usr/bin/env bash
# Builds the libFuzzer entry points of fuzz/ (clang, ASan+UBSan) into build-fuzz/ (or $BUILD_DIR)
# and runs each for the given number of seconds (default 60) from its committed corpus,
# fuzz/corpus/<entry point>/. Entry points run side by side, as many at once as there are cores.
# A crash, a leak, undefined behaviour, one input taking over 3 s or asking for one allocation of
# over 512 MB fails the run (an entry point may cap its inputs' time more finely itself: see
# fuzz/CpuBudget.h); the input that did it stays in $BUILD_DIR/fuzz-runs/<entry point>/ and is
# printed in hex. An input over 1 s is kept and printed too (libFuzzer's slow units), without
# failing the run: wall-clock time on a busy machine is no proof of a fault.
#   scripts/fuzz.sh                    every entry point for 60 s
#   scripts/fuzz.sh 1800 rtf_reader    one for half an hour
# New inputs a run finds stay in its folder; `fuzz_<name> -merge=1 fuzz/corpus/<name> <folder>`
# adds those that reach new code to the corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-fuzz}
seconds=${1:-60}
[ $# -gt 0 ] && shift
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for src in fuzz/*.cpp; do names+=("$(basename "$src" .cpp)"); done
fi

GEN=()
command -v ninja >/dev/null && GEN=(-G Ninja)
LAUNCHER=()
command -v ccache >/dev/null && LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" "${GEN[@]}" "${LAUNCHER[@]}" -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_FUZZ=ON -DKESTREL_TESTS=OFF -DKESTREL_BENCH=OFF \
    -DKESTREL_WERROR=ON >/dev/null
fi
targets=()
for name in "${names[@]}"; do targets+=("fuzz_$name"); done
cmake --build "$BUILD_DIR" -j"$(nproc)" --target "${targets[@]}"

export UBSAN_OPTIONS=print_stacktrace=1
# libFuzzer fails an input that leaks; the system libraries' own leaks are not ours.
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt"
command -v llvm-symbolizer-14 >/dev/null && export ASAN_SYMBOLIZER_PATH=$(command -v llvm-symbolizer-14)
runs="$BUILD_DIR/fuzz-runs"
run_one() {
  local name=$1 work="$runs/$1"
  rm -rf "$work"
  mkdir -p "$work/found"
  # Each entry point refuses inputs above its own cap; the fuzzer need not make them.
  local cap
  cap=$(grep -oE 'kMaxInput = [0-9]+' "fuzz/$name.cpp" | grep -oE '[0-9]+$' || echo 4096)
  local rc=0
  timeout $((seconds + 300)) "$BUILD_DIR/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=3 \
    -report_slow_units=1 -malloc_limit_mb=512 -rss_limit_mb=2048 -max_len="$cap" -print_final_stats=1 -artifact_prefix="$work/" \
    "$work/found" "fuzz/corpus/$name" >"$work/log" 2>&1 || rc=$?
  echo "$rc" >"$work/rc"
}

slots=$(nproc)
for name in "${names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$slots" ]; do wait -n || true; done
  run_one "$name" &
done
wait

failed=0
rates=()
for name in "${names[@]}"; do
  work="$runs/$name"
  figure() { grep -oE "stat::$1: *[0-9]+" "$work/log" | grep -oE '[0-9]+$' || echo "?"; }
  cov=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$work/log" | tail -n 1 || true)
  printf '%-18s %s inputs/s, %s runs, %s\n' "$name" "$(figure average_exec_per_sec)" \
    "$(figure number_of_executed_units)" "${cov:-no coverage reported}"
  rates+=("$name $(figure average_exec_per_sec)/s")
  for input in "$work"/slow-unit-*; do
    [ -f "$input" ] || continue
    echo "---- $name: an input took over 1 s (not a failure by itself), $input:"
    od -A x -t x1z "$input" | head -n 40
  done
  if [ "$(cat "$work/rc")" != 0 ]; then
    failed=1
    echo "---- $name failed (exit $(cat "$work/rc")); the end of its log:"
    tail -n 60 "$work/log"
    for input in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
      [ -f "$input" ] || continue
      echo "---- $input:"
      od -A x -t x1z "$input" | head -n 40
    done
  fi
done
(IFS=,; echo "${#names[@]} entry points for $seconds s each: ${rates[*]}")
exit $failed
