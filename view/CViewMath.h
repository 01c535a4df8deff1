#pragma once
// The views' numeric helpers: the detents (DV_) that make a dial stick at its
// clicks and write its value as steps, and the colour ramp of band levels.
// [main thread], like the views that use them.

#include <string>

namespace lw {

class CViewMath {
public:
    // Level in [0, 1] on the ramp black -> blue -> red -> yellow -> white.
    static void GetDBColor(float level, float& r, float& g, float& b);

    // Detents: "Clicks" text such as "3-2-3" -> clicks and a bit mask of the
    // segments that stick (text may be null: no clicks).
    static void DV_GetBumps(const char* text, int& clicks, int& bumps);
    static bool DV_Bumping(float value, int clicks, int bumps, float min, float max);
    static float DV_Flip(float value, int clicks, int bumps, float min, float max);
    static float DV_Round(float value, int clicks, int bumps, float min, float max);
    static int DV_Int(float value, int steps);
    static std::string DV_String(float value, int steps);
};

} // namespace lw
