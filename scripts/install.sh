#!/usr/bin/env bash
# Builds the plug-ins and the renderer and puts them where Linux hosts and
# shells look for them: larkwell.lv2 into ~/.lv2, larkwell.clap into ~/.clap
# and larkwell-render into ~/.local/bin (or under PREFIX when given:
# PREFIX/lib/lv2, PREFIX/lib/clap, PREFIX/bin). Run again after an update.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh larkwell_lv2_bundle larkwell_clap larkwell-render
BUILD_DIR="${LARKWELL_BUILD_DIR:-build}"
if [ $# -gt 0 ]; then
  LV2_DIR="$1/lib/lv2"
  CLAP_DIR="$1/lib/clap"
  BIN_DIR="$1/bin"
else
  LV2_DIR="$HOME/.lv2"
  CLAP_DIR="$HOME/.clap"
  BIN_DIR="$HOME/.local/bin"
fi
mkdir -p "$LV2_DIR" "$CLAP_DIR" "$BIN_DIR"
rm -rf "$LV2_DIR/larkwell.lv2.new"
cp -r "$BUILD_DIR/lv2/larkwell.lv2" "$LV2_DIR/larkwell.lv2.new"
rm -rf "$LV2_DIR/larkwell.lv2"
mv "$LV2_DIR/larkwell.lv2.new" "$LV2_DIR/larkwell.lv2"
install -m 755 "$BUILD_DIR/clap/larkwell.clap" "$CLAP_DIR/larkwell.clap"
# install replaces the file rather than writing into it, so a render running
# from the old one keeps going.
install -m 755 "$BUILD_DIR/tools/render/larkwell-render" "$BIN_DIR/larkwell-render"
echo "installed: $LV2_DIR/larkwell.lv2, $CLAP_DIR/larkwell.clap and $BIN_DIR/larkwell-render"
case ":$PATH:" in
  *":$BIN_DIR:"*) ;;
  *) echo "note: $BIN_DIR is not on your PATH; add it (for bash: echo 'export PATH=\"$BIN_DIR:\$PATH\"' >> ~/.bashrc)" \
       "or run $BIN_DIR/larkwell-render" ;;
esac
