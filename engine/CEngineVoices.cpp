// The voice of each sub-block: ROBOT (bank vocoder on per-note carriers),
// NATURAL (pitch shifter and equalizer), BREATH (filter-bank vocoder on the
// voiced-noise loop), DESIGNER and DESIGNER TEST (on the designer carrier).
// [audio thread], under AudioLock.

#include "dsp/filters/FilterBanks.h"
#include "dsp/voices/VocoderGains.h"
#include "engine/CEngine.h"
#include "engine/CEngineController.h"
#include "engine/DesignerParams.h"
#include "engine/ValueFunctions.h"

#include <algorithm>
#include <cmath>

namespace lw {

namespace {

// 130.8 Hz (C3, key 48) in cycles per sample at 44100 Hz: the designer
// carrier's pitch 0, the note the robot banks centre on (bank 48).
constexpr float kReferenceCyclesPerSample = 0.0029659865f;

// The robot bank of a pitch: the nearest note, folded by whole octaves into
// the banks the voice uses (0 ... 100).
int BankIndexForPitch(float pitch)
{
    int b = nearest(pitch) + 48;
    if (b < 0)
        b += 12 * ((-b + 11) / 12);
    if (b > 100)
        b -= 12 * ((b - 100 + 11) / 12);
    return b;
}

} // namespace

int CEngine::RobotBankIndex(float pitch) { return BankIndexForPitch(pitch); }

void CEngine::Vocoders(float* in, int n, float* out, BandLevels& levels, int nvoices, float* pitches, bool pause,
    float inputpitch, bool crossfade)
{
    CEngineController& C = *m_unitController;
    CState& State = C.State;
    const CSettings& Settings = C.Settings;

    const int32_t mode = Settings.Voice_Mode;
    // The knob's 0 ... 1 is -4 ... +4 bands, 3 semitones each: one octave either way.
    const float formant = Settings.Formant_Shift * 8.0f - 4.0f;
    // Envelope floor: 0.001 (-60 dB) keeps breath and room hiss between words
    // out of the voice; the bypass (1e-6, -120 dB) lets the quietest sound through.
    const float t = Settings.BypassNoiseReduction ? 1e-6f : 0.001f;
    // The strobe's hold period, in samples at the engine's 44.1 kHz.
    const int strobe = std::max(1, static_cast<int>(T_strobo * 44100.0f));
    // Envelope release factor 1 ... 0.01 over the slew half of the knob: two
    // decades, from crisp words to a slow smear.
    const float slew = std::pow(10.0f, -2.0f * W_slew);

    bool restart = false;
    if (Settings.SyncStrobo)
        restart = (S_samplerDidLoop && Settings.Sample_LoopMode == FourCC("Loop")) || State.SamplerPlayTriggered
            || (Settings.SyncArp && S_ArpDidTrigger);
    State.SamplerPlayTriggered = false;

    // Only the block's first measurement is kept (DESIGNER TEST shows its
    // carrier's latest levels instead).
    const bool firstMeasurement = !levels.written;
    float* const eqvalues = levels.level;

    // Equalizer gains 0.25 ... 4 with unit mean.
    float bands[24], g[24];
    std::copy(Settings.Equalizer.begin(), Settings.Equalizer.end(), bands);
    VocoderGains(bands, 24, g);

    if (mode != State.pVoiceMode) {
        vc.Clean();
        ps.Clean();
        eq.Clean();
        BankVocoder.Clean();
        State.pVoiceMode = mode;
    }

    int k = std::clamp(nvoices, 0, kMaxVoices);
    bool ran = true;
    float factor = 1.0f;
    if (mode == FourCC("robo")) {
        factor = 2.0f; // the band filters keep about half the level of the voice
        // 80 samples (1.8 ms) hide the click of a bank change without
        // blurring the attack of the new note.
        const int nx = std::min(80, n);
        float trial[kSubBlock];
        if (crossfade)
            BankVocoder.Act(in, trial, nx, false, t); // the previous notes, keeping no state
        for (int i = 0; i < k; ++i)
            BankVocoder.m_bank[i] = &BankKey[BankIndexForPitch(pitches[i])];
        BankVocoder.m_nKeys = k;
        BankVocoder.m_slewfactor = slew;
        BankVocoder.m_formantshift = formant;
        BankVocoder.m_ntstrobo = strobe;
        BankVocoder.m_pause = pause;
        BankVocoder.m_fricvolume = g[23]; // the top equalizer band sets the fricative level
        for (int i = 0; i < 24; ++i)
            BankVocoder.m_v[i] = g[i];
        if (restart)
            BankVocoder.m_tstrobo = 0;
        BankVocoder.Act(in, out, n, true, t);
        if (crossfade) // a bank or note change fades in over 80 samples
            for (int i = 0; i < nx; ++i)
                out[i] += (1.0f - static_cast<float>(i) / static_cast<float>(nx)) * (trial[i] - out[i]);
        if (firstMeasurement)
            for (int i = 0; i < 24; ++i)
                eqvalues[i] = BankVocoder.m_r[i];
    } else if (mode == FourCC("natu")) {
        float ratios[kMaxVoices];
        for (int i = 0; i < k; ++i)
            ratios[i] = std::exp2((pitches[i] - inputpitch) / 12.0f);
        if (restart)
            eq.m_tstrobo = 0;
        // The band gains lift a few voices so that their sum, after the
        // output level's halving and k^-1/4, keeps the voice's level; capped
        // at 2 so that a single voice (unison, DRY VOICE) passes at unity
        // instead of 3 x 0.5 = +3.5 dB. From three voices on it is 3/sqrt(k).
        const float boost = std::clamp(3.0f / std::sqrt(static_cast<float>(std::max(k, 1))), 1.0f, 2.0f);
        for (float& gi : g)
            gi *= boost;
        ps.Act(in, State.btmp, n, ratios, k, pause);
        eq.Act(State.btmp, out, n, CConst::FilterBank(), g, formant, slew, strobe, t);
        if (firstMeasurement) {
            // The equalizer measures the sum of k shifted voices; 0.25 / sqrt(k)
            // brings its meters to the vocoders' scale.
            const float scale = 0.25f / std::sqrt(static_cast<float>(std::max(k, 1)));
            for (int i = 0; i < 24; ++i)
                eqvalues[i] = scale * eq.m_RS[i];
        }
    } else if (mode == FourCC("brea")) {
        factor = 2.0f; // as ROBOT: the band filters keep about half the level
        float ratios[kMaxVoices];
        for (int i = 0; i < k; ++i)
            ratios[i] = std::exp2(pitches[i] / 12.0f);
        VoicedNoisePlayer.Act(State.bcar, n, ratios, k);
        if (restart)
            vc.m_tstrobo = 0;
        // This vocoder subtracts the floor from every band's envelope; 24 x
        // (one per band) gates the hiss as the robot's single floor does.
        vc.Act(in, State.bcar, out, n, CConst::FilterBank_Vocoder(), g, formant, slew, strobe, pause, 24.0f * t, 1.0f,
               0.0f, false);
        if (firstMeasurement)
            for (int i = 0; i < 24; ++i)
                eqvalues[i] = vc.m_RS[i];
    } else if (mode == FourCC("desi") || mode == FourCC("test")) {
        const bool test = mode == FourCC("test");
        factor = test ? 1.0f : 2.0f; // DESIGNER TEST is the bare carrier, no band filters
        float f[kMaxVoices];
        for (int i = 0; i < k; ++i)
            f[i] = std::exp2(pitches[i] / 12.0f) * kReferenceCyclesPerSample;
        CDesignerParams params;
        SettingsToDesignerParams(Settings, params);
        designerSynth.Act(State.bcar, n, k, f, params, false);
        if (restart)
            vc.m_tstrobo = 0;
        // DESIGNER TEST plays the carrier through the bands themselves: the
        // equalizer's narrow bands sum flatter than the vocoder's widened ones.
        const float* bank = test ? CConst::FilterBank() : CConst::FilterBank_Vocoder();
        vc.Act(in, State.bcar, out, n, bank, g, formant, slew, strobe, pause, 24.0f * t, 1.0f, 0.0f, test);
        if (test || firstMeasurement)
            for (int i = 0; i < 24; ++i)
                eqvalues[i] = test ? vc.m_RCar[i] : vc.m_RS[i];
    } else {
        ran = false; // no voice: nothing measured
        std::fill(out, out + n, 0.0f);
    }
    if (!ran)
        k = nvoices;

    // k voices add up to sqrt(k) in level; k^-1/4 lets a chord grow by half
    // of that (1.5 dB per doubling) so it sounds fuller without clipping, and
    // 0.5 leaves 6 dB of headroom for the effects after the voice.
    const float v = std::pow(static_cast<float>(std::max(k, 1)), -0.25f);
    const float gain = factor * v * 0.5f;
    for (int i = 0; i < n; ++i)
        out[i] *= gain;

    // Halved (-6 dB) on the first measurement of the block, to bring the
    // filter-bank vocoder's meters to the robot's scale.
    if (ran)
        levels.written = true;

    if (firstMeasurement && levels.written && (mode == FourCC("brea") || mode == FourCC("desi") || mode == FourCC("test")))
        for (int i = 0; i < 24; ++i)
            eqvalues[i] *= 0.5f;
}

} // namespace lw
