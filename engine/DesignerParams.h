#pragma once
// The designer fields of the user setting as the designer synthesizer's
// parameter record.

#include "dsp/voices/CDesignerParams.h"
#include "engine/CSettings.h"

namespace lw {

// Engine rate 44100 Hz, noise loop pitch 130.8 Hz, 1024-sample tables; the
// mix knob shares its weight between neighbouring mixes (product at 0,
// additive at the centre, maximum at 1); two-sided knobs pass LeftRightKnob.
void SettingsToDesignerParams(const CSettings& settings, CDesignerParams& params);

} // namespace lw
