/*
 * Maps the host's parameter addresses onto setting fields. A fixed table lists 33 named
 * parameters, followed by 24 equalizer bands built at compile time. A second table, generated from
 * Settings.def, links each number row to its CSettings field and value-text law, and
 * static_asserts tie that table to the host list. The get and set methods handle the bands, voice,
 * pitch switches and scale shift by hand, and hand every other address to the generated table. The
 * string method clamps stray values before it picks a text.
 */
#include "engine/Parameters.h"

#include "engine/CSettings.h"
#include "engine/CConst.h"
#include "engine/SettingTexts.h"
#include "engine/ValueFunctions.h"
#include "engine/ValueTexts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace lw {

namespace {

// The named rows in host tree order: 7 vocoder, 14 designer and 12 effects rows, matching
// kParameterGroupSizes. The voice and the pitch switches are the only rows whose host events are
// not applied at render.
constexpr std::array<ParameterInfo, 33> kNamed = {{
    {FourCC("Voco"), "Voice", 0, 4, false},
    {FourCC("FoSh"), "Formant Shift", 0, 1, true},
    {FourCC("PiSh"), "Pitch Shift", -3, 3, true},
    {FourCC("PiTr"), "Pitch Tracking", 0, 1, false},
    {FourCC("PiGe"), "Pitch Gear", 0, 2, false},
    {FourCC("PiCo"), "Pitch Correction", 0, 1, false},
    {FourCC("ScSh"), "Scale Shift", 0, 11, true},
    {FourCC("SiCl"), "Sine Clip", 0, 1, true},
    {FourCC("SiHa"), "Sine Harmonics", 0, 1, true},
    {FourCC("SiMi"), "Sine Mix", 0, 1, true},
    {FourCC("TrCl"), "Triangle Clip", 0, 1, true},
    {FourCC("TrSk"), "Triangle Skew", 0, 1, true},
    {FourCC("TrMi"), "Triangle Mix", 0, 1, true},
    {FourCC("PuWi"), "Pulse Width", 0, 1, true},
    {FourCC("PuSm"), "Pulse Smooth", 0, 1, true},
    {FourCC("PuMi"), "Pulse Mix", 0, 1, true},
    {FourCC("NoCl"), "Noise Clip", 0, 1, true},
    {FourCC("NoFi"), "Noise Filter", 0, 1, true},
    {FourCC("NoMi"), "Noise Mix", 0, 1, true},
    {FourCC("XPha"), "X-Phase", 0, 1, true},
    {FourCC("MiMi"), "Synthesis Mix", 0, 1, true},
    {FourCC("AuCl"), "Auto Clip", 0, 1, true},
    {FourCC("AuPa"), "Auto Pan", 0, 1, true},
    {FourCC("AuGa"), "Auto Gain", 0, 1, true},
    {FourCC("DeLo"), "Delay Loop", 0, 1, true},
    {FourCC("DeTi"), "Delay Time", 0, 1, true},
    {FourCC("DeMi"), "Delay Mix", 0, 1, true},
    {FourCC("ChSp"), "Chorus Speed", 0, 1, true},
    {FourCC("ChMi"), "Chorus Mix", 0, 1, true},
    {FourCC("ReTi"), "Reverb Time", 0, 1, true},
    {FourCC("ReMi"), "Reverb Mix", 0, 1, true},
    {FourCC("StSl"), "Strobo Slew", 0, 1, true},
    {FourCC("VoMi"), "Vocoder Mix", 0, 1, true},
}};

// Built at compile time: the 33 named rows, then 24 bands addressed 'Eq' plus two decimal digits,
// 'Eq00' to 'Eq23', giving 33 + 24 = 57 rows.
constexpr std::array<ParameterInfo, 57> MakeTable()
{
    std::array<ParameterInfo, 57> t{};
    for (size_t i = 0; i < kNamed.size(); ++i)
        t[i] = kNamed[i];
    for (int b = 0; b < 24; ++b) {
        // The two digits come from b: b = 7 gives "Eq07", which ParameterDisplayName shows as "Eq
        // 8".
        const char name[5] = {'E', 'q', static_cast<char>('0' + b / 10), static_cast<char>('0' + b % 10), 0};
        t[kNamed.size() + static_cast<size_t>(b)] = {FourCC(name), "Eq %d", 0, 1, true};
    }
    return t;
}

constexpr std::array<ParameterInfo, 57> kTable = MakeTable();

// The knobs a parameter writes unchanged: the table's rows with an address
// (engine/Settings.def); only numbers have one. Each shows its value by the
// law of its row's value-text column.
struct AddressedField {
    int32_t address;
    // A member pointer, so one static table can reach the field in any CSettings object.
    CRelaxed<float> CSettings::*field;
    ParameterText text;
};
// Only Number rows expand to an entry, and the other kinds expand to nothing. Number rows without
// a host address still enter, with address 0.
#define LW_ADDRESSED_Number(F, Address, Text, Lo, Hi) {FourCC(Address), &CSettings::F, {valuetext::Text, Lo, Hi}},
#define LW_ADDRESSED_Bool(F, Address, Text, Lo, Hi)
#define LW_ADDRESSED_Whole(F, Address, Text, Lo, Hi)
#define LW_ADDRESSED_Unsigned(F, Address, Text, Lo, Hi)
#define LW_ADDRESSED_Code(F, Address, Text, Lo, Hi)
constexpr AddressedField kAddressedFields[] = {
#define LW_SETTING(KIND, F, Default, Lo, Hi, Codes, Where, Key, Address, Text, Curset, Group, Meaning) \
    LW_ADDRESSED_##KIND(F, Address, Text, Lo, Hi)
#include "engine/Settings.def"
#undef LW_SETTING
};
// A second pass over Settings.def checks every row at compile time. Only a number may carry an
// address, and a row has an address exactly when its value-text law is not Plain.
#define LW_SETTING(KIND, F, Default, Lo, Hi, Codes, Where, Key, Address, Text, Curset, Group, Meaning) \
    static_assert(std::string_view(#KIND) == "Number" || FourCC(Address) == 0, #F ": only a number has a host parameter"); \
    static_assert((FourCC(Address) == 0) == (valuetext::Text.law == ValueTextLaw::Plain), \
        #F ": a row with a host parameter names how its value is shown, a row without one shows none");
#include "engine/Settings.def"
#undef LW_SETTING

// The host sees a knob's range as its row gives it. (Numbers without a
// parameter sit in the list with address 0.)
constexpr bool SameRangeAsTheHost(const AddressedField& f)
{
    // Rows with address 0 are not host parameters, so they need no range to match.
    if (f.address == 0)
        return true;
    // Only the named rows are searched. An addressed knob that is missing from them, or whose
    // range differs, fails the static_assert below.
    for (const ParameterInfo& p : kNamed)
        if (p.address == f.address)
            return p.minValue == f.text.lo && p.maxValue == f.text.hi;
    return false;
}
constexpr bool EveryKnobHasItsRangeOnTheHost()
{
    for (const AddressedField& f : kAddressedFields)
        if (!SameRangeAsTheHost(f))
            return false;
    return true;
}
static_assert(EveryKnobHasItsRangeOnTheHost(), "a parameter of the table is missing from the host's list or has another range");

const AddressedField* Addressed(int32_t a)
{
    // Address 0 marks the unaddressed rows in kAddressedFields, so it must never match them.
    if (a == 0)
        return nullptr;
    for (const AddressedField& e : kAddressedFields)
        if (e.address == a)
            return &e;
    return nullptr;
}

} // namespace

CRelaxed<float>* SettingsFieldOfAddress(CSettings& s, int32_t a)
{
    const AddressedField* e = Addressed(a);
    return e ? &(s.*e->field) : nullptr;
}

ParameterText ParameterTextOfAddress(int32_t a)
{
    const AddressedField* e = Addressed(a);
    return e ? e->text : ParameterText{};
}

std::span<const ParameterInfo> ParameterTable() { return kTable; }

std::string ParameterDisplayName(const ParameterInfo& info)
{
    // Bands show a 1-based number, and every other row shows its table name.
    const int band = EqualizerBandOfAddress(static_cast<uint32_t>(info.address));
    return band >= 0 ? "Eq " + std::to_string(band + 1) : std::string(info.name);
}

std::span<const char* const> ParameterValueStrings(int32_t address)
{
    switch (address) {
    case FourCC("Voco"): return CConst::audioUnitStringsVoiceMode;
    case FourCC("PiTr"):
    case FourCC("PiCo"): return CConst::audioUnitStringsOffOn;
    case FourCC("PiGe"): return CConst::audioUnitStringsPitchGear;
    case FourCC("ScSh"): return CConst::audioUnitStringsScaleShift;
    default: return {};
    }
}

int EqualizerBandOfAddress(uint64_t address)
{
    // An address is a band only if it fits in 32 bits and its upper 16 bits equal the low 16 bits
    // of FourCC("Eq").
    if ((address >> 32) != 0 || ((address >> 16) & 0xFFFF) != ((static_cast<uint32_t>(FourCC("Eq")) & 0xFFFF)))
        return -1;
    const int c3 = static_cast<int>((address >> 8) & 0xFF);
    const int c4 = static_cast<int>(address & 0xFF);
    // The last two bytes are read as decimal digits, and the result is clamped to a band: "Eq99"
    // gives 99 and so band 23.
    return std::clamp(10 * (c3 - '0') + (c4 - '0'), 0, 23);
}

const ParameterInfo* FindParameter(uint64_t address)
{
    // A band goes by its index straight to the table's tail, with no search.
    const int band = EqualizerBandOfAddress(address);
    if (band >= 0)
        return &kTable[kNamed.size() + static_cast<size_t>(band)];
    if ((address >> 32) != 0)
        return nullptr;
    for (const ParameterInfo& p : kTable)
        if (static_cast<uint32_t>(p.address) == static_cast<uint32_t>(address))
            return &p;
    return nullptr;
}

float CSettings::GetAudioUnitValueByParameter(uint64_t address) const
{
    const int band = EqualizerBandOfAddress(address);
    if (band >= 0)
        return Equalizer[static_cast<size_t>(band)];
    if ((address >> 32) != 0)
        return 0.0f;
    const auto a = static_cast<int32_t>(address);
    switch (a) {
    case FourCC("Voco"):
        // This voice index follows the order the setter below uses. "natu" and any unknown mode
        // read as 0.
        if (Voice_Mode == FourCC("brea")) return 1;
        if (Voice_Mode == FourCC("robo")) return 2;
        if (Voice_Mode == FourCC("desi")) return 3;
        if (Voice_Mode == FourCC("test")) return 4;
        return 0;
    case FourCC("PiTr"): return Pitch_Tracking ? 1.0f : 0.0f;
    // A negative exponent reads as 0. The setter writes -1 for 0, so 0 makes a round trip.
    case FourCC("PiGe"): return std::max<float>(Pitch_Exponent, 0.0f);
    case FourCC("PiCo"): return Enable_Scale ? 1.0f : 0.0f;
    // Scale_Shift is in octaves, and times 12 it gives semitones. Adding 12000 keeps the remainder
    // non-negative: a shift of -1/12 gives -1 + 12000 = 11999, and 11999 % 12 = 11.
    case FourCC("ScSh"): return static_cast<float>((nearest(12.0 * Scale_Shift) + 12000) % 12);
    default: {
        // The const_cast only lets the lookup be shared; the field is only loaded.
        const CRelaxed<float>* f = SettingsFieldOfAddress(const_cast<CSettings&>(*this), a);
        return f ? f->load() : 0.0f;
    }
    }
}

void CSettings::SetAudioUnitValueByParameter(uint64_t address, float value)
{
    const int band = EqualizerBandOfAddress(address);
    if (band >= 0) {
        Equalizer[static_cast<size_t>(band)] = value;
        return;
    }
    if ((address >> 32) != 0)
        return;
    const auto a = static_cast<int32_t>(address);
    switch (a) {
    case FourCC("Voco"):
        // Only the exact indices select the other voices.
        Voice_Mode = value == 4.0f ? FourCC("test")
            : value == 3.0f        ? FourCC("desi")
            : value == 2.0f        ? FourCC("robo")
            : value == 1.0f        ? FourCC("brea")
                                   : FourCC("natu");
        return;
    case FourCC("PiTr"): Pitch_Tracking = value != 0.0f; return;
    // A gear of 0 is stored as the exponent -1, which the getter reads back as 0.
    case FourCC("PiGe"): Pitch_Exponent = value == 0.0f ? -1.0f : value; return;
    case FourCC("PiCo"): Enable_Scale = value != 0.0f; return;
    // A semitone index back to octaves: 11 gives 11/12 of an octave, which the getter reads back
    // as 11.
    case FourCC("ScSh"): Scale_Shift = value / 12.0f; return;
    default:
        // An address that matches no field is ignored.
        if (CRelaxed<float>* f = SettingsFieldOfAddress(*this, a))
            *f = value;
        return;
    }
}

std::string CSettings::GetAudioUnitStringByParameterValue(uint64_t address, float value) const
{
    // Hosts keep values within the ranges; a stray value must still give a
    // text rather than overflow an integer conversion.
    if (std::isnan(value))
        return "";
    // Clamping to ±1e6 keeps the rounding below within int range.
    const float v = std::clamp(value, -1e6f, 1e6f);
    if (EqualizerBandOfAddress(address) >= 0)
        return strip(nearest(24.0 * v - 12.0), "dB");
    if ((address >> 32) != 0)
        return "";
    // An indexed value is rounded and then clamped to the list's indices, so 7 on the voice list
    // shows its last entry and -2 shows its first.
    auto pick = [v](const auto& strings) {
        const int last = static_cast<int>(strings.size()) - 1;
        return std::string(strings[static_cast<size_t>(std::clamp(nearest(v), 0, last))]);
    };
    switch (static_cast<int32_t>(address)) {
    case FourCC("Voco"): return pick(CConst::audioUnitStringsVoiceMode);
    case FourCC("PiTr"):
    // Off and on split at 0.5 instead of being rounded.
    case FourCC("PiCo"): return CConst::audioUnitStringsOffOn[v > 0.5f ? 1 : 0];
    case FourCC("PiGe"): return pick(CConst::audioUnitStringsPitchGear);
    case FourCC("ScSh"): return pick(CConst::audioUnitStringsScaleShift);
    default: {
        // Knobs use their row's law and range. An unknown address gets Plain, and so an empty
        // string.
        const ParameterText t = ParameterTextOfAddress(static_cast<int32_t>(address));
        return ValueTextOf(t.text, v, t.lo, t.hi, Enable_Scale);
    }
    }
}

} // namespace lw
