#include "engine/CEngine.h"

#include "dsp/base/BadSamples.h"
#include "dsp/filters/FilterBanks.h"
#include "engine/CEngineController.h"
#include "engine/Parameters.h"
#include "engine/TimeEffects.h"
#include "engine/ValueFunctions.h"
#include "sys/foundation/CMainQueue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

namespace lw {

namespace {

constexpr int32_t kOn = FourCC("on");

// Main-thread trampolines for what the render thread posts; the controller
// outlives the engine it embeds, so the raw pointer stays valid.
void PostedCleanEngine(void* controller, int64_t) { static_cast<CEngineController*>(controller)->cleanEngine(); }
void PostedTapeOff(void* controller, int64_t) { static_cast<CEngineController*>(controller)->tapeSetState(FourCC("off")); }
void PostedSamplerFinishAll(void* controller, int64_t) { static_cast<CEngineController*>(controller)->samplerFinishAll(); }

bool AllFinite(const float* x, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(x[i]))
            return false;
    return true;
}

// Ramps both outputs towards target with a per-frame coefficient; skipped
// entirely once settled. 0.001 per frame is a 23 ms time constant: a level
// change with no click; within 0.001 of unity (0.01 dB) nobody hears it.
void RampGain(float& volume, float target, float* outL, float* outR, int N)
{
    if (std::fabs(target - 1.0f) <= 0.001f && std::fabs(volume - 1.0f) <= 0.001f)
        return;
    for (int i = 0; i < N; ++i) {
        outL[i] *= volume;
        outR[i] *= volume;
        volume += (target - volume) * 0.001f;
    }
}

} // namespace

CEngine::CEngine(CEngineController& controller)
{
    m_unitController = &controller;
    std::memset(m_pAudioIn, 0, sizeof(m_pAudioIn));
    std::memset(m_pAudioOut, 0, sizeof(m_pAudioOut));
    std::memset(m_events, 0, sizeof(m_events));
    std::memset(m_conv_pin, 0, sizeof(m_conv_pin));
    std::memset(m_conv_plout, 0, sizeof(m_conv_plout));
    std::memset(m_conv_prout, 0, sizeof(m_conv_prout));
    std::memset(m_sel_in, 0, sizeof(m_sel_in));
    std::memset(m_vocoded, 0, sizeof(m_vocoded));
    std::memset(m_plout, 0, sizeof(m_plout));
    std::memset(m_prout, 0, sizeof(m_prout));
    std::memset(m_rec_out, 0, sizeof(m_rec_out));
}

void CEngine::Init(float fs)
{
    m_FS = fs;
    // The constant filter banks are designed on first use; do it here,
    // never on the render thread.
    CConst::FilterBank();
    CConst::FilterBank_ExtraFast();
    CConst::FilterBank_Vocoder();
    Repeater.Init(fs, 10, true);
    Distortion.Init();
    Delay.Init();
    Delay.SetMaxDelaySamples(128000);
    PanChorus.Init(fs);
    Reverb.Init(fs);
    AutoGain.Init();
    NoiseGate.Init();
    Limiter.Init(fs);
    FluentSampler.SetMode(CFluentSampler::kModeOff);
    BankVocoder.Init(24, 4.0f); // 24 bands, 4 per octave: six octaves, the voice's whole range
    LoadVoiceData();
    designerSynth.Init();
    visualDesignerSynth.Init();
    designerSynth.m_VoicedNoisePlayer = &VoicedNoisePlayer;
    visualDesignerSynth.m_VoicedNoisePlayer = &VoicedNoisePlayer;
    AutoTune.Init(fs);
    audiowriter = nullptr;
    m_cleanInProgress = false;
}

void CEngine::LoadVoiceData()
{
    m_voiceData = SharedVoiceData();
    for (int i = 0; i < 128; ++i)
        BankKey[i].Share(m_voiceData->banks[i]);
    VoicedNoisePlayer.Share(m_voiceData->noise);
}

