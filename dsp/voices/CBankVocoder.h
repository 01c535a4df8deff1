#pragma once
// The ROBOT voice. The voice is low-passed and decimated 4:1 to 11025 Hz and
// analysed there in quarter-octave bands by two cascaded complex one-pole
// stages per band (a rotating phasor: the band's envelope is the magnitude,
// with no separate rectifier). Each band's envelope, moved by the formant
// shift to another band, weights the carrier row of that band from the bank
// of every sounding note (CBank), and the sum is interpolated back to the
// engine rate. What the 11025 Hz path cannot carry - the voice above about
// 5 kHz, its fricatives - is added back as a gated residue at full rate.
//
// A run with commit false is a trial: it renders as the vocoder would but
// keeps nothing (envelopes, filter states, phases, strobe counter, the
// banks' play positions), so the engine can hear the previous configuration
// once more and fade from it into the new one. The noise a trial makes while
// paused is replayed by the next run, so both hear the same noise.
//
// Voices: m_bank[i] for i < m_nKeys points at the bank of voice i (the engine
// points them into its per-note array; several voices may share a bank). A
// null pointer, an empty bank or a row the bank does not have is silent.
//
// [audio thread]; fixed arrays, no allocation.

#include "dsp/voices/CBank.h"
#include "dsp/filters/CFilter.h"
#include "dsp/base/CMath.h"

#include <cstdint>

namespace lw {

class CBankVocoder {
public:
    static constexpr int kMaxBands = 50;
    static constexpr int kMaxVoices = 100;
    static constexpr int kBuffer = 4100;
    // The largest block one Act processes (history + block fit in m_bof).
    static constexpr int kMaxBlock = kBuffer - 22;

    CBankVocoder();
    // The band table (bands at most kMaxBands, perOctave bands per octave
    // down from about 0.46 of the decimated rate), then Clean.
    void Init(int bands, float bandsPerOctave);
    void Clean();

    // n samples of voice at the engine rate to n samples of output (out may
    // equal in). commit false: a trial that keeps no state. threshold: the
    // envelope noise floor. A committed call longer than kMaxBlock runs as
    // consecutive blocks; a trial renders only its first kMaxBlock samples
    // and writes silence after them.
    void Act(const float* in, float* out, int n, bool commit, float threshold);
    // The band part at the decimated rate: n samples of in to n samples of
    // out (separate buffers, n at most kBuffer).
    void Act_Bank(const float* in, float* out, int n, bool commit, float threshold);
    // False once a band filter or the history holds a value that is no number.
    bool StateIsFinite() const;

    int32_t m_nf;        // number of bands
    int32_t m_nlp;       // input history kept for the decimation filter
    int32_t m_hnlp;      // its half: the filter's delay
    bool m_pause;        // freeze the envelopes (the residue becomes noise)
    int32_t m_phase;     // phase of the 4:1 decimation, 0..3
    float m_pvoc_out1;   // interpolation memory: the decimated value being left
    float m_pvoc_out2;   // ... and the one being approached
    float m_bof[kBuffer];     // input history, then the block
    float m_voc_in[kBuffer];  // decimated input
    float m_voc_out[kBuffer]; // decimated output
    float m_fricvolume;  // level of the fricative residue

    float m_v[kMaxBands];      // equalizer gain
    float m_c[kMaxBands];      // first stage, real
    float m_s[kMaxBands];      // first stage, imaginary
    float m_r[kMaxBands];      // band envelope
    float m_rp[kMaxBands];     // previous block's envelope
    float m_Rstart[kMaxBands]; // last block's envelope weighted to its start
    float m_Rend[kMaxBands];   // ... and to its end
    float m_dc[kMaxBands];     // cosine of the band's rotation per sample
    float m_ds[kMaxBands];     // sine of it
    float m_w[kMaxBands];      // envelope coefficient
    float m_f[kMaxBands];      // band frequency, cycles per decimated sample
    float m_c2[kMaxBands];     // second stage, real
    float m_s2[kMaxBands];     // second stage, imaginary
    float m_zz[kMaxBands];     // gated output envelope
    float m_ec[kMaxBands], m_es[kMaxBands], m_ec2[kMaxBands], m_es2[kMaxBands]; // unused, cleared
    float m_r_upd[kMaxBands], m_rp_upd[kMaxBands], m_Rstart_upd[kMaxBands], m_Rend_upd[kMaxBands];

    int32_t m_nKeys;     // sounding voices
    int32_t m_tstrobo;   // strobe counter, decimated samples
    int32_t m_ntstrobo;  // strobe period, engine samples
    float m_mahp;        // fricative envelope
    CBank* m_bank[kMaxVoices]; // the bank of each voice
    float m_slewfactor;  // release speed, 1 = as fast as the attack
    float m_formantshift; // bands, either sign
    CFilter m_noisefilter; // colours the residue's noise while paused
    // The unit's own noise, restarted by Clean: the same input and settings
    // give the same output whatever other units in the process play.
    CMath::XorShift m_random;

private:
    void ActBlock(const float* in, float* out, int n, bool commit, float threshold);
    float NoiseSample(int j, bool commit);

    // Noise drawn by the last trial, replayed by the next run.
    float m_noise[kBuffer];
    int32_t m_nnoise;
    // One band's output envelope per decimated sample of the block.
    float m_zzbuf[kBuffer];
};

} // namespace lw
