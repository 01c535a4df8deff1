/*
 * Numeric helpers for detented controls and a level colour ramp. DV_GetBumps turns a "Clicks" text
 * into a click count and a bit mask of sticking segments. DV_Bumping, DV_Flip and DV_Round then
 * test a value against that pair through the shared Detent step, and DV_Int and DV_String write a
 * value as whole steps.
 */
#include "view/CViewMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace lw {

namespace {
float Clip01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
// The segment's bit: counted from the last segment, wrapped into the mask's 32 bits.
int Mod32(int a)
{
    // C++ % keeps the sign of a, so a negative remainder is moved up by 32: -1 gives 31.
    const int r = a % 32;
    return r < 0 ? r + 32 : r;
}
// Round half away from zero.
long RoundAway(double x) { return std::lround(x); }
} // namespace

void CViewMath::GetDBColor(float level, float& r, float& g, float& b)
{
    // The clipped level falls in one of four equal segments, the last one closed at 1. Level 0.6
    // gives x 2.4, segment 2 and t 0.4, so red 1, green 0.4, blue 0. Level 1 gives x 4, which is
    // clipped to segment 3 with t 1, so white.
    const float x = Clip01(level) * 4;
    const int seg = std::min(static_cast<int>(x), 3);
    const float t = x - static_cast<float>(seg);
    switch (seg) {
    case 0: r = 0, g = 0, b = t; break;          // black -> blue
    case 1: r = t, g = 0, b = 1 - t; break;      // blue -> red
    case 2: r = 1, g = t, b = 0; break;          // red -> yellow
    default: r = 1, g = 1, b = t; break;         // yellow -> white
    }
}

void CViewMath::DV_GetBumps(const char* text, int& clicks, int& bumps)
{
    clicks = 0;
    bumps = -1;
    if (!text)
        return;
    uint32_t mask = 0xFFFFFFFFu;
    int part = 0;
    const char* p = text;
    while (true) {
        const int count = std::atoi(p);
        for (int i = 0; i < count; ++i) {
            // Each click shifts in one bit, 1 in even-numbered segments and 0 in odd ones. "3-2-3"
            // gives 8 clicks with low bits 11100111 over all ones, so bumps is 0xFFFFFFE7. A
            // single segment such as "5" leaves every bit set, so bumps is -1.
            mask = (mask << 1) | (part % 2 == 0 ? 1u : 0u);
            ++clicks;
        }
        const char* dash = std::strchr(p, '-');
        if (!dash)
            break;
        p = dash + 1;
        ++part;
    }
    bumps = static_cast<int>(mask);
}

namespace {
// Normalised position u and whether its segment has a detent.
bool Detent(float value, int clicks, int bumps, float min, float max, float& u)
{
    const float range = max - min;
    u = range < 1 ? (value - min) / range : value;
    if (bumps == -1)
        return true;
    const int s = static_cast<int>(u * static_cast<float>(clicks));
    // Click index s counts from the first click, and bit clicks-1-s is the one shifted in for it.
    // With 8 clicks, s 0 reads bit 7 and s 3 reads bit 4, which is a 0 from the second segment.
    const int bit = Mod32(clicks - 1 - s);
    return ((static_cast<uint32_t>(bumps) >> bit) & 1u) != 0;
}
} // namespace

bool CViewMath::DV_Bumping(float value, int clicks, int bumps, float min, float max)
{
    if (clicks == 0)
        return false;
    if (bumps == -1)
        return true;
    float u = 0;
    return Detent(value, clicks, bumps, min, max, u);
}

float CViewMath::DV_Flip(float value, int clicks, int bumps, float min, float max)
{
    if (clicks <= 0)
        return value;
    float u = 0;
    if (Detent(value, clicks, bumps, min, max, u)) {
        // u - sin(k u)/k has zero slope at each u = n/clicks, so a value near a click moves slowly
        // there and sticks; a value exactly on a click is unchanged.
        const double k = 2 * std::numbers::pi * clicks;
        u = static_cast<float>(u - std::sin(k * u) / k);
    }
    const float range = max - min;
    return range < 1 ? min + range * u : u;
}

float CViewMath::DV_Round(float value, int clicks, int bumps, float min, float max)
{
    if (clicks == 0)
        return value;
    float u = 0;
    if (!Detent(value, clicks, bumps, min, max, u))
        return value;
    return static_cast<float>(RoundAway(static_cast<double>(value) * clicks)) / static_cast<float>(clicks);
}

int CViewMath::DV_Int(float value, int steps)
{
    const int n = steps == 0 || steps == 1 ? 1 : steps;
    return static_cast<int>(RoundAway(static_cast<double>(value) * n));
}

std::string CViewMath::DV_String(float value, int steps)
{
    const int k = DV_Int(value, steps);
    if (k == 0)
        return "0";
    char buf[16];
    // %+d writes the sign, so 5 gives "+5" and -3 gives "-3"; only zero is written without a sign.
    std::snprintf(buf, sizeof buf, "%+d", k);
    return buf;
}

} // namespace lw