void CEngine::Clean()
{
    {
        std::lock_guard<CRecursiveLock> lock(m_unitController->AudioLock);
        BankVocoder.Clean();
        ps.Clean();
        eq.Clean();
        eq2.Clean();
        vc.Clean();
        Repeater.Clean();
        Distortion.Clean();
        DistortionDc.Clean();
        ArpGateDc.Clean();
        Delay.Clean();
        PanChorus.Clean();
        Reverb.Clean();
        AutoGain.Clean();
        NoiseGate.Clean();
        Limiter.Clean();
        AutoTune.Init(0); // 0 selects 44100
        designerSynth.Clean();
        visualDesignerSynth.Clean();
        FluentSampler.Clean();
    }
    m_cleanInProgress = false;
}

void CEngine::Reset()
{
    m_cleanInProgress = true;
    Clean();
}

void CEngine::InitResampling()
{
    std::lock_guard<CRecursiveLock> lock(m_unitController->AudioLock);
    const float host = m_unitController->m_fs;
    Limiter.Init(host);
    // Within 1% (17 cents) of 44.1 kHz the host's rate plays unconverted.
    m_conv_in_use = std::fabs(m_FS - host) > 0.01f * m_FS;
    if (m_conv_in_use) {
        m_conv_in.Init(static_cast<int>(host), static_cast<int>(m_FS));
        m_conv_lout.Init(static_cast<int>(m_FS), static_cast<int>(host));
        m_conv_rout.Init(static_cast<int>(m_FS), static_cast<int>(host));
    }
}

int CEngine::SubBlockLength(int N)
{
    if (N < 1)
        return 0;
    const int pieces = (N + kSubBlock - 1) / kSubBlock;
    return (N + pieces - 1) / pieces;
}

int CEngine::MaxHostFramesPerSpan() const
{
    // The converted span must fit the 5000-frame working buffers and the
    // 4100-frame tape buffer; keep a few frames for the converter's rounding.
    const double host = m_unitController->m_fs;
    const int frames = static_cast<int>(std::floor((kRecFrames - 8) * host / m_FS)) - 1;
    return std::clamp(frames, 1, kMaxHostFrames);
}

void CEngine::ApplyAllEvents()
{
    const int nEvents = std::clamp(m_nEvents, 0, kMaxEvents - 1);
    if (nEvents == 0)
        return;
    std::lock_guard<CRecursiveLock> lock(m_unitController->AudioLock);
    for (int i = 0; i < nEvents; ++i)
        ApplyEvent(m_events[i]);
}

void CEngine::ApplyEvent(const CEvent& ev)
{
    if (ev.m_type == FourCC("para"))
        HandleParameterEvent(ev.m_param, ev.m_value);
    else if (ev.m_type == FourCC("midi"))
        HandleMidiEvent(ev.m_midi_status, ev.m_midi_v1, ev.m_midi_v2, kMidiSourceHost);
}

void CEngine::SilenceCall()
{
    CState& State = m_unitController->State;
    const int n = std::clamp(m_nAudio, 0, kMaxHostFrames);
    State.prepeatmode = -1;
    State.VU.fill(0.0f);
    State.VU_NoiseGate = 0.0f;
    std::memset(m_pAudioOut[0], 0, sizeof(float) * static_cast<size_t>(n));
    std::memset(m_pAudioOut[1], 0, sizeof(float) * static_cast<size_t>(n));
    if (m_conv_in_use) {
        m_conv_in.Clean();
        m_conv_lout.Clean();
        m_conv_rout.Clean();
    }
}

