#!/usr/bin/env bash
# Installs the Debian packages that building, testing and the demo need.
# Idempotent: packages already present are not touched. With --fuzz, also
# clang and its libFuzzer and sanitizer runtimes (fuzz/run.sh).
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ ccache pkg-config
  libsndfile1-dev libsamplerate0-dev libplist-dev
  libavcodec-dev libavformat-dev libavutil-dev libswresample-dev ffmpeg
  libgtest-dev libgmock-dev libbenchmark-dev
  espeak-ng sox
  lv2-dev liblilv-dev lilv-utils lv2file jalv jackd2 libjack-jackd2-dev sordi dpf-source
  libasound2-dev
  libcairo2-dev libfreetype-dev libsdl2-dev fonts-dejavu-core xvfb xauth
  librsvg2-dev libxml2-dev fonts-inter fonts-b612
)
if [ "${1:-}" = "--fuzz" ]; then
  PACKAGES+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
if ! $SUDO apt-get install -y -o DPkg::Lock::Timeout=300 "${missing[@]}"; then
  $SUDO apt-get update -o DPkg::Lock::Timeout=300
  $SUDO apt-get install -y -o DPkg::Lock::Timeout=300 "${missing[@]}"
fi
