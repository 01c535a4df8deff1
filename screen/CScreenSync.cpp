#include "screen/CScreenSync.h"

#include "plugin/CUnitController.h"
#include "screen/CLW_Gfx.h"
#include "screen/CScreenTexts.h"
#include "screen/ScreenLampDots.h"
#include "sys/foundation/FourCC.h"
#include "view/CGfx.h"
#include "view/controls/CRotaryDial.h"
#include "view/controls/CText.h"

#include <algorithm>
#include <cmath>

namespace lw {

namespace {

// A knob or slider and the setting it shows.
struct Knob {
    ViewRef CLW_Gfx::*view;
    CRelaxed<float> CSettings::*field;
};

#define K(view, field) {&CLW_Gfx::view, &CSettings::field}
const Knob kKnobs[] = {
    K(Auto_Clip, Auto_Clip), K(Auto_Pan, Auto_Pan), K(Auto_Gain, Auto_Gain), K(Chorus_Speed, Chorus_Speed),
    K(Chorus_NewMix, Chorus_NewMix), K(Delay_Loop, Delay_Loop), K(Delay_Time, Delay_Time), K(Delay_Mix, Delay_Mix),
    K(Reverb_Time, Reverb_Time), K(Reverb_Mix, Reverb_Mix), K(Strobo_Slew, Strobo_Slew),
    K(Formant_Shift, Formant_Shift), K(Pitch_Shift, Pitch_Shift), K(Scale_Shift, Scale_Shift),
    K(VocoderMix, VoiceVocoderMix), K(Arp_Speed, ArpSpeed), K(Arp_Gate, ArpGate),
    K(SampleSettings_Speed, Sample_Speed), K(Designer_Sine_Amplitude, Designer_Sine_Amplitude),
    K(Designer_Trisaw_Amplitude, Designer_Trisaw_Amplitude), K(Designer_Square_Amplitude, Designer_Square_Amplitude),
    K(Designer_Noise_Amplitude, Designer_Noise_Amplitude), K(Designer_Sine_Harmonics, Designer_Sine_Harmonics),
    K(Designer_Trisaw_Skew, Designer_Trisaw_Skew), K(Designer_Square_Smooth, Designer_Square_Smooth),
    K(Designer_Noise_Filter, Designer_Noise_Filter), K(Designer_Sine_ClipFlat, Designer_Sine_ClipFlat),
    K(Designer_Trisaw_ClipFlat, Designer_Trisaw_ClipFlat), K(Designer_Square_Width, Designer_Square_Width),
    K(Designer_Noise_ClipFlat, Designer_Noise_ClipFlat), K(Designer_Mix, Designer_Mix),
    K(Designer_Phase, Designer_Phase), K(AudioInput_Gain, Input_Gain), K(AudioOutput_Gain, Output_Gain),
};
#undef K

// Knobs whose value sits at the centre when off: their arcs start at the top.
bool Bipolar(const CRelaxed<float> CSettings::*f)
{
    return f == &CSettings::Strobo_Slew || f == &CSettings::Formant_Shift || f == &CSettings::Pitch_Shift
        || f == &CSettings::Designer_Trisaw_Skew || f == &CSettings::Designer_Noise_Filter
        || f == &CSettings::Designer_Square_Width || f == &CSettings::Designer_Mix
        || f == &CSettings::Input_Gain || f == &CSettings::Output_Gain
        || f == &CSettings::Designer_Sine_ClipFlat || f == &CSettings::Designer_Trisaw_ClipFlat
        || f == &CSettings::Designer_Noise_ClipFlat;
}

// The accent of each voice: the value arcs take the current voice's colour.
ui::UIColor VoiceAccent(int32_t voice)
{
    switch (voice) {
    case FourCC("natu"): return {1.0, 0.710, 0.278, 1};
    case FourCC("brea"): return {0.310, 0.820, 0.910, 1};
    case FourCC("desi"): return {0.663, 0.545, 1.0, 1};
    case FourCC("test"): return {0.357, 0.890, 0.490, 1};
    default: return {1.0, 0.294, 0.243, 1};
    }
}

float Clip01(double x) { return static_cast<float>(std::clamp(x, 0.0, 1.0)); }

} // namespace

CScreenSync::CScreenSync(CUnitController& controller, CLW_Gfx& gfx, CScreenTexts& texts)
    : m_controller(controller), m_gfx(gfx), m_texts(texts)
{
    CSettings& s = controller.Settings;
    auto code = [](const void* f) -> int32_t { return *static_cast<const CRelaxed<int32_t>*>(f); };
    auto flag = [](const void* f) -> int32_t { return *static_cast<const CRelaxed<bool>*>(f) ? 1 : 0; };
    for (const CRelaxed<int32_t>* f : {&s.Voice_Mode, &s.KeyMode, &s.Play_Mode})
        m_watched.push_back({f, code, code(f)});
    for (const CRelaxed<bool>* f : {&s.KeyHold, &s.Enable_Scale, &s.Pitch_Tracking, &s.SyncDelay, &s.SyncStrobo,
             &s.SyncArp, &s.AutoNoiseGate, &s.BypassNoiseReduction})
        m_watched.push_back({f, flag, flag(f)});
}

const void* CScreenSync::FlippedSwitch()
{
    const void* flipped = nullptr;
    int n = 0;
    for (Watched& w : m_watched)
        if (const int32_t v = w.read(w.field); v != w.last) {
            w.last = v;
            flipped = w.field;
            ++n;
        }
    return n == 1 ? flipped : nullptr;
}

void CScreenSync::Note(CView* v)
{
    if (std::find(m_changed.begin(), m_changed.end(), v) == m_changed.end())
        m_changed.push_back(v);
}

void CScreenSync::SetState(CView* v, int32_t code)
{
    if (!v || v->state() == code)
        return;
    // Only a view with layers for its states shows them; on any other,
    // setting a state would hide its picture's parts (a knob's pointer).
    bool layered = false;
    for (const CView* c : v->subCViews())
        layered = layered || (c->m_ninames > 0 && (c->m_iname[0] == code || c->name() == "On" || c->name() == "Off"));
    if (layered) {
        v->setState(code);
    } else {
        v->m_state = code;
        const bool lit = code != 0 && code != FourCC("Off") && code != FourCC("Disa") && code != FourCC("OffR")
            && code != FourCC("OffB");
        SetLampDot(*v, lit);
    }
    Note(v);
}

void CScreenSync::SetText(CView* v, const std::string& text)
{
    if (auto* t = dynamic_cast<CText*>(v); t && t->getText() != text) {
        t->setText(text);
        Note(v);
    }
}

void CScreenSync::SetAlpha(CView* v, double alpha)
{
    if (v && v->Alpha() != alpha) {
        v->SetAlpha(alpha);
        Note(v);
    }
}

void CScreenSync::SetHidden(CView* v, bool hidden)
{
    if (v && v->IsHidden() != hidden) {
        v->SetHidden(hidden);
        Note(v);
    }
}

void CScreenSync::SetValue(CView* v, float value, double seconds)
{
    if (v && v->m_value != value) {
        v->setValue(value, static_cast<float>(seconds), FourCC("sine"));
        Note(v);
    }
}

void CScreenSync::Tick(double now, double seconds)
{
    m_changed.clear();
    if (!m_gfx.Screen)
        return;
    // The first frame shows the settings as they are, without sliding there.
    if (m_lastTick < 0)
        seconds = 0;
    m_controller.m_hosttime = now;
    CState& st = m_controller.State;
    // The lamp codes of this frame: during the intro's flash every lamp lights together.
    if (st.Intro != 0 && st.Intro != FourCC("exit")) {
        const int32_t all = st.Intro == FourCC("flas") ? FourCC("On") : FourCC("Off");
        st.s_off = st.s_on = st.s_flash = st.s_all = all;
    } else {
        st.s_off = FourCC("Off");
        st.s_on = FourCC("On");
        st.s_all = 0;
        st.s_flash = TimeFlash(now, FourCC("On"), FourCC("Off"));
    }
    st.b_flash = st.s_flash == st.s_on;
    st.sync_effectivePlayMode = m_controller.effectivePlayModeIncludingRepeat(true);
    // What the engine side left for the screen: controls a tempo sync moved,
    // and the setting a MIDI controller changed last.
    if (st.strobeSyncControlsModified) {
        st.strobeSyncControlsModified = false;
        m_controller.cursetSetModified();
        Knobs(0, false);
    }
    if (const void* field = st.strobeDisplayControl) {
        st.strobeDisplayControl = nullptr;
        m_texts.displayText(field);
    }
    VoiceColour();
    MissingMicrophone(now);
    // Knobs first: a setting moved alone is echoed in the lens this frame.
    Knobs(seconds, true);
    Lens(now);
    Eye(now);
    Lamps();
    const int panels = m_texts.syncPanelsWithAnimationDuration(seconds);
    if (panels > 0)
        Note(m_gfx.Screen.get());
    Effects();
    Tape();
    auto open = [](const ViewRef& p) { return p && !p->IsHidden() && p->Superview(); };
    if (open(m_gfx.Panel_Equalizer))
        Equalizer();
    if (open(m_gfx.Panel_Presets))
        Presets();
    if (open(m_gfx.Panel_Arp))
        Arp();
    if (open(m_gfx.Panel_AudioMidi))
        AudioMidi();
    if (open(m_gfx.Panel_Keyboard))
        Keys();
    if (open(m_gfx.Panel_Registers))
        Registers();
    if (open(m_gfx.Panel_Scale))
        Scale();
}

void CScreenSync::SyncAll(double now)
{
    MoveAnalogControls(0);
    Tick(now, 0);
}

void CScreenSync::MoveAnalogControls(double seconds)
{
    if (m_gfx.Screen)
        Knobs(seconds, false);
}

void CScreenSync::Knobs(double seconds, bool echo)
{
    CSettings& s = m_controller.Settings;
    const void* moved = nullptr;
    int count = 0;
    auto follow = [&](CView* v, float value, const void* field) {
        // A knob under a finger already shows what the finger set.
        if (!v || v->m_isTouched || v->m_value == value)
            return;
        SetValue(v, value, seconds);
        moved = field;
        ++count;
    };
    for (const Knob& k : kKnobs)
        follow((m_gfx.*k.view).get(), s.*k.field, &(s.*k.field));
    for (size_t i = 0; i < 24; ++i)
        follow(m_gfx.Equalizer_Slider[i].get(), s.Equalizer[i], &s.Equalizer[i]);
    follow(m_gfx.Engine_NoiseGate.get(), Clip01((s.NoiseGate - 0.0715) / 0.857), &s.NoiseGate);
    // One setting moved by the host or MIDI is echoed in the lens as a touch
    // would; a preset moving many at once is not a change to read out.
    const void* flipped = FlippedSwitch();
    if (echo && count == 1 && !flipped)
        m_texts.displayText(moved);
    else if (echo && count == 0 && flipped)
        m_texts.displayText(flipped);
}

void CScreenSync::VoiceColour()
{
    const int32_t voice = m_controller.Settings.Voice_Mode;
    if (voice == m_voice)
        return;
    m_voice = voice;
    const ui::UIColor accent = VoiceAccent(voice);
    for (const Knob& k : kKnobs)
        if (auto* dial = dynamic_cast<CRotaryDial*>((m_gfx.*k.view).get())) {
            dial->setArc(accent, Bipolar(k.field));
            Note(dial);
        }
}

void CScreenSync::Lens(double now)
{
    if (m_texts.TextSerial() != m_textSerial) {
        m_textSerial = m_texts.TextSerial();
        SetText(m_gfx.Text_Top.get(), m_texts.ValueLine());
        SetText(m_gfx.Text_Bottom.get(), m_texts.TitleLine());
    }
    // A text fades out in the second after its duration, then the logo fades in.
    const CState& st = m_controller.State;
    const double x = now - (st.text_time + st.text_duration + 1);
    const double text = std::clamp(-x, 0.0, 1.0), logo = std::clamp(x, 0.0, 1.0);
    SetAlpha(m_gfx.Text_Top.get(), text);
    SetAlpha(m_gfx.Text_Bottom.get(), text);
    SetAlpha(m_gfx.Lens_Logo.get(), logo);
    SetAlpha(m_gfx.Eye_Iris.get(), 1 - (text + logo) / 2);
}

void CScreenSync::MissingMicrophone(double now)
{
    // In our own app without microphone access the eye greys and the lens
    // says how to grant it, one line every 3 s, round and round.
    const CState& st = m_controller.State;
    const bool active = m_controller.m_isHostedByOwnApp && st.NoMic && st.Main == FourCC("on");
    if (active != m_alertActive) {
        m_alertActive = active;
        m_gfx.SetEyeColor(active ? FourCC("grey") : FourCC("orig"));
        for (const ViewRef& v : {m_gfx.Eye_Glow, m_gfx.Eye_Star[0], m_gfx.Eye_Star[1], m_gfx.Eye_Star[2],
                 m_gfx.Eye_Circle, m_gfx.Eye_Iris})
            Note(v.get());
        m_alertStep = 0;
        m_alertNext = now;
    }
    if (!active || now < m_alertNext)
        return;
    static const char* const kHow[] = {"OPEN DEVICE SETTINGS", "PRIVACY-MICROPHONE", "TO GRANT ACCESS"};
    m_texts.setText("NO MIC ACCESS", kHow[m_alertStep % 3], 4, 3);
    ++m_alertStep;
    m_alertNext = now + 3;
}

void CScreenSync::Eye(double now)
{
    // The idle animation breathes on an 11 s cycle and the reflection glints
    // every 23 s; a frame without time passing moves nothing.
    const bool first = m_lastTick < 0;
    const double dt = first ? 0 : std::clamp(now - m_lastTick, 0.0, 0.05);
    m_lastTick = now;
    if (dt <= 0 && !first)
        return;
    m_eyeClock += dt;
    const double f = std::fmod(m_eyeClock, 11) / 11 - 0.5, g = std::exp(-(f / 0.3) * (f / 0.3));
    const double h = (f / 0.15) * (f / 0.15), k = (std::fmod(m_eyeClock, 23) / 23 - 0.5) / 0.12;
    m_starAngle += 0.01 * g * dt;
    // The breath moves in steps too small to see (1/64 of its range, a
    // thousandth of a radian): the lens is redrawn a few times a second
    // rather than every frame.
    const double gq = std::round(g * 64) / 64, aq = std::round(m_starAngle * 1000) / 1000;
    const double glint = std::round(75 * std::exp(-k * k)) / 1000;
    const bool breathed = gq != m_eyeBreath;
    if (breathed || aq != m_eyeAngle) {
        m_eyeBreath = gq;
        m_eyeAngle = aq;
        for (int i = 0; i < 3; ++i) {
            CView* star = m_gfx.Eye_Star[static_cast<size_t>(i)].get();
            if (!star)
                continue;
            double angle = std::fmod(aq * (i + 1), 2 * M_PI);
            if (i != 1)
                angle = -angle;
            star->SetTransform(ui::CGAffineTransform::Scale(0.2 + 0.8 * gq, 0.2 + 0.8 * gq)
                                   .Concat(ui::CGAffineTransform::Rotation(angle)));
            star->SetAlpha(0.2 + 0.8 * gq);
            Note(star);
        }
    }
    if (CView* glow = m_gfx.Eye_Glow.get(); glow && breathed) {
        glow->SetTransform(ui::CGAffineTransform::Scale(0.75 + 0.25 * gq, 0.75 + 0.25 * gq));
        Note(glow);
    }
    if (breathed)
        SetAlpha(m_gfx.Lens_Reflection.get(), 0.8 - 0.4 * gq);
    if (CView* r = m_gfx.Lens_Reflection.get(); r && glint != m_eyeGlint) {
        m_eyeGlint = glint;
        r->SetTransform(ui::CGAffineTransform::Rotation(glint));
        Note(r);
    }
    const double circle = std::round(0.5 * std::exp(-h) * 64) / 64;
    SetAlpha(m_gfx.Eye_Circle.get(), circle);
}

} // namespace lw