void CEngine::Process()
{
    CEngineController& C = *m_unitController;
    const float first = m_pAudioIn[0][0];
    if (C.State.Main != kOn || C.State.Mute || IsBadSample(first) || m_cleanInProgress) {
        // The sound of this call is lost, its events are not: a note-off or
        // an automation step in it still counts.
        if (C.State.Main == kOn)
            ApplyAllEvents();
        // A clean-up that found the main queue full is asked for again.
        if (m_cleanInProgress && !m_cleanPosted)
            m_cleanPosted = CMainQueue::Get().PostRealtime(&PostedCleanEngine, &C);
        SilenceCall();
        return;
    }

    const int frames = std::clamp(m_nAudio, 0, kMaxHostFrames);
    // A bad sample further in would stay in the voice's filters and rings
    // and silence it for good (or, huge, unsettle it for seconds): it costs
    // only itself. Before the rate converter, which would smear it.
    SilenceBadSamples(m_pAudioIn[0], frames);

    std::lock_guard<CRecursiveLock> lock(C.AudioLock);
    int eventCursor = 0;
    if (frames == 0) {
        ProcessSpan(0, 0, eventCursor);
        return;
    }
    // Without conversion the working buffers are the host buffers and a call
    // always fits; with it, a long call at a low host rate is cut into spans.
    const int span = m_conv_in_use ? MaxHostFramesPerSpan() : frames;
    for (int h0 = 0; h0 < frames; h0 += span)
        ProcessSpan(h0, std::min(span, frames - h0), eventCursor);
}

void CEngine::ProcessSpan(int hostOffset, int hostFrames, int& eventCursor)
{
    CEngineController& C = *m_unitController;
    CState& State = C.State;
    CSettings& Settings = C.Settings;

    float* in = nullptr;
    float* outL = nullptr;
    float* outR = nullptr;
    int N = 0;
    double ratio = 1.0;
    if (m_conv_in_use) {
        int count = 0;
        m_conv_in.Act(m_pAudioIn[0] + hostOffset, 1, hostFrames, m_conv_pin, 1, count);
        N = std::clamp(count, 0, kMaxConverted);
        in = m_conv_pin;
        outL = m_conv_plout;
        outR = m_conv_prout;
        ratio = static_cast<double>(C.m_fs) / m_FS;
    } else {
        N = hostFrames;
        in = m_pAudioIn[0] + hostOffset;
        outL = m_pAudioOut[0] + hostOffset;
        outR = m_pAudioOut[1] + hostOffset;
    }

    const int32_t playmode = C.effectivePlayModeIncludingRepeat(true);
    State.engine_playmode = playmode;

    SpanSetup setup;
    setup.pause = playmode == FourCC("live") && (State.LivePausePressed || State.MidiPause);
    Chorus_DepthMixFromNewMix(Settings.Chorus_NewMix, setup.chorusDepth, setup.chorusMix);
    setup.thru = State.MicThru || State.MidiMicThru || State.Sampler == FourCC("impo");

    const int repeatMode = playmode == FourCC("repe") ? 1 : 0;
    if (State.prepeatmode != repeatMode) {
        State.prepeatmode = repeatMode;
        Repeater.Clean();
    }

    GetTimeEffects();

    BandLevels levels;

    // x0.1 ... x10 (-20 ... +20 dB) over the knob; within 0.01 dB of unity the
    // input is left alone.
    const float inputGain = std::pow(10.0f, LeftRightKnob(Settings.Input_Gain));
    if (std::fabs(inputGain - 1.0f) > 0.001f)
        for (int i = 0; i < N; ++i)
            in[i] *= inputGain;

    // The knob spans 1/14 ... 13/14 of the gate's scale, so the hysteresis of
    // 1/7 around the threshold stays inside it at both ends.
    NoiseGate.SetHysterese(0.143f);
    if (Settings.AutoNoiseGate)
        NoiseGate.SetAuto();
    else
        NoiseGate.SetManual(Settings.NoiseGate * 0.857f + 0.0715f);
    Distortion.SetStrength(Settings.Auto_Clip);
    // Delay level -50 ... 0 dB (echoes fade below the voice long before they
    // are off); reverb 0 ... 4 s and -30 ... 0 dB, a room to a hall.
    Delay.Set(static_cast<int>(T_delay * 44100.0f), Settings.Delay_Loop, db_fac(Settings.Delay_Mix, 50));
    Reverb.Set(Settings.Reverb_Time * 4.0f, db_fac(Settings.Reverb_Mix, 30));

    RunSubBlocks(in, outL, outR, N, ratio, m_t + static_cast<uint64_t>(hostOffset), eventCursor, setup, levels);

    SetVUEQState(levels);

    const float modalTarget = (State.Modal == 0 || State.Modal == FourCC("snew")) ? 1.0f : 0.0f;
    RampGain(State.volumePre, modalTarget, outL, outR, N);

    // A non-finite sample anywhere in the output means some unit's state is
    // broken: never pass it to the host; silence until the clean-up has run.
    if (!AllFinite(outL, N) || !AllFinite(outR, N)) {
        std::memset(outL, 0, sizeof(float) * static_cast<size_t>(N));
        std::memset(outR, 0, sizeof(float) * static_cast<size_t>(N));
        if (!m_cleanInProgress) {
            m_cleanInProgress = true;
            m_cleanPosted = CMainQueue::Get().PostRealtime(&PostedCleanEngine, &C);
        }
    }

    if (State.Tape == FourCC("rec")) {
        const bool mixin = (playmode == FourCC("samp") && State.Sampler == FourCC("rec") && !State.IsFeedbackProof)
            || (playmode == FourCC("repe") && Repeater.GetState() != CRepeater::kRepeating);
        TapeRecorderEnterData(outL, outR, in, mixin, N);
    }

    // Same law as the input: -20 ... +20 dB; silent while a tape plays alone.
    const float outputTarget = playmode == FourCC("tape") ? 0.0f : std::pow(10.0f, LeftRightKnob(Settings.Output_Gain));
    RampGain(State.volumePost, outputTarget, outL, outR, N);
    if (audioplayer)
        audioplayer->MixInto(outL, outR, N);

    if (m_conv_in_use) {
        int count = hostFrames;
        m_conv_lout.Act(m_conv_plout, 1, N, m_pAudioOut[0] + hostOffset, 1, count);
        count = hostFrames;
        m_conv_rout.Act(m_conv_prout, 1, N, m_pAudioOut[1] + hostOffset, 1, count);
    }
    // At the host's rate: the rate converter's ringing would lift held
    // peaks by up to 0.6 dB again.
    Limiter.Act(m_pAudioOut[0] + hostOffset, m_pAudioOut[1] + hostOffset, hostFrames);
}

