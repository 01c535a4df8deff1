#pragma once
// How a setting's value is shown to a person and read back from what they
// type: one of a few laws, named in the settings table's value-text column.
// A host parameter that writes a setting unchanged shows and reads its value
// by the law of that setting's row, so a new knob picks a law in its one line
// of engine/Settings.def instead of a case in every switch.

#include <cstdint>
#include <string>

namespace lw {

enum class ValueTextLaw : uint8_t {
    Plain,        // no text of its own: the value as the renderer lists it
    Percent,      // "50 %"
    ClipFlat,     // two-sided knob: "OFF", "TOP 45 %", "BOTTOM 45 %"
    Skew,         // two-sided knob as a signed percentage
    SynthesisMix, // "ADDITIVE", "ADD 70 % MUL 30 %", ...
    StroboSlew,   // strobe time to the left, slew time to the right
    Semitones,    // signed semitones of span x (value - mid of the range)
    Octaves,      // semitones of 12 x value, whole octaves under pitch correction
    Decibels,     // "+12 dB" of span x value
    Level,        // "OFF" at 0, else "-25 dB" over span dB
    Hertz,        // " 2.5 Hz" of span x value
    Seconds,      // " 2.0 sec" of span x value
    DelaySeconds, // the delay knob's square law, "0.51 sec"
};

struct ValueText {
    ValueTextLaw law;
    float span = 0;
};

// The words of the table's value-text column.
namespace valuetext {
constexpr ValueText Plain() { return {ValueTextLaw::Plain}; }
constexpr ValueText Percent() { return {ValueTextLaw::Percent}; }
constexpr ValueText ClipFlat() { return {ValueTextLaw::ClipFlat}; }
constexpr ValueText Skew() { return {ValueTextLaw::Skew}; }
constexpr ValueText SynthesisMix() { return {ValueTextLaw::SynthesisMix}; }
constexpr ValueText StroboSlew() { return {ValueTextLaw::StroboSlew}; }
constexpr ValueText Semitones(float span) { return {ValueTextLaw::Semitones, span}; }
constexpr ValueText Octaves() { return {ValueTextLaw::Octaves, 12}; }
constexpr ValueText Decibels(float span) { return {ValueTextLaw::Decibels, span}; }
constexpr ValueText Level(float span) { return {ValueTextLaw::Level, span}; }
constexpr ValueText Hertz(float span) { return {ValueTextLaw::Hertz, span}; }
constexpr ValueText Seconds(float span) { return {ValueTextLaw::Seconds, span}; }
constexpr ValueText DelaySeconds() { return {ValueTextLaw::DelaySeconds}; }
} // namespace valuetext

// [any thread] The text of value v of a setting shown by law, whose range is
// lo ... hi; wholeOctaves is the pitch correction's switch (Octaves only).
// "" for Plain.
std::string ValueTextOf(ValueText law, float v, float lo, float hi, bool wholeOctaves);

} // namespace lw
