#pragma once
// Formant shift for a bank of band envelopes: a band takes its envelope from
// the (fractional) position band - shift. The part that falls on the band
// itself uses its live envelope (weight own); the parts that fall on other
// bands use their envelopes of the current block as a linear ramp from the
// previous value penv to the new value env over size samples (start, slope).
// Callers visit bands in the direction of the shift, so the neighbours are
// already processed when they are borrowed.

namespace lw {

void FormantSplit(int band, float shift, int bands, int size, const float* env, const float* penv, float& own,
                  float& start, float& slope);

} // namespace lw
