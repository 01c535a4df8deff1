#pragma once
// Input noise gate. Opens and closes on the input level with hysteresis,
// against a threshold the user sets or one that follows an estimate of the
// background level (automatic mode). Levels are normalised: the tenfold
// logarithm of the amplitude envelope, db_min..db_max mapped onto 0..1.
// The normalised input level also drives the gate's meter. Render thread;
// the logarithm is taken once per block.

namespace lw {

class CNoiseGate {
public:
    CNoiseGate();
    // Back to automatic mode with the default threshold; the background
    // estimate survives, so the automatic threshold is kept.
    void Init();
    void Clean();

    void SetHysterese(float h) { m_hysterese = h; }
    void SetManual(float threshold);
    void SetAuto() { m_auto = true; }
    float Get_Volume() const { return m_db_volume; }

    // in and out may be the same buffer; in null: no input (the envelope
    // decays, out is silenced); out null: measure only.
    void Act(const float* in, float* out, int n);

    float db_min;
    float db_max;
    bool m_auto;
    float m_hysterese;        // hysteresis width on the normalised scale
    float m_setting;          // threshold, normalised (recomputed in automatic mode)
    float m_noise_db_volume;  // background estimate, normalised
    float m_volume;           // envelope of |input|, linear
    float m_db_volume;        // normalised level of the last block
    bool m_open;              // state after the last block

private:
    float Normalised(float v) const;
};

} // namespace lw
