#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (AddressSanitizer and UBSan on)
# in build-fuzz/ and runs each for SECONDS (default 60), starting from its
# committed corpus; new inputs go to build-fuzz/corpus/<name>, findings to
# build-fuzz/findings/. With FUZZ_RUNS set, a harness also stops after that
# many executions. Usage: fuzz/run.sh [SECONDS] [harness ...]
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh --fuzz
SECONDS_EACH="${1:-60}"
shift || true
BUILD_DIR=build-fuzz
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLARKWELL_FUZZ=ON -DLARKWELL_TESTS=OFF -DLARKWELL_BENCH=OFF >/dev/null
fi
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for d in fuzz/corpus/*/; do harnesses+=("$(basename "$d")"); done
fi
targets=()
for h in "${harnesses[@]}"; do targets+=(--target "fuzz_$h"); done
cmake --build "$BUILD_DIR" "${targets[@]}" -j "$(nproc)"
mkdir -p "$BUILD_DIR/findings"
# The harnesses load units: their library and defaults are the fuzz build's own.
export XDG_CONFIG_HOME="$PWD/$BUILD_DIR/home/config" XDG_DATA_HOME="$PWD/$BUILD_DIR/home/data"
for h in "${harnesses[@]}"; do
  work="$BUILD_DIR/corpus/$h"
  mkdir -p "$work"
  echo "fuzz: $h for ${SECONDS_EACH} s" >&2
  "$BUILD_DIR/fuzz/fuzz_$h" "$work" "fuzz/corpus/$h" -max_total_time="$SECONDS_EACH" \
    -artifact_prefix="$BUILD_DIR/findings/$h-" -runs="${FUZZ_RUNS:--1}" -print_final_stats=1 2>&1 | grep -E "stat::number_of_executed_units|ERROR|SUMMARY|Done" || true
done
