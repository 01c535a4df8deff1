#pragma once
// The audio engine: turns one host buffer of microphone (or sample) audio
// into one buffer of stereo output. Always computes at 44100 Hz, converting
// from and to the host rate when it differs by more than 1 %. Each host call
// is cut into equal sub-blocks of at most 128 frames; due host events are
// applied before each sub-block, then the chain runs: input selection, noise
// gate, keys and pitch tracking, pan position, voice, arpeggio gate,
// voice/dry mix, distortion, pan-chorus, delay, reverb, pass-through, auto
// gain. After the sub-blocks: meters, modal fade, the invalid-output guard,
// the tape hook, the output gain, the rate conversion back and, at the
// host's rate, the peak limiter (-1 dBFS, 64 host frames of look-ahead, so
// the whole output lies that much later).
//
// An input sample that carries no signal (dsp/base/BadSamples.h) becomes
// silence before any unit hears it; one on the first frame silences the
// whole call. The invalid-output guard is left for a unit whose state broke
// by itself: it silences until the main thread's clean-up has run.
//
// In the sampler play mode the input is the fluent sampler's: it records the
// microphone, records a file being imported (heard while it comes in), or
// plays the selected sample.

#include "dsp/effects/CAudioAutoGain.h"
#include "dsp/effects/CAudioDelay.h"
#include "dsp/effects/CAudioPanChorus.h"
#include "dsp/effects/CAudioReverb.h"
#include "dsp/effects/CAudioDistortion.h"
#include "dsp/filters/CDcBlocker.h"
#include "dsp/pitch/CAutoTune.h"
#include "dsp/voices/CBank.h"
#include "dsp/voices/CBankVocoder.h"
#include "dsp/voices/CDesignerSynth.h"
#include "dsp/filters/CEqualizer.h"
#include "dsp/effects/CNoiseGate.h"
#include "dsp/effects/CPeakLimiter.h"
#include "dsp/pitch/CPitchShifter.h"
#include "dsp/effects/CRepeater.h"
#include "dsp/filters/CSampleRateConverter.h"
#include "dsp/voices/CSynth.h"
#include "dsp/voices/CVocoder.h"
#include "engine/CEngineBase.h"
#include "dsp/sampler/CFluentSampler.h"
#include "engine/CTapeSink.h"
#include "engine/CImportSource.h"
#include "engine/CTapeSource.h"
#include "engine/SharedVoiceData.h"

#include <cstdint>
#include <memory>

namespace lw {

class CEngine final : public CEngineBase {
public:
    static constexpr int kSubBlock = 128;
    static constexpr int kMaxConverted = 5000;
    static constexpr int kMaxVoices = 24;
    static constexpr int kRecFrames = 4100;

    // The 24 band levels the meters show for one host block: the first unit
    // that measures them in the block (the repeater's listening equalizer or
    // the voice) writes them and sets written; until then they read as silence.
    struct BandLevels {
        float level[24] = {};
        bool written = false;
    };

    explicit CEngine(CEngineController& controller);
    ~CEngine() = default;

    // [main thread], once: sets up every unit for the engine rate fs.
    void Init(float fs);
    // [any non-audio thread] Clears all unit state under the audio lock.
    void Clean();
    // [any non-audio thread] Silence until the clean-up has run, then Clean().
    void Reset() override;
    // [not while active] Decides on rate conversion from the controller's
    // m_fs, and sets the peak limiter up for that rate.
    void InitResampling();
    // [audio thread]
    void Process() override;

    // [audio thread] (from Process): derives W_slew, T_strobo, T_delay, T_arp.
    void GetTimeEffects();
    float SamplerGetReferenceTimeInterval() const;
    void SignalSelectIn(float* in, float* out, int n, BandLevels& levels);
    float PanPos(int n, int nvoices, const float* pitches);
    void SetVUEQState(const BandLevels& levels);
    void TapeRecorderEnterData(const float* left, const float* right, const float* in, bool mixin, int n);
    void HandleParameterEvent(int address, float value);
    void HandleMidiEvent(uint8_t status, uint8_t data1, uint8_t data2, int source);
    int ArpKeysPitchModeVoice(float* in, int n, float* pitches, float& inputpitch, bool pause);
    void Vocoders(float* in, int n, float* out, BandLevels& levels, int nvoices, float* pitches, bool pause,
        float inputpitch, bool crossfade);

