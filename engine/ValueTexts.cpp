/*
 * Turns parameter values into display texts. The number formatters print through Format into a
 * 128-byte buffer and add a space and a unit. Two-sided knobs pass through LeftRightKnob with its
 * 22 steps to choose either an off text or a side word with a percentage. ParamString maps an
 * enumerated value of a given kind to its name through the Name tables, and returns an empty
 * string for an unknown kind or, outside registers, an unknown value.
 */
#include "engine/ValueTexts.h"

#include "engine/ValueFunctions.h"
#include "sys/foundation/FourCC.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace lw {

namespace {

std::string Format(const char* format, auto... args)
{
    char buffer[128];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    // snprintf returns the untruncated length, or a negative value on error, so clamping keeps the
    // string to what the 128-byte buffer holds, and to empty on error.
    return std::string(buffer, static_cast<size_t>(std::clamp(n, 0, static_cast<int>(sizeof buffer) - 1)));
}

std::string WithUnit(std::string number, std::string_view unit)
{
    number.push_back(' ');
    number.append(unit);
    return number;
}

// A triangle that is 1 at t = 0, falls to 0 at t = ±1 and stays 0 beyond.
float Tri(float t) { return std::max(1.0f - std::fabs(t), 0.0f); }

struct Name {
    int value;
    const char* text;
};

constexpr Name kVoice[] = {
    {FourCC("natu"), "NATURAL"}, {FourCC("brea"), "BREATH"}, {FourCC("robo"), "ROBOT"},
    {FourCC("desi"), "DESIGNER"}, {FourCC("test"), "DESIGNER TEST"}};
constexpr Name kPlay[] = {
    {FourCC("live"), "LIVE"}, {FourCC("repe"), "REPEATED LIVE"}, {FourCC("samp"), "SAMPLER"}, {FourCC("test"), "DESIGNER"}};
constexpr Name kKeyMode[] = {{FourCC("mono"), "MONO"}, {FourCC("poly"), "POLY"}, {FourCC("arp"), "ARPEGGIO"}};
constexpr Name kArp[] = {
    {1, "1"}, {2, "2"}, {3, "3"}, {4, "4"},
    {FourCC("u"), "UP"}, {FourCC("d"), "DOWN"}, {FourCC("ud"), "UP DOWN"}, {FourCC("du"), "DOWN UP"},
    {FourCC("none"), "OFF"}, {FourCC("firs"), "FIRST KEY DOWN"}, {FourCC("anyk"), "ANY KEY DOWN"},
    {FourCC("samp"), "SAMPLER PLAY"}, {FourCC("smpl"), "SAMPLER PLAY & LOOP"}, {FourCC("note"), "NOTES"},
    {FourCC("chor"), "CHORDS"}};
constexpr Name kSampler[] = {
    {FourCC("Off"), "OFF"}, {FourCC("Hold"), "HOLD"}, {FourCC("Loop"), "LOOP"},
    {FourCC("ak"), "ANY KEY"}, {FourCC("fk"), "FIRST KEY"}, {FourCC("fi"), "FIRST KEY & IDLE"},
    {FourCC("pb"), "PLAY BUTTON ONLY"}, {FourCC("lk"), "LAST KEY UP"}, {FourCC("pe"), "PERMANENT"},
    {FourCC("se"), "SAMPLE END"}};
constexpr Name kDesigner[] = {
    {FourCC("VC"), "VOICED"}, {FourCC("WT"), "WHITE"}, {FourCC("free"), "FREE RUNNING"}, {FourCC("sync"), "SYNCED"}};
constexpr Name kRegister[] = {
    {-24, "LOW LOW REGISTER"}, {-12, "LOW REGISTER"}, {0, "CENTRAL REGISTER"}, {12, "HIGH REGISTER"},
    {24, "HIGH HIGH REGISTER"}};
// Pitch mode numbers -1 ... 12 (gear times tracking, plus 10 with correction).
constexpr std::array<const char*, 14> kPitchModes = {
    "REVERSE", "FIXED", "NORMAL", "DOUBLE", "", "", "", "", "", "",
    "AUTO REVERSE", "FIXED AUTOSCALE", "AUTO PITCH", "AUTO DOUBLE"};

// Returns nullptr when no entry has the value, and ParamString then returns an empty string.
template <size_t N>
const char* Lookup(const Name (&names)[N], int value)
{
    for (const Name& n : names)
        if (n.value == value)
            return n.text;
    return nullptr;
}

} // namespace

