/*
 * Resets the settings to their defaults and compares the current scale and equalizer against the
 * preset tables, so that the matching preset, if any, can be found.
 */
#include "engine/CSettings.h"

#include "engine/CConst.h"

#include <cmath>

namespace lw {

void CSettings::Init()
{
#define LW_SETTING(KIND, Field, Default, ...) Field = Default;
#include "engine/Settings.def"
#undef LW_SETTING
    Tape_ID.reset();
    Preset_ID = "";
    Preset_Name = "";
    Preset_Date = "";
    Sample_ID.reset();
    Sample_Name = "";
    Sample_Date.reset();
    Equalizer.fill(0.5f);
    Key.fill(false);
    // The default sounds one key, C3 (key 48).
    Key[48] = true;
    for (int i = 0; i < 12; ++i)
        ScaleNotes[i] = CConst::MajorMinorScale[i];
    Register.fill(false);
    // Register 24 is the register with no transposition, because registers are counted from 24.
    Register[24] = true;
}

int CSettings::GetScaleShift() const
{
    // Position on the circle of fifths; 7 semitones per step.
    const long k = (std::lround(12.0 * Scale_Shift) + 12000) % 12;
    // The shift is k times 7 modulo 12: for Scale_Shift 0.25, k is 3, which is odd, so the result
    // is (3 + 6) % 12 = 9, the same as 21 % 12. Adding 12000 keeps k non-negative.
    return static_cast<int>(k % 2 == 0 ? k : (k + 6) % 12);
}

int CSettings::iCurrentScalePreset() const
{
    for (int p = 0; p < CConst::kScalePresets; ++p) {
        bool same = true;
        for (int i = 0; i < 12 && same; ++i)
            same = CConst::Scale_Preset_Value[p][i] == ScaleNotes[i];
        if (same)
            return p;
    }
    return -1;
}

int CSettings::iCurrentEqualizerPreset() const
{
    // The tolerance is compared in float so that a difference of exactly 0.01
    // between stored settings still matches.
    for (int p = 0; p < CConst::kEqualizerPresets; ++p) {
        bool close = true;
        for (int i = 0; i < 24 && close; ++i)
            close = std::fabs(CConst::Equalizer_Preset_Value[p][i] - Equalizer[i]) <= 0.01f + 1e-6f;
        if (close)
            return p;
    }
    return -1;
}

} // namespace lw