void CEngine::RunSubBlocks(float* in, float* outL, float* outR, int N, double ratio, uint64_t spanTime,
    int& eventCursor, const SpanSetup& setup, BandLevels& levels)
{
    CEngineController& C = *m_unitController;
    CState& State = C.State;
    CSettings& Settings = C.Settings;
    const int nEvents = std::clamp(m_nEvents, 0, kMaxEvents - 1);
    const int L = SubBlockLength(N);

    float pitches[kMaxVoices];
    for (int w = 0; w < N; w += L) {
        const int E = std::min(w + L, N);
        const int n = E - w;
        State.engine_time += n / 44100.0; // the engine always runs at 44.1 kHz

        const uint64_t due = spanTime + static_cast<uint64_t>(std::ceil(ratio * E));
        while (eventCursor < nEvents && m_events[eventCursor].m_time <= due)
            ApplyEvent(m_events[eventCursor++]);

        SignalSelectIn(in + w, m_sel_in, n, levels);

        NoiseGate.Act(m_sel_in, m_sel_in, n);
        State.VU_NoiseGate = NoiseGate.Get_Volume();
        State.NoiseGate_Open = NoiseGate.m_open;
        if (Settings.AutoNoiseGate)
            Settings.NoiseGate = NoiseGate.m_setting; // the control follows the automatic threshold

        float inputpitch = 0.0f;
        const int nvoices = ArpKeysPitchModeVoice(m_sel_in, n, pitches, inputpitch, setup.pause);

        const float pos = PanPos(n, nvoices, pitches);
        // Chorus 0 ... 5 Hz, from a slow sway to a warble; its level -10 ... 0 dB.
        PanChorus.Set(pos * Settings.Auto_Pan, setup.chorusDepth, Settings.Chorus_Speed * 5.0f, db_fac(setup.chorusMix, 10));

        Vocoders(m_sel_in, n, m_vocoded, levels, nvoices, pitches, setup.pause, inputpitch, true);

        // Arpeggio gate: a per-sample ramp towards open (1) or closed (0);
        // 0.01 per sample (2.3 ms) is quick enough for a staccato step and
        // slow enough not to click; above 0.9999 (-0.001 dB) it counts as open.
        float ungated[kSubBlock];
        std::copy(m_vocoded, m_vocoded + n, ungated);
        double v = State.ArpGateVolume;
        const bool gateOpen = Settings.KeyMode != FourCC("arp") || State.ArpGateOn;
        const double target = gateOpen ? 1.0 : 0.0;
        if (!(gateOpen && v >= 0.9999)) {
            for (int i = 0; i < n; ++i) {
                m_vocoded[i] = static_cast<float>(m_vocoded[i] * v);
                v += (target - v) * 0.01;
            }
            if (v > 0.9999)
                v = 1.0;
            State.ArpGateVolume = static_cast<float>(v);
        }
        ArpGateDc.ActOnChange(ungated, m_vocoded, n);

        const float mix = State.engine_playmode == FourCC("test") ? 1.0f : Settings.VoiceVocoderMix.load();
        if (mix < 0.9999f) // above it the dry part is below -80 dB
            for (int i = 0; i < n; ++i)
                m_vocoded[i] = m_vocoded[i] * mix + (1.0f - mix) * m_sel_in[i];

        float unclipped[kSubBlock];
        std::copy(m_vocoded, m_vocoded + n, unclipped);
        Distortion.Act(m_vocoded, m_vocoded, n);
        DistortionDc.ActOnChange(unclipped, m_vocoded, n);
        PanChorus.Act(m_vocoded, m_plout, m_prout, n);
        Delay.Act(m_plout, m_prout, m_plout, m_prout, n);
        Reverb.Act(m_plout, m_prout, outL + w, outR + w, n);

        // Pass-through: the gated microphone fades in over the effect output,
        // with the arpeggio gate's 2.3 ms ramp; below 0.0001 (-80 dB) it is off.
        float t = State.thrumix;
        if (t > 0.0001f || setup.thru) {
            const float thruTarget = setup.thru ? 1.0f : 0.0f;
            for (int i = 0; i < n; ++i) {
                outL[w + i] += (m_sel_in[i] - outL[w + i]) * t;
                outR[w + i] += (m_sel_in[i] - outR[w + i]) * t;
                t += (thruTarget - t) * 0.01f;
            }
            if (t < 0.0001f)
                t = 0.0f;
            State.thrumix = t;
        }

        AutoGain.Set(std::pow(10.0f, 1.5f * Settings.Auto_Gain)); // at most 0 ... +30 dB of gain
        AutoGain.Act(outL + w, outR + w, outL + w, outR + w, n, 1);
    }
}

