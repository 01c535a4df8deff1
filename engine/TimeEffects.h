#pragma once
// Tempo synchronisation of the engine's periods (sample loop, arpeggio step,
// delay, strobe): each period keeps its octave and has its mantissa snapped
// to a simple ratio of the first period's mantissa.

namespace lw {

// periods[0] is the reference and is left unchanged; with fewer than two
// periods nothing changes.
void SynchronisePeriods(float* periods, int count);

} // namespace lw
