#!/usr/bin/env bash
# Renders the same 60 s of stereo audio through our reverb (the engine's
# reverb stage at its default decay, 100 % mix setting) and through sox's
# reverb ("reverb 50 50 100"), in the same run, and prints the CPU seconds
# each spends per second of audio and their ratio.
#
# Both sides are timed as whole processes (user + system CPU, file reading
# and writing included); our pure processing time, and sox's time less a
# plain file copy, are printed beside them.
#
# Usage: bench/compare_reverb.sh [build-dir]   (needs sox: apt install sox)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-${LARKWELL_BUILD_DIR:-build}}"
BENCH="$BUILD_DIR/bench/bench_timefx"
command -v sox >/dev/null || { echo "sox is not installed (apt install sox)" >&2; exit 1; }
[ -x "$BENCH" ] || cmake --build "$BUILD_DIR" --target bench_timefx

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
I="$WORK/in.wav"
O="$WORK/sox.wav"
SECONDS_OF_AUDIO=60

# Programme-like input: pink noise under a slow tremolo with sung tones, so
# the reverb sees onsets, sustain and quiet passages.
sox -R -n -r 44100 -c 2 -b 32 -e floating-point "$I" \
  synth $SECONDS_OF_AUDIO pinknoise synth $SECONDS_OF_AUDIO sine amod 0.7 \
  synth $SECONDS_OF_AUDIO sine fmod 220-440 tremolo 2 60 vol 0.3
sox "$I" -t f32 "$WORK/in.f32"

cpu_of() { # runs a command, prints its user + system CPU seconds
  local t
  t=$( { TIMEFORMAT='%U %S'; time "$@" >/dev/null 2>&1; } 2>&1 )
  awk -v t="$t" 'BEGIN { split(t, a, " "); printf "%.3f", a[1] + a[2] }'
}

ours=$(cpu_of env LW_REVERB_IN="$WORK/in.f32" LW_REVERB_OUT="$WORK/ours.f32" \
  "$BENCH" --benchmark_filter='^BM_ReverbFile' --benchmark_format=json --benchmark_out="$WORK/ours.json")
soxcpu=$(cpu_of sox "$I" "$O" reverb 50 50 100)
copycpu=$(cpu_of sox "$I" "$WORK/copy.wav")
ours_proc=$(grep -o '"cpu_s_per_audio_s": [0-9.e+-]*' "$WORK/ours.json" | awk '{print $2}')
[ -n "$ours_proc" ] || { echo "our render produced no measurement" >&2; exit 1; }
sox -t f32 -r 44100 -c 2 "$WORK/ours.f32" "$WORK/ours.wav"
peak=$(sox "$WORK/ours.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')

awk -v s=$SECONDS_OF_AUDIO -v ours="$ours" -v sox="$soxcpu" -v copy="$copycpu" -v proc="$ours_proc" -v peak="$peak" 'BEGIN {
  printf "input: %d s stereo, 44100 Hz, 32-bit float\n", s
  printf "%-36s %10s %14s\n", "", "CPU s", "CPU s/audio s"
  printf "%-36s %10.3f %14.6f\n", "ours (whole process)", ours, ours / s
  printf "%-36s %10.3f %14.6f\n", "sox reverb 50 50 100 (whole process)", sox, sox / s
  printf "%-36s %10.3f %14.6f\n", "sox plain copy (file I/O only)", copy, copy / s
  printf "%-36s %10.3f %14.6f\n", "ours, processing only", proc * s, proc
  printf "%-36s %10.3f %14.6f\n", "sox reverb less the copy", sox - copy, (sox - copy) / s
  printf "ratio ours/sox, whole process:  %.2f\n", ours / sox
  if (sox - copy > 0) printf "ratio ours/sox, effect only:    %.2f\n", proc * s / (sox - copy)
  printf "our output peak: %s\n", peak
}'
