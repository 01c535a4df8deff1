#pragma once
// The factory samples of the "Settings" data set: sung vowels made by a
// small source-filter voice (a glottal pulse train with vibrato through
// formant resonators), recorded through the fluent sampler exactly as a
// microphone recording would be, so that their files carry the period marks
// and level rows the sampler reads. Deterministic: the same build gives the
// same bytes and the same IDs.

#include "sys/foundation/CPlist.h"

#include <string>

namespace lw::assets {

// Adds each sample's settings under "Samples" and its two files under their
// library names ("Sample <ID>.fls", "Sample <ID>.vol") to settings. work is
// a folder the recording may use. False, with the reason, on failure.
bool AddFactorySamples(CPlist& settings, const std::string& work, std::string& error);

} // namespace lw::assets
