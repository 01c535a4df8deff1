#pragma once
// The designer synthesizer: up to 24 voices reading the designer wave's
// tables, each with its own filtered white or voiced noise. Audio renders at
// twice the engine rate from band-limited mip-maps, decimates through the
// elliptic low pass and finishes with a DC remover and a level limiter; the
// display form reads the raw one-period tables at the engine rate. A change
// of parameters is cross-faded over the first 100 samples. All buffers are
// fixed; nothing allocates while rendering.

#include "dsp/voices/CDesignerParams.h"
#include "dsp/voices/CDesignerWave.h"
#include "dsp/base/CMath.h"
#include "dsp/filters/CFilter.h"
#include "dsp/voices/CSynth.h"

#include <cstdint>

namespace lw {

class CDesignerSynth {
public:
    static constexpr int kMaxVoices = 24;
    static constexpr int kMaxAudioBlock = 2048; // engine samples per inner run
    static constexpr int kFadeLength = 100;

    CDesignerSynth();

    // Sets up and clears the decimation filter, silences every voice.
    void Init();
    // The same without setting up the filter coefficients.
    void Clean();

    // The engine's entry (visual false): rebuilds m_Wave when any byte of
    // params differs from the wave's, cross-fading from the old wave.
    void Act(float* out, int n, int k, const float* freqs, const CDesignerParams& params, bool visual);
    // n samples of k voices (k <= 24) from wave; freqs in cycles per engine
    // sample, in (0, 1). A voice whose slot turns zero, negative or undefined
    // fades out at its last frequency. visual: the raw tables at the engine
    // rate, no decimation and no level stage.
    void Act(float* out, int n, int k, const float* freqs, const CDesignerWave& wave, bool visual);

    CDesignerWave m_Wave;
    // Not owned: the voiced-noise source (the engine's noise-loop player).
    // Only its loop is read, never its voices, so the display copy on the main
    // thread may share it with the audio copy.
    const CSynth* m_VoicedNoisePlayer = nullptr;

private:
    // Everything that carries from one call to the next; copied whole for
    // the cross-fade's run of the old wave.
    struct State {
        CFilter m_filter; // decimation low pass, running history
        float m_dc = 0;    // DC of the raw wave, for the level follower
        float m_volume = 1;
        float m_limiterDc = 0; // DC of what the limiter takes away
        float m_frequency[kMaxVoices] = {}; // 0 = silent voice
        float m_phase[kMaxVoices] = {};     // fraction of the period
        CFilter m_noise_filter[kMaxVoices];
        float m_mix_prod_phase_cos[kMaxVoices] = {};
        float m_mix_prod_phase_sin[kMaxVoices] = {};
        uint32_t m_noise_pos[kMaxVoices] = {}; // in the voiced-noise loop, 1/1024 sample
    };

    void Render(State& st, float* out, int n, int k, const float* freqs, const CDesignerWave& wave, bool visual);
    void RenderVoiceNoise(State& st, int i, int count, float step, const CDesignerWave& wave);
    static void FilterVoiceNoise(CFilter& filter, float* noise, int count, const CDesignerWave& wave);

    State m_state;
    State m_fade; // the cross-fade's copy, kept here rather than on the stack
    float pSmooth[kFadeLength] = {};
    float m_tmpnoise[2 * kMaxAudioBlock] = {};
    // White noise of this synthesizer's own, so two instances in one process
    // (two plug-ins in one host) each play the same noise they would alone.
    CMath::XorShift m_whiteNoise;
    float m_tmpout[2 * kMaxAudioBlock] = {};
};

} // namespace lw
