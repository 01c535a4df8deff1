#pragma once
// The voices' recorded material, read from the data sets once and shared by
// every unit alive in the process: the robot banks (one per note) and the
// noise loop that carries BREATH and the designer's voiced noise. Nothing
// changes it once made, so a host with many units keeps one copy; when the
// last unit lets go the memory is returned, and the next unit reads it anew.

#include "dsp/voices/CBank.h"
#include "dsp/voices/CSynth.h"

#include <memory>

namespace lw {

struct CVoiceData {
    CBank banks[128]; // index i is note i - 48; a missing data set leaves a bank empty (silent)
    CSynth noise;     // empty (silent) without its data set
};

// [any thread] (set-up time: it may read and unpack the data sets).
std::shared_ptr<const CVoiceData> SharedVoiceData();

} // namespace lw