void CEngine::GetTimeEffects()
{
    const CSettings& Settings = m_unitController->Settings;
    float left = 0, right = 0;
    LeftRightKnob(Settings.Strobo_Slew, left, right, 0);
    W_slew = right;
    T_strobo = left * left;
    // Arpeggio step 8 s ... 50 ms, even in tempo ratio across the knob.
    T_arp = 8.0f * std::pow(0.00625f, Settings.ArpSpeed);
    // Delay 11 ms ... 2 s on a square law: the short slap-backs get most of the knob.
    T_delay = (Settings.Delay_Time * Settings.Delay_Time * 88200.0f + 500.0f) / 44100.0f;
    const float ref = SamplerGetReferenceTimeInterval();

    float periods[4];
    float* targets[4];
    int count = 0;
    if (ref > 0 && Settings.Play_Mode == FourCC("samp")) {
        periods[count] = ref;
        targets[count++] = nullptr; // the sample's own period is never changed
    }
    if (Settings.SyncArp && T_arp > 0 && Settings.KeyMode == FourCC("arp")) {
        periods[count] = T_arp;
        targets[count++] = &T_arp;
    }
    if (Settings.SyncDelay && T_delay > 0 && Settings.Delay_Mix > 0) {
        periods[count] = T_delay;
        targets[count++] = &T_delay;
    }
    if (Settings.SyncStrobo && T_strobo > 0) {
        periods[count] = T_strobo;
        targets[count++] = &T_strobo;
    }
    if (count < 2)
        return;
    SynchronisePeriods(periods, count);
    for (int i = 0; i < count; ++i)
        if (targets[i])
            *targets[i] = periods[i];
}

