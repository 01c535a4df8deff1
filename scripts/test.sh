#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test.
#   --asan   the same with AddressSanitizer and UBSan, in build-asan/, and
#            each test executable once more as a single process (state that
#            outlives one unit shows up only there)
#   --tsan   ThreadSanitizer on the test where render, MIDI and main thread
#            drive the unit at once, on the tape recorder's threads and on
#            the sampler's (recording, import reader, playback), in
#            build-tsan/
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
if [ "${1:-}" = "--asan" ]; then
  export LARKWELL_BUILD_DIR=build-asan
  if [ ! -f build-asan/build.ninja ]; then
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLARKWELL_BENCH=OFF \
      -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined" \
      -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
      -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
      -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
  fi
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
if [ "${1:-}" = "--tsan" ]; then
  if [ ! -f build-tsan/build.ninja ]; then
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLARKWELL_BENCH=OFF \
      -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
      -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
  fi
  cmake --build build-tsan --target test_plugin
  # The render, MIDI and main threads at once; the tape recorder's writer,
  # player and export threads and the sampler's writer, import reader and
  # cache beside the render thread.
  exec env TSAN_OPTIONS="halt_on_error=1" XDG_CONFIG_HOME="$PWD/build-tsan/test-home/config" \
    XDG_DATA_HOME="$PWD/build-tsan/test-home/data" build-tsan/tests/test_plugin \
    --gtest_filter='ThreeThreads.*:TapeRecorder.StatesNotices*:TapeRecorder.AacExport*:TapeRecorder.AFullDiskStops*:SampleLibrary.Recording*:SampleLibrary.AStereo*:SampleLibrary.Keys*'
fi
./scripts/build.sh
cd "${LARKWELL_BUILD_DIR:-build}"
if [ "${1:-}" = "--asan" ]; then
  # Under the sanitizer the million-value suite tests take minutes, and SDL2's
  # D-Bus connection (opened under Xvfb) is never freed by libdbus: the window
  # test runs with the address checks but without the leak check at exit.
  ctest --output-on-failure -j "$(nproc)" --timeout 900 -E '^SdlWindow\.'
  ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" ctest --output-on-failure --timeout 900 -R '^SdlWindow\.'
else
  ctest --output-on-failure -j "$(nproc)" --timeout 300
fi
if [ "${1:-}" = "--asan" ]; then
  # The same library and defaults as under ctest: the tests', not the user's.
  export XDG_CONFIG_HOME="$PWD/test-home/config" XDG_DATA_HOME="$PWD/test-home/data"
  for t in tests/test_*; do
    [ -f "$t" ] && [ -x "$t" ] || continue
    echo "== $t as one process" >&2
    if [ "$(basename "$t")" = test_ui ]; then
      ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" "$t" --gtest_brief=1
    else
      "$t" --gtest_brief=1
    fi
  done
fi