    // Sub-block length for N engine frames: equal pieces of at most 128.
    static int SubBlockLength(int N);
    // The robot bank a voice pitch plays: the nearest note folded by octaves into 0 ... 100.
    static int RobotBankIndex(float pitch);

    float m_FS = 44100.0f;
    bool m_cleanInProgress = false;
    bool m_cleanPosted = false; // the clean-up reached the main queue (it can be full)
    bool m_conv_in_use = false;
    CSampleRateConverter m_conv_in;
    CSampleRateConverter m_conv_lout, m_conv_rout;
    float m_conv_pin[kMaxConverted];
    float m_conv_plout[kMaxConverted], m_conv_prout[kMaxConverted];
    float m_sel_in[kSubBlock];
    float m_import[2 * kSubBlock];
    float m_vocoded[kSubBlock];
    float m_plout[kSubBlock], m_prout[kSubBlock];
    float m_rec_out[2 * kRecFrames];
    CBankVocoder BankVocoder; // ROBOT
    CBank BankKey[128];       // one robot bank per note; index i is note i - 48
    std::shared_ptr<const CVoiceData> m_voiceData; // what BankKey and VoicedNoisePlayer play
    CPitchShifter ps;         // NATURAL
    CEqualizer eq;            // NATURAL: formant shift, equalizer and strobe of the shifted voice
    CEqualizer eq2;           // band analyser of the live input while the repeater listens
    CVocoder vc;              // BREATH, DESIGNER, DESIGNER TEST
    CDesignerSynth designerSynth;
    CDesignerSynth visualDesignerSynth; // one period of the designer wave for the screen
    CSynth VoicedNoisePlayer;           // BREATH carrier: the noise loop at the voice pitches
    CRepeater Repeater;
    CAutoTune AutoTune;
    CAudioDistortion Distortion;
    // What Auto Clip adds to the voice, less its DC: shaping an asymmetric
    // wave (a voice) by its own envelope shifts its mean.
    CDcBlocker DistortionDc;
    // What the arpeggio gate takes away, less its DC: a note cut after a
    // fraction of a period keeps that fraction's mean, and every step cuts
    // at the same phase.
    CDcBlocker ArpGateDc;
    CAudioDelay Delay;
    CAudioPanChorus PanChorus;
    CAudioReverb Reverb;
    CAudioAutoGain AutoGain;
    CNoiseGate NoiseGate;
    CPeakLimiter Limiter;               // the last stage: no sample over -1 dBFS
    CFluentSampler FluentSampler;       // the sample recorder and player (files attached by the sample library)
    CTapeSink* audiowriter = nullptr; // set while a tape records
    CTapeSource* audioplayer = nullptr; // set while a tape is loaded (changed under AudioLock)
    CImportSource* ImportReader = nullptr; // set while a file is imported as a sample (changed under AudioLock)
    bool S_samplerDidLoop = false;
    bool S_ArpDidTrigger = false;
    float W_slew = 0, T_strobo = 0, T_delay = 0, T_arp = 0;

private:
    struct SpanSetup {
        bool pause = false;
        bool thru = false;
        float chorusDepth = 0, chorusMix = 0;
    };
    // One piece of a host call whose converted length fits the working
    // buffers, processed like a call of its own.
    void ProcessSpan(int hostOffset, int hostFrames, int& eventCursor);
    void RunSubBlocks(float* in, float* outL, float* outR, int N, double ratio, uint64_t spanTime, int& eventCursor,
        const SpanSetup& setup, BandLevels& levels);
    void SilenceCall();
    // Every event of the call at once, in order: for a call that is silenced.
    void ApplyAllEvents();
    void ApplyEvent(const CEvent& event);
    // The robot banks and the noise loop, shared with the other units.
    void LoadVoiceData();
    int MaxHostFramesPerSpan() const;
};

// Sources of MIDI events: the host's render events and the unit's own input.
inline constexpr int kMidiSourceHost = FourCC("host");
inline constexpr int kMidiSourceCore = FourCC("core");

} // namespace lw