float CEngine::SamplerGetReferenceTimeInterval() const
{
    const CSettings& Settings = m_unitController->Settings;
    const float s = (2.0f * Settings.Sample_Speed - 1.0f) * static_cast<float>(Settings.Sample_SpeedFactor);
    if (s == 0.0f)
        return 0.0f;
    const auto samplerLength = static_cast<float>(FluentSampler.Size());
    const float k = samplerLength / 44100.0f / std::fabs(s);
    float interval = k * (Settings.Sample_End - Settings.Sample_Start);
    const float loop = k * (Settings.Sample_LoopEnd - Settings.Sample_LoopStart);
    // Below 50 ms a loop or section is a buzz, no period to synchronise to.
    if (Settings.Sample_LoopMode == FourCC("Loop") && loop >= 0.05f)
        interval = loop;
    if (interval < 0.05f)
        return 0.0f;
    return interval;
}

void CEngine::SignalSelectIn(float* in, float* out, int n, BandLevels& levels)
{
    CState& State = m_unitController->State;
    S_samplerDidLoop = false;
    const size_t bytes = sizeof(float) * static_cast<size_t>(n);
    switch (State.engine_playmode) {
    case FourCC("live"):
        std::memcpy(out, in, bytes);
        return;
    case FourCC("repe"):
        Repeater.Act(in, out, n);
        if (Repeater.GetState() != CRepeater::kRepeating && m_unitController->Settings.Panel_Top == FourCC("equa")) {
            // While it listens, the equalizer panel's meters show the input.
            eq2.Act(in, nullptr, n, CConst::FilterBank_ExtraFast(), nullptr, 0.0f, 1.0f, 1, 0.001f);
            std::copy(eq2.m_R, eq2.m_R + 24, levels.level);
            levels.written = true;
        }
        return;
    case FourCC("samp"):
        if (State.Sampler == FourCC("rec")) {
            if (!FluentSampler.RecData(in, n)) {
                State.Sampler = FourCC("err");
                CMainQueue::Get().PostRealtime(&PostedSamplerFinishAll, m_unitController);
            }
            // Monitoring while recording, where it cannot feed back.
            if (State.IsFeedbackProof)
                std::memcpy(out, in, bytes);
            else
                std::memset(out, 0, bytes);
            return;
        }
        if (State.Sampler == FourCC("play")) {
            const CSettings& Settings = m_unitController->Settings;
            m_unitController->samplerSetFluentPointersLoop();
            const double held = (State.SamplerPausePressed || State.MidiPause) ? 0.0 : 1.0;
            const double speed
                = (2.0 * Settings.Sample_Speed - 1.0) * static_cast<double>(Settings.Sample_SpeedFactor) * held;
            FluentSampler.PlayData(out, n, speed);
            S_samplerDidLoop = FluentSampler.DidLoop();
            if (!FluentSampler.Playing())
                State.Sampler = FourCC("off");
            return;
        }
        if (State.Sampler == FourCC("impo")) {
            // A reader that is behind leaves this block out; the import
            // goes on with the next one.
            const int k = ImportReader ? ImportReader->Pull(m_import, n) : CImportSource::kNotReady;
            if (k == CImportSource::kNotReady) {
                std::memset(out, 0, bytes);
                return;
            }
            for (int j = 0; j < k; ++j)
                out[j] = (m_import[2 * j] + m_import[2 * j + 1]) * 0.5f;
            std::fill(out + k, out + n, 0.0f);
            if (!FluentSampler.RecData(out, k)) {
                State.Sampler = FourCC("err");
                CMainQueue::Get().PostRealtime(&PostedSamplerFinishAll, m_unitController);
            } else if (k < n) {
                State.Sampler = FourCC("impf");
                CMainQueue::Get().PostRealtime(&PostedSamplerFinishAll, m_unitController);
            }
            return;
        }
        std::memset(out, 0, bytes);
        return;
    default:
        std::memset(out, 0, bytes);
        return;
    }
}

