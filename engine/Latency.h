#pragma once
// How far the unit's sound lies behind its input: the figure a host
// compensates so that a note sung on the beat comes out on the beat.
//
// Each voice answers its input after a lag of its own. The pitch shifter
// reads its rings between 815 and 1630 samples behind the write position.
// At the voice's own pitch that position stands still, so NATURAL there has
// one delay; shifted, it jumps within that span at every period and the
// delay moves from syllable to syllable, so the figure is their median. The
// vocoders' band envelopes rise some 5 (ROBOT) to 6 ms after the voice. The figures
// below are where sung onsets come out (the tests measure them again on
// rendered sound, by onsets and by level contours). DESIGNER TEST does not
// hear its input, and a mix that is mostly the dry voice has no lag. The
// output's peak limiter adds its look-ahead (64 host frames, 1.45 ms at
// 44.1 kHz) to every voice. When the host runs at another rate the two rate converters add
// their 25 input samples each.
//
// [any thread] Reads the settings' fields once each; allocates nothing.

#include "engine/CSettings.h"

#include <cstdint>

namespace lw {

// The voice's lag at the engine's rate, in engine frames (the limiter's
// look-ahead not included).
int32_t VoiceLagFrames(const CSettings& settings);

// The whole unit's latency at hostRate, in host frames.
int32_t UnitLatencyFrames(const CSettings& settings, double hostRate);

} // namespace lw
