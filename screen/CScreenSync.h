#pragma once
// The display tick: once per display refresh it copies what the user can see
// from the settings and the state into the views. The settings are the one
// source of truth (touches, MIDI and the host's automation all write them),
// so a knob follows its setting whoever moved it. Each view is touched only
// when what it shows differs from what the tick last gave it; a tick with
// nothing changed costs a pass of comparisons.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace lw {

class CUnitController;
class CScreenTexts;
class CView;
struct CLW_Gfx;

class CScreenSync {
public:
    CScreenSync(CUnitController& controller, CLW_Gfx& gfx, CScreenTexts& texts);

    // One frame at host time now; panels and knobs a setting moved by
    // something other than their own touch slide over seconds.
    void Tick(double now, double seconds = 0.25);
    // Everything again, without animation (a preset, a restored state).
    void SyncAll(double now);
    // The knobs and sliders go to their settings over seconds.
    void MoveAnalogControls(double seconds);

    // The views the last tick changed (each once per kind of change).
    const std::vector<CView*>& LastChanges() const { return m_changed; }

    // Helpers of the tick's parts: each sets only on a difference, counts it.
    void SetState(CView* v, int32_t code);
    void SetText(CView* v, const std::string& text);
    void SetAlpha(CView* v, double alpha);
    void SetHidden(CView* v, bool hidden);
    void SetValue(CView* v, float value, double seconds);

private:
    void Lamps();
    void Effects();
    void Keys();
    void Registers();
    void Scale();
    void Equalizer();
    void Presets();
    void Arp();
    void AudioMidi();
    void Tape();
    void Knobs(double seconds, bool echo);
    void Lens(double now);
    void Eye(double now);
    void MissingMicrophone(double now);
    void VoiceColour();
    void Note(CView* v);
    const void* FlippedSwitch();

    CUnitController& m_controller;
    CLW_Gfx& m_gfx;
    CScreenTexts& m_texts;
    std::vector<CView*> m_changed;
    unsigned m_textSerial = ~0u;
    // The eye starts wide open, halfway through its 11 s breath.
    double m_lastTick = -1, m_eyeClock = 5.5, m_starAngle = 0;
    double m_eyeBreath = -1, m_eyeAngle = -1, m_eyeGlint = -1; // as last shown
    int m_meterHalf = 0;
    int m_tapeShown = -1000000; // the whole second of tape time the lens last showed
    bool m_alertActive = false;
    int m_alertStep = 0;
    double m_alertNext = 0;
    int32_t m_voice = 0;
    int32_t m_scaleShown = -1;
    // The switches a host or MIDI may flip, with the value last seen: one
    // flipped alone is echoed in the lens.
    struct Watched {
        const void* field;
        int32_t (*read)(const void*);
        int32_t last;
    };
    std::vector<Watched> m_watched;
};

} // namespace lw