float CEngine::PanPos(int n, int nvoices, const float* pitches)
{
    CState& State = m_unitController->State;
    float sum = 0, sq = 0;
    for (int i = 0; i < nvoices; ++i) {
        sum += pitches[i];
        sq += pitches[i] * pitches[i];
    }
    const float c = static_cast<float>(n) / 4.0f / 44100.0f; // a 4 s time constant
    const float k = static_cast<float>(nvoices);
    State.ave_s0 += c * (k - State.ave_s0);
    State.ave_s1 += c * (sum - State.ave_s1);
    State.ave_s2 += c * (sq - State.ave_s2);
    const float mean = State.ave_s1 / (State.ave_s0 + 0.01f);
    // 0.01 keeps the means finite while nothing plays; a spread of at least 10
    // semitones keeps a single melody line from swinging hard left and right.
    const float spread = std::max(std::sqrt(std::max(State.ave_s2 / (State.ave_s0 + 0.01f) - mean * mean, 0.0f)), 10.0f);
    return std::clamp((sum / (k + 0.01f) - mean) / spread, -1.0f, 1.0f);
}

void CEngine::SetVUEQState(const BandLevels& levels)
{
    const CEngineController& C = *m_unitController;
    const float s = C.Settings.Voice_Mode == FourCC("test") ? 0.0f : C.Settings.Formant_Shift * 8.0f - 4.0f;
    const int i0 = static_cast<int>(std::floor(s));
    const int i1 = i0 + 1;
    const float w1 = s - static_cast<float>(i0);
    const float w0 = 1.0f - w1;
    // The meters span -46 ... -17 dB of band level (0.3 per neper, full at
    // e^-2); 1e-6 keeps the logarithm finite on silence.
    auto level = [&](int b) { return std::log(std::max(levels.level[b], 0.0f) + 1e-6f) * 0.3f + 1.6f; };
    auto& VU = m_unitController->State.VU;
    for (int b = 0; b < 24; ++b) {
        float v = 0;
        if (b - i0 >= 0 && b - i0 <= 23)
            v += w0 * level(b - i0);
        if (b - i1 >= 0 && b - i1 <= 23)
            v += w1 * level(b - i1);
        VU[static_cast<size_t>(b)] = std::clamp(v, 0.0f, 1.0f);
    }
}

void CEngine::TapeRecorderEnterData(const float* left, const float* right, const float* in, bool mixin, int n)
{
    CEngineController& C = *m_unitController;
    if (C.State.Tape != FourCC("rec"))
        return;
    n = std::clamp(n, 0, kRecFrames);
    for (int i = 0; i < n; ++i) {
        // Half each (-6 dB): the sum of the two never clips more than either.
        m_rec_out[2 * i] = mixin ? 0.5f * left[i] + 0.5f * in[i] : left[i];
        m_rec_out[2 * i + 1] = mixin ? 0.5f * right[i] + 0.5f * in[i] : right[i];
    }
    if (audiowriter && audiowriter->writeDataFltNoClip(m_rec_out, 2 * n)) {
        C.State.tape_rec_cnt += n;
        return;
    }
    C.State.Tape = FourCC("err");
    CMainQueue::Get().PostRealtime(&PostedTapeOff, &C);
}

void CEngine::HandleParameterEvent(int address, float value)
{
    const auto a = static_cast<uint64_t>(static_cast<uint32_t>(address));
    const ParameterInfo* info = FindParameter(a);
    // Voice, pitch tracking, pitch gear and pitch correction reach the
    // settings through the host's parameter tree, not at render time. A host
    // may send anything: a value is kept within its range, and one that is
    // no number changes nothing.
    if (info && info->appliedAtRender && std::isfinite(value))
        m_unitController->Settings.SetAudioUnitValueByParameter(a, std::clamp(value, info->minValue, info->maxValue));
}

} // namespace lw
