#!/usr/bin/env bash
# The tape recorder's AAC export beside the ffmpeg command line, in the same
# run: our export of a one-minute stereo tape (bench_aac_export, 128 kbit/s)
# and ffmpeg encoding a one-minute stereo 16-bit WAV with its own AAC encoder
# at 128 kbit/s, once with its default coder and once with the fast coder our
# export uses. Prints each as times real time and our ratio to each.
#
# Usage: bench/compare_aac_export.sh [build-dir]   (needs ffmpeg and sox)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-${LARKWELL_BUILD_DIR:-build}}"
BENCH="$BUILD_DIR/bench/bench_aac_export"
command -v ffmpeg >/dev/null || { echo "ffmpeg is not installed (apt install ffmpeg)" >&2; exit 1; }
command -v sox >/dev/null || { echo "sox is not installed (apt install sox)" >&2; exit 1; }
[ -x "$BENCH" ] || cmake --build "$BUILD_DIR" --target bench_aac_export

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
sox -R -n -r 44100 -c 2 -b 16 "$WORK/tape.wav" synth 60 sine 220-440 sine 330 tremolo 3 40 vol 0.5

ours=$("$BENCH" --benchmark_format=json 2>/dev/null | /usr/bin/python3 -c 'import json,sys; print(json.load(sys.stdin)["benchmarks"][0]["x_realtime"])')

ffmpeg_rate() { # coder
  local best=0
  for _ in 1 2 3; do
    local t0 t1
    t0=$(date +%s.%N)
    ffmpeg -v error -y -i "$WORK/tape.wav" -c:a aac -aac_coder "$1" -b:a 128k "$WORK/out.m4a"
    t1=$(date +%s.%N)
    best=$(/usr/bin/python3 -c "print(max($best, 60 / ($t1 - $t0)))")
  done
  echo "$best"
}
twoloop=$(ffmpeg_rate twoloop)
fast=$(ffmpeg_rate fast)
/usr/bin/python3 - "$ours" "$twoloop" "$fast" <<'PY'
import sys
ours, twoloop, fast = map(float, sys.argv[1:])
print(f"Larkwell tape export (fast coder): {ours:7.1f}x real time")
print(f"ffmpeg CLI, default coder:         {twoloop:7.1f}x real time  (ours / it = {ours / twoloop:.2f})")
print(f"ffmpeg CLI, fast coder:            {fast:7.1f}x real time  (ours / it = {ours / fast:.2f})")
PY
