#pragma once
// Counts pitches in steps of the current musical scale: semitone <-> step
// index (octaves have as many steps as the scale has notes, and step 0 is
// the scale's first note at or above C), and snaps a continuous pitch to the
// nearest note of the scale. Semitones are relative to C; negative values
// count downwards across octaves. Set it once per block; the queries are
// cheap table look-ups.

#include <array>
#include <cstdint>

namespace lw {

class CScaleConverter {
public:
    CScaleConverter();

    // notes[n]: note n of the octave (0 = C) belongs to the scale.
    void Set(const bool* notes);
    void Set(const std::array<bool, 12>& notes) { Set(notes.data()); }

    bool IsInScale(int semitone) const;
    // Step of a semitone that is in the scale (a semitone outside it gives
    // the step of its octave's first scale note).
    int iScaleFromiFull(int semitone) const;
    // Semitone of a step. With an empty scale steps are plain semitones.
    int iFullFromiScale(int step) const;
    // Step of the scale note nearest to a continuous pitch in semitones; a
    // pitch between two candidates at the same distance goes to the one on
    // its own side of the nearest semitone. With an empty scale the nearest
    // semitone is returned as it is.
    int iScaleFromfFull(float semitone) const;

    int Count() const { return m_nscale; }

    bool m_inscale[12] = {};
    int32_t m_nscale = 0;
    int32_t m_iscale[12] = {};
    int32_t m_ifull[12] = {};
};

} // namespace lw
