#!/usr/bin/env bash
# Builds the plug-ins and puts them where Linux hosts look for them:
# larkwell.lv2 into ~/.lv2 and larkwell.clap into ~/.clap (or under PREFIX
# when given: PREFIX/lib/lv2 and PREFIX/lib/clap). Run again after an update.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh larkwell_lv2_bundle larkwell_clap
BUILD_DIR="${LARKWELL_BUILD_DIR:-build}"
if [ $# -gt 0 ]; then
  LV2_DIR="$1/lib/lv2"
  CLAP_DIR="$1/lib/clap"
else
  LV2_DIR="$HOME/.lv2"
  CLAP_DIR="$HOME/.clap"
fi
mkdir -p "$LV2_DIR" "$CLAP_DIR"
rm -rf "$LV2_DIR/larkwell.lv2.new"
cp -r "$BUILD_DIR/lv2/larkwell.lv2" "$LV2_DIR/larkwell.lv2.new"
rm -rf "$LV2_DIR/larkwell.lv2"
mv "$LV2_DIR/larkwell.lv2.new" "$LV2_DIR/larkwell.lv2"
install -m 755 "$BUILD_DIR/clap/larkwell.clap" "$CLAP_DIR/larkwell.clap"
echo "installed: $LV2_DIR/larkwell.lv2 and $CLAP_DIR/larkwell.clap"
