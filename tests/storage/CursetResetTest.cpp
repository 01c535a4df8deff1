// Clearing the current set and drawing a random one touch exactly the
// scalar settings the settings table names for them: every other setting
// keeps what it held, and a cleared setting sounds as the table's default
// (but for the cleared voice itself).

#include "engine/SettingsFields.h"
#include "storage/CPresetLibrary.h"
#include "sys/foundation/FourCC.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

using namespace lw;

namespace {

struct QuietHost : CPresetLibrary::Host {
    void presetsSave() override {}
    void presetsDidSelect(bool) override {}
    void presetsMoveControls(double) override {}
    void presetsSyncLibraryItems(bool) override {}
    void presetsSyncLibraryItemSelection() override {}
    void presetsAlert(const std::string&) override {}
    int32_t presetsEffectivePlayMode() override { return FourCC("live"); }
    std::optional<std::string> presetsInstallSample(const std::string&, const CPlist&, const CPlist&, const CPlist&) override
    {
        return std::nullopt;
    }
};

// Each scalar setting as a number, to compare before and after.
using Values = std::map<std::string, double>;

// Every scalar setting moved where neither a clear nor a draw puts it: past
// its range, an unknown code, the other truth of its default.
void MoveEveryScalar(CSettings& s)
{
    auto move = [](auto& field, auto def, double lo, double hi, const char* codes) {
        using T = std::decay_t<decltype(field.load())>;
        if constexpr (std::is_same_v<T, bool>)
            field = !def;
        else if constexpr (std::is_same_v<T, float>)
            field = static_cast<float>(hi + 1);
        else if (codes[0] != 0 || (lo == 0 && hi == 0))
            field = static_cast<T>(FourCC("zzzz"));
        else
            field = static_cast<T>(hi + 1);
    };
#define LW_SETTING(KIND, F, Default, Lo, Hi, Codes, ...) move(s.F, Default, Lo, Hi, Codes);
#include "engine/Settings.def"
#undef LW_SETTING
}

Values Read(const CSettings& s)
{
    Values v;
#define LW_SETTING(KIND, F, ...) v[#F] = static_cast<double>(s.F.load());
#include "engine/Settings.def"
#undef LW_SETTING
    return v;
}

Values Defaults()
{
    Values v;
#define LW_SETTING(KIND, F, Default, ...) v[#F] = static_cast<double>(Default);
#include "engine/Settings.def"
#undef LW_SETTING
    return v;
}

// The set's own marks, which a clear and a draw set as a new set's.
bool Mark(const std::string& name) { return name == "curset_Modified" || name == "Preset_Favorite"; }

} // namespace

TEST(CursetReset, ClearingResetsTheTablesSettingsToTheirDefaultsAndNoOthers)
{
    CSettings s;
    QuietHost host;
    CPresetLibrary library(s, host);
    MoveEveryScalar(s);
    const Values moved = Read(s);
    library.cursetClear();
    const Values after = Read(s), defaults = Defaults();
    // The cleared voice: natural, following the sung pitch, without automatic panning.
    const Values cleared = {{"Voice_Mode", FourCC("natu")}, {"Pitch_Tracking", 1}, {"Auto_Pan", 0}};
    int reset = 0;
    for (const auto& [name, value] : after) {
        if (Mark(name))
            continue;
        if (!ClearResets(name)) {
            EXPECT_EQ(value, moved.at(name)) << name << " is no setting a clear touches";
            continue;
        }
        ++reset;
        const auto own = cleared.find(name);
        EXPECT_EQ(value, own != cleared.end() ? own->second : defaults.at(name)) << name;
    }
    EXPECT_EQ(reset, 53) << "the sound's settings: the voice, pitch, effects, designer, keyboard and noise gate";
}

TEST(CursetReset, ARandomSetDrawsTheTablesSettingsAndKeepsTheOthers)
{
    CSettings s;
    QuietHost host;
    CPresetLibrary library(s, host);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    std::map<std::string, int> moves;
    for (int i = 0; i < 40; ++i) {
        MoveEveryScalar(s);
        const Values moved = Read(s);
        library.cursetRandom([&] { return uniform(rng); });
        for (const auto& [name, value] : Read(s)) {
            if (Mark(name))
                continue;
            if (!RandomiseDraws(name))
                EXPECT_EQ(value, moved.at(name)) << name << " is no setting a randomise draws";
            else if (value != moved.at(name))
                ++moves[name];
        }
    }
    int drawn = 0;
    for (const auto& [name, value] : Defaults())
        if (RandomiseDraws(name)) {
            ++drawn;
            EXPECT_GT(moves[name], 0) << name << " is drawn or reset by a randomise";
        }
    EXPECT_EQ(drawn, 50);
}
