#!/usr/bin/env bash
# On demand, not in CI: Ardour itself loads the Larkwell Effect from the
# build's LV2 bundle on a track, plays the delay mix automation and exports
# WAV files (Ardour's headless Lua tool, from Debian's ardour package). Then
# checks that the export sounds and that the automation took effect at two
# seconds and not before. Needs about 1 GB for the ardour package.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
command -v ardour7-lua >/dev/null || apt-get install -y -o DPkg::Lock::Timeout=300 ardour
./scripts/build.sh larkwell_lv2_bundle
BUILD="${LARKWELL_BUILD_DIR:-build}"
OUT="${LARKWELL_ARDOUR_DIR:-out/ardour}"
rm -rf "$OUT" && mkdir -p "$OUT"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

export_one() { # name, delay mix from two seconds on
  for attempt in 1 2 3; do # Ardour's tool sometimes aborts on its own heap (see the .lua)
    rm -rf "$work/session" "$OUT/$1.wav"
    LV2_PATH="$PWD/$BUILD/lv2" LW_SESSION_DIR="$work/session" LW_EXPORT_DIR="$PWD/$OUT" LW_NAME="$1" LW_MIX_AFTER="$2" \
      timeout 600 ardour7-lua scripts/ardour/export-automated.lua > "$work/log" 2>&1 || true
    if grep -q "^exported $1" "$work/log" && test -s "$OUT/$1.wav"; then
      grep -e latency -e automating "$work/log" || true
      return 0
    fi
    echo "attempt $attempt: Ardour stopped before exporting $1:"; grep -v '^\[WARNING\]' "$work/log" | tail -3
  done
  echo "Ardour exported no $OUT/$1.wav"; exit 1
}
export_one automated 1
export_one flat 0

/usr/bin/python3 - "$OUT/automated.wav" "$OUT/flat.wav" <<'PY'
# The carrier's phase depends on how long the plug-in ran before the export,
# so the files are compared by level in 10 ms windows: the automated one
# must rise at two seconds (the delay's echoes join the carrier), the flat
# one must keep its level throughout.
import subprocess, sys
import numpy as np
def read(path):
    raw = subprocess.run(["sox", path, "-t", "f32", "-"], capture_output=True, check=True).stdout
    return np.frombuffer(raw, dtype="<f4").reshape(-1, 2)[:, 0].astype(float)
def levels(x, rate=48000, window=480):
    n = len(x) // window
    return np.sqrt(np.mean(x[:n * window].reshape(n, window) ** 2, axis=1))
automated, flat = levels(read(sys.argv[1])), levels(read(sys.argv[2]))
before = np.median(automated[50:190])
risen = np.nonzero(automated > 1.2 * before)[0]
first = risen[0] / 100 if len(risen) else None
rise = np.median(automated[230:390]) / before
steady = np.median(flat[230:390]) / np.median(flat[50:190])
print(f"export level {before:.3f} RMS; the automated export rises {rise:.2f}x from {first} s, the flat one {steady:.2f}x")
ok = before > 0.01 and first is not None and 1.98 <= first <= 2.1 and rise > 1.25 and abs(steady - 1) < 0.1
print("Ardour played the automation" if ok else "FAILED: the automation did not act as written")
sys.exit(0 if ok else 1)
PY
echo "  $OUT/automated.wav  $OUT/flat.wav"