std::string strpercent(float x) { return Format("%d %%", nearest(100.0 * x)); }

std::string strdb(float a, float range)
{
    if (a == 0.0f)
        return "OFF";
    // For a = 0.5 and range 40 this gives "-20 dB".
    return Format("%d dB", nearest(-static_cast<double>(range) * (1.0 - a)));
}

std::string stri(int a, std::string_view unit) { return WithUnit(Format("%d", a), unit); }

std::string stridb(int a) { return stri(a, "dB"); }

std::string strf(float x, std::string_view unit) { return WithUnit(Format("%4.1f", static_cast<double>(x)), unit); }

std::string strf2(float x, std::string_view unit) { return WithUnit(Format("%4.2f", static_cast<double>(x)), unit); }

// The sign shows only when the value is nonzero: 3 reads "+3" and 0 reads "0", each followed by a
// space and the unit.
std::string strip(int a, std::string_view unit) { return WithUnit(Format(a != 0 ? "%+d" : "%d", a), unit); }

std::string LeftRightText(float x, std::string_view off, std::string_view left, std::string_view right)
{
    // Within the dead zone v is exactly 0. Just past it v is 1e-20, so the side word shows with "0
    // %". At the far end, x = 1 shows "TOP 100 %" through ClipFlatText.
    const float v = LeftRightKnob(x, 0);
    if (v == 0.0f)
        return std::string(off);
    std::string text(v > 0.0f ? right : left);
    text.push_back(' ');
    return text + strpercent(std::fabs(v));
}

std::string ClipFlatText(float x) { return LeftRightText(x, "OFF", "BOTTOM", "TOP"); }

std::string DV_String(float x, int n)
{
    // With n = 24 and x = 0.5 the text is "+12", and zero is shown without a sign.
    const int k = nearest(static_cast<double>(n) * x);
    return k == 0 ? std::string("0") : Format("%+d", k);
}

std::string SynthesisMixText(float v)
{
    const float e = LeftRightKnob(v, 0);
    // The triangles overlap in pairs: e = -0.3 gives mul 0.3 and add 0.7, shown as "ADD 70 % MUL
    // 30 %". For any e above 0, mul is 0, so the max branch shows the share.
    const float mul = Tri(e + 1.0f), add = Tri(e), max = Tri(e - 1.0f);
    if (add > 0.99f)
        return "ADDITIVE";
    if (mul > 0.99f)
        return "MULTIPLICATIVE";
    if (max > 0.99f)
        return "MAXIMUM";
    if (mul > 0.0f)
        return "ADD " + strpercent(add) + " MUL " + strpercent(mul);
    return "ADD " + strpercent(add) + " MAX " + strpercent(max);
}

std::string StroboSlewText(float v)
{
    const float e = LeftRightKnob(v, 0);
    if (e == 0.0f)
        return "OFF";
    if (e > 0.0f)
        return strf2(2.0f * e * e, "SL sec");
    return strf2(e * e, "ST sec");
}

std::string ParamString(int value, int kind)
{
    const char* text = nullptr;
    switch (kind) {
    case FourCC("voic"): text = Lookup(kVoice, value); break;
    case FourCC("play"): text = Lookup(kPlay, value); break;
    case FourCC("keym"): text = Lookup(kKeyMode, value); break;
    case FourCC("arp"): text = Lookup(kArp, value); break;
    case FourCC("samp"): text = Lookup(kSampler, value); break;
    case FourCC("desi"): text = Lookup(kDesigner, value); break;
    case FourCC("regi"):
        text = Lookup(kRegister, value);
        // A register without a name, such as 7, shows as "REGISTER 7".
        if (!text)
            return Format("REGISTER %d", value);
        break;
    case FourCC("pitc"):
        // Values 3 ... 8 map to empty names, so they come back as empty strings, and so do values
        // outside -1 ... 12.
        if (value >= -1 && value <= 12)
            text = kPitchModes[static_cast<size_t>(value + 1)];
        break;
    default: break;
    }
    return text ? std::string(text) : std::string();
}

} // namespace lw
