#!/usr/bin/env bash
# Pictures of the unit's real screen: both layouts at scale 2, each top panel
# open once (with the keyboard below) and each bottom panel once (with the
# equalizer or designer above), plus the quit and preset-mode states, an
# alert and a menu, into out/screens/. The unit runs with a scratch config and library folder, so
# the user's presets and samples are not touched.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh larkwell-screenshot >/dev/null
shot=build/tools/screenshot/larkwell-screenshot
out=out/screens
mkdir -p "$out"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"
for layout in Large Compact; do
  for top in Equalizer Designer Arp Presets Sampler "Sample Settings" Tapes "Audio Midi"; do
    "$shot" --layout "$layout" --scale 2 --top "$top" --bottom Keyboard --out "$out/$layout-top-${top// /-}.png"
  done
  for bottom in Keyboard Registers Scale Info; do
    "$shot" --layout "$layout" --scale 2 --bottom "$bottom" --out "$out/$layout-bottom-$bottom.png"
  done
  for modal in Quit "Preset Mode"; do
    "$shot" --layout "$layout" --scale 2 --modal "$modal" --out "$out/$layout-modal-${modal// /-}.png"
  done
  "$shot" --layout "$layout" --scale 2 --top Presets --text "NATURAL|VOICE MODE" \
    --alert "Delete Preset?|CYLON SILVER will be gone for good" --out "$out/$layout-alert.png"
  "$shot" --layout "$layout" --scale 2 --top Presets --menu Preset_More --out "$out/$layout-menu.png"
done
echo "screens: $(ls "$out" | wc -l) pictures in $out"
