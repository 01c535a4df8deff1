#!/usr/bin/env bash
# Renders a spoken demo phrase through the Larkwell engine.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh larkwell-render
OUT="${LARKWELL_DEMO_DIR:-out/demo}"
mkdir -p "$OUT"
# The demo voice is synthesised here, so no recording needs shipping.
espeak-ng -v en -s 140 -p 45 -w "$OUT/demo-voice.wav" \
  "Hello. This is the Larkwell engine, singing through the voice chain."
"${LARKWELL_BUILD_DIR:-build}/tools/render/larkwell-render" -q --tail 1 \
  "$OUT/demo-voice.wav" "$OUT/demo-larkwell.wav"
echo "Demo voice:     $OUT/demo-voice.wav"
echo "Through engine: $OUT/demo-larkwell.wav"
