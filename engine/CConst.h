#pragma once
// Constant tables of the engine: scales, note names, equalizer presets and
// the host's value strings. (The filter-bank descriptions join this namespace
// from dsp/.)

#include <array>

namespace lw::CConst {

inline constexpr std::array<bool, 12> ChromaticScale = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
// C major / A minor; the default scale.
inline constexpr std::array<bool, 12> MajorMinorScale = {1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1};
inline constexpr std::array<const char*, 12> NoteNames = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

inline constexpr int kScalePresets = 7;
inline constexpr std::array<const char*, kScalePresets> Scale_Preset_Name = {
    "Major", "Minor", "Harmonic Minor", "Pentatonic", "Diminished", "Augmented", "Chromatic"};
inline constexpr std::array<std::array<bool, 12>, kScalePresets> Scale_Preset_Value = {{
    {1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1},
    {1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 0},
    {1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 0, 1},
    {1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 0},
    {1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0},
    {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
}};

inline constexpr int kEqualizerPresets = 10;
extern const std::array<const char*, kEqualizerPresets> Equalizer_Preset_Name;
extern const std::array<std::array<float, 24>, kEqualizerPresets> Equalizer_Preset_Value;

inline constexpr std::array<const char*, 5> audioUnitStringsVoiceMode = {"NATURAL", "BREATH", "ROBOT", "DESIGNER", "DESIGNER TEST"};
inline constexpr std::array<const char*, 2> audioUnitStringsOffOn = {"OFF", "ON"};
inline constexpr std::array<const char*, 3> audioUnitStringsPitchGear = {"REVERSE", "NORMAL", "DOUBLE"};
// Keys on the circle of fifths.
inline constexpr std::array<const char*, 12> audioUnitStringsScaleShift = {"C", "G", "D", "A", "E", "B", "F#", "C#", "G#", "D#", "A#", "F"};

} // namespace lw::CConst
