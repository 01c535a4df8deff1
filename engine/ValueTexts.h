#pragma once
// The texts shown for values: host parameter value strings, the screen's
// status texts and the spoken descriptions all format numbers the same way.

#include <string>
#include <string_view>

namespace lw {

// "%d %" of the rounded percentage: 0.5 gives "50 %".
std::string strpercent(float x);
// A level knob in dB: "OFF" at 0, else the rounded -(1 - a) * range, "-25 dB".
std::string strdb(float a, float range);
// "%d unit".
std::string stri(int a, std::string_view unit);
std::string stridb(int a);
// "%4.1f unit" and "%4.2f unit" (padded to four characters).
std::string strf(float x, std::string_view unit);
std::string strf2(float x, std::string_view unit);
// "%+d unit", except that 0 carries no sign.
std::string strip(int a, std::string_view unit);

// A two-sided knob: off in the dead zone, else the side's word and the
// amount, "TOP 50 %".
std::string LeftRightText(float x, std::string_view off, std::string_view left, std::string_view right);
std::string ClipFlatText(float x);

// Signed semitones of n * x, rounded: "0", "+5", "-12".
std::string DV_String(float x, int n);

// The designer's synthesis mix knob: additive in the middle, multiplicative
// to the left, maximum to the right, and the blend between.
std::string SynthesisMixText(float v);
// The strobe/slew knob: strobe time to the left, slew time to the right.
std::string StroboSlewText(float v);

// The display name of a setting's code of the given kind ('voic', 'play',
// 'keym', 'arp', 'samp', 'desi', 'regi', 'pitc'); "" when unknown.
std::string ParamString(int value, int kind);

} // namespace lw
