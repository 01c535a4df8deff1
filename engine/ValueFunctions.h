#pragma once
// Knob laws shared by the engine, the parameters and the preset import.

namespace lw {

// x rounded to the nearest integer, halves away from zero.
int nearest(double x);

// The two-sided knob: -1 ... 1 with a dead zone around the centre (0 there);
// outside the dead zone the magnitude never drops below 1e-20 so the sign
// tells the side. n steps (22 when n is 0).
float LeftRightKnob(float x, int n = 0);
// Two-output form: left or right amount (0 ... 1, the other 0); returns 'l',
// 'r' or 'm' (centre).
int LeftRightKnob(float x, float& left, float& right, int n = 0);

// Gain of a level knob: 0 when a is 0, else -(1 - a) * range dB.
float db_fac(float a, float range);

// The single chorus control: the left half fades the chorus in at full depth
// going down to none, the right half raises the depth again at full mix.
void Chorus_DepthMixFromNewMix(float x, float& depth, float& mix);
// The knob position closest to a depth and mix stored by older presets.
float Chorus_NewMixFromDepthMix(float depth, float mix);

} // namespace lw
