#!/usr/bin/env bash
# The main job: a spoken phrase through a short tour of the five voices, each
# playing a chord and a melody from assets/demo/tour.mid with an effect
# setting of its own, into WAV files with a spectrogram picture each.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh larkwell-render
RENDER="${LARKWELL_BUILD_DIR:-build}/tools/render/larkwell-render"
OUT="${LARKWELL_DEMO_DIR:-out/demo}"
mkdir -p "$OUT"

# The voice is synthesised here, so no recording needs shipping.
espeak-ng -v en -s 120 -p 50 -w "$OUT/demo-voice.wav" \
  "Hello. I am Larkwell. I sing with your voice, in chords and melodies, as a robot, a breath, or a synthesizer."

tour() { # name, voice settings...
  local name="$1"; shift
  "$RENDER" -q --plain --host-rate 44100 --tail 2 --keys '' --midi assets/demo/tour.mid "$@" "$OUT/demo-voice.wav" "$OUT/$name.wav"
  sox -V1 "$OUT/$name.wav" -n remix - spectrogram -x 900 -y 300 -z 90 -t "Larkwell $name" -o "$OUT/$name.png"
  echo "  $OUT/$name.wav  $OUT/$name.png"
}

echo "Rendering the tour into $OUT:"
tour natural  --set Voice_Mode=natu --set Reverb_Mix=0.7 --set Reverb_Time=0.35 --set Chorus_NewMix=0.3
tour breath   --set Voice_Mode=brea --set Delay_Mix=0.6 --set Delay_Time=0.55 --set Reverb_Mix=0.6
tour robot    --set Voice_Mode=robo --set Delay_Mix=0.5 --set Delay_Time=0.5 --set Auto_Clip=0.2 --set Reverb_Mix=0.5
tour designer --set Voice_Mode=desi --set Designer_Sine_Amplitude=0.6 --set Designer_Square_Amplitude=0.4 \
              --set Chorus_NewMix=0.75 --set Reverb_Mix=0.6
tour designer-test --set Voice_Mode=test --set Designer_Trisaw_Skew=0.6 --set Reverb_Mix=0.7 --set Reverb_Time=0.6
echo "The spoken input is $OUT/demo-voice.wav."
