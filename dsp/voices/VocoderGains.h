#pragma once
// Band gains of a voice from the equalizer settings (0..1 each): two octaves
// either side of 1 (0.25 ... 4), then divided by their mean (at least 0.001)
// so the gains keep unit mean - the equalizer shapes the spectrum without
// changing the voice's overall level, and equal settings give unit gains.

namespace lw {

void VocoderGains(const float* settings, int bands, float* gains);

} // namespace lw
