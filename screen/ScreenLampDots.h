#pragma once
// Lamps for buttons whose drawing carries a lamp ring but no state layers:
// the ring (a small circle 12 points in from the left edge) fills with its
// own colour while the lamp is lit. A drawing with "On"/"Off" layers shows
// its own lamps and gets no dot.
//
// Main thread only.

namespace lw {

class CView;

// True when the view shows states through child layers named after them.
bool HasStateLayers(const CView& view);
// Lights or darkens the view's lamp dot (made on first use); false when the
// view has no lamp ring to fill.
bool SetLampDot(CView& view, bool lit);

} // namespace lw
