// The preset library on its own: the current set's life (select, change,
// save, rename, delete, revert), favourites, clear and randomize, preset
// files both ways and the links to samples, with the owner's side recorded.

#include "storage/CPresetLibrary.h"
#include "storage/CFiles.h"
#include "sys/foundation/FourCC.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <unistd.h>

using namespace lw;

namespace {

struct Recorder : CPresetLibrary::Host {
    int saves = 0, selections = 0, moves = 0, lists = 0, marks = 0;
    std::vector<std::string> alerts;
    int32_t playMode = FourCC("live");
    void presetsSave() override { ++saves; }
    void presetsDidSelect(bool) override { ++selections; }
    void presetsMoveControls(double) override { ++moves; }
    void presetsSyncLibraryItems(bool) override { ++lists; }
    void presetsSyncLibraryItemSelection() override { ++marks; }
    void presetsAlert(const std::string& title) override { alerts.push_back(title); }
    int32_t presetsEffectivePlayMode() override { return playMode; }
    std::optional<std::string> presetsInstallSample(const std::string&, const CPlist&, const CPlist&, const CPlist&) override
    {
        return std::nullopt;
    }
};

struct Library {
    CSettings settings;
    Recorder host;
    CPresetLibrary library{settings, host};
    Library() { settings.Init(); }
    std::string Name(const std::string& id) const
    {
        const CPlist* p = library.Presets.Find(id) ? library.Presets.Find(id)->Find("Preset") : nullptr;
        const auto& d = *p->AsDictionary();
        return *d.at("Name").AsString();
    }
    // A preset saved from the current settings under name.
    std::string Save(const std::string& name, float delayMix)
    {
        settings.Preset_Name = name;
        settings.Delay_Mix = delayMix;
        library.cursetSaveAsNew(true);
        return settings.Preset_ID.value_or("");
    }
};

std::string Scratch(const char* name)
{
    const auto dir = std::filesystem::temp_directory_path() / ("larkwell-presets-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

} // namespace

TEST(PresetLibrary, TheCurrentSetThroughSaveChangeRevertRenameAndDelete)
{
    Library l;
    EXPECT_EQ(l.library.cursetType(), FourCC("inde"));
    l.library.cursetSaveAsNew(false);
    EXPECT_EQ(l.host.saves, 0) << "nothing to save over";

    const std::string a = l.Save("ECHO", 0.4f);
    ASSERT_EQ(a.size(), 32u);
    EXPECT_EQ(l.library.cursetType(), FourCC("libr"));
    EXPECT_EQ(l.host.saves, 1);
    EXPECT_EQ(l.Name(a), "ECHO");
    EXPECT_EQ(l.settings.Preset_Date->size(), 22u) << "yyyy-MM-dd HH:mm:ss.SS";

    l.settings.Delay_Mix = 0.9f;
    l.library.cursetSetModified();
    EXPECT_EQ(l.library.cursetType(), FourCC("modi"));
    EXPECT_TRUE(l.library.cursetRevertToLibraryPreset());
    EXPECT_FLOAT_EQ(l.settings.Delay_Mix, 0.4f);
    EXPECT_EQ(l.library.cursetType(), FourCC("libr"));

    // Renaming the unchanged set renames the library preset...
    l.library.cursetRenameTo("CANYON");
    EXPECT_EQ(l.Name(a), "CANYON");
    // ...a changed set that takes a new name becomes a set of its own.
    l.library.cursetSetModified();
    l.library.cursetRenameTo("MINE");
    EXPECT_EQ(l.Name(a), "CANYON");
    EXPECT_EQ(l.library.cursetType(), FourCC("inde"));

    // Duplicating gives a second preset; deleting the current one leaves an independent set.
    const std::string b = l.Save("MINE", 0.2f);
    EXPECT_NE(a, b);
    l.library.presetDuplicate();
    EXPECT_EQ(l.library.Presets.Count(), 3u);
    l.library.presetDelete();
    EXPECT_EQ(l.library.Presets.Count(), 2u);
    EXPECT_EQ(l.library.cursetType(), FourCC("inde"));

    EXPECT_TRUE(l.library.presetItemSelectWithName("CANYON"));
    EXPECT_EQ(l.settings.Preset_ID.value_or(""), a);
    EXPECT_FALSE(l.library.presetItemSelectWithName("NOBODY"));
    EXPECT_EQ(l.settings.Preset_ID.value_or(""), a) << "a missing name changes nothing";
}

TEST(PresetLibrary, FavoritesClearAndRandom)
{
    Library l;
    const std::string a = l.Save("A", 0.1f);
    l.library.cursetToggleFavorite();
    EXPECT_TRUE(l.settings.Preset_Favorite);
    EXPECT_TRUE(l.library.Presets.Find(a)->Find("Preset")->AsDictionary()->at("Favorite").BoolValue());
    l.library.cursetSetModified();
    l.library.cursetToggleFavorite(); // a changed set: its own mark only
    EXPECT_FALSE(l.settings.Preset_Favorite);
    EXPECT_TRUE(l.library.Presets.Find(a)->Find("Preset")->AsDictionary()->at("Favorite").BoolValue());

    l.settings.Voice_Mode = FourCC("robo");
    l.settings.Delay_Mix = 0.7f;
    l.library.cursetClear();
    EXPECT_EQ(l.settings.Preset_Name.value_or(""), "CLEAR");
    EXPECT_EQ(l.library.cursetType(), FourCC("inde"));
    EXPECT_EQ(l.settings.Voice_Mode, FourCC("natu"));
    EXPECT_EQ(l.settings.Delay_Mix, 0.0f);
    EXPECT_TRUE(l.settings.Key[48]);
    EXPECT_EQ(std::count(l.settings.Key.begin(), l.settings.Key.end(), true), 1);
    EXPECT_EQ(l.settings.Designer_Noise_Type, FourCC("WT"));

    std::mt19937 rng(11);
    std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
    std::set<int32_t> voices;
    for (int i = 0; i < 200; ++i) {
        l.library.cursetRandom([&] { return uniform(rng); });
        const std::string name = l.settings.Preset_Name.value_or("");
        ASSERT_TRUE(name.starts_with("RANDOM - ")) << name;
        voices.insert(l.settings.Voice_Mode);
        const float sum = l.settings.Designer_Sine_Amplitude + l.settings.Designer_Trisaw_Amplitude
            + l.settings.Designer_Square_Amplitude + l.settings.Designer_Noise_Amplitude;
        EXPECT_NEAR(sum, 1.0f, 1e-5f) << "the designer's weights share one";
        EXPECT_TRUE(l.settings.Register[24]) << "the voice itself always sounds";
        EXPECT_GE(l.settings.Pitch_Shift, -3.0f);
        EXPECT_LE(l.settings.Pitch_Shift, 3.0f);
    }
    EXPECT_EQ(voices, (std::set<int32_t>{FourCC("robo"), FourCC("brea"), FourCC("natu")}));
}

TEST(PresetLibrary, PresetFilesBothWaysAndBadOnesRefused)
{
    Library l;
    l.Save("ORIGINAL", 0.33f);
    const std::vector<uint8_t> data = l.library.cursetExportData([](const std::string&) { return std::nullopt; });
    const std::string file = Scratch("MY VOICE.lwp");
    ASSERT_TRUE(CFiles::Write(file, data, false));

    l.settings.Delay_Mix = 0.0f;
    ASSERT_TRUE(l.library.cursetImportFile(file));
    const std::string first = l.settings.Preset_ID.value_or("");
    EXPECT_EQ(l.Name(first), "MY VOICE") << "named after its file";
    EXPECT_FLOAT_EQ(l.settings.Delay_Mix, 0.33f);
    EXPECT_EQ(l.host.alerts.back(), "Preset 'MY VOICE' 'has been imported");
    ASSERT_TRUE(l.library.cursetImportFile(file));
    EXPECT_NE(l.settings.Preset_ID.value_or(""), first) << "the same file twice: two presets";
    EXPECT_EQ(l.library.Presets.Count(), 3u);

    const std::string plain = Scratch("PLAIN");
    ASSERT_TRUE(CFiles::Write(plain, data, false));
    ASSERT_TRUE(l.library.cursetImportFile(plain));
    EXPECT_EQ(l.settings.Preset_Name.value_or(""), "PLAIN") << "no extension: the whole name";

    EXPECT_FALSE(l.library.cursetImportFile(Scratch("missing.lwp")));
    const size_t alerts = l.host.alerts.size();
    const size_t saved = l.library.Presets.Count();
    for (const std::vector<uint8_t>& bad : {std::vector<uint8_t>{}, std::vector<uint8_t>(data.begin(), data.begin() + data.size() / 2),
             std::vector<uint8_t>{'b', 'p', 'l', 'i', 's', 't', '0', '0'}}) {
        EXPECT_FALSE(l.library.cursetImportData(bad, std::nullopt));
        EXPECT_EQ(l.host.alerts.back(), "Preset failed to import");
    }
    EXPECT_EQ(l.host.alerts.size(), alerts + 3);
    EXPECT_EQ(l.library.Presets.Count(), saved) << "nothing added by a bad file";
    std::filesystem::remove_all(std::filesystem::path(file).parent_path());
}

TEST(PresetLibrary, DeletingASampleUnlinksOnlyItsPresets)
{
    Library l;
    l.settings.presets_IncludePlayMode = true;
    l.host.playMode = FourCC("samp");
    l.settings.Sample_ID = std::string("S1");
    const std::string a = l.Save("A", 0.1f);
    const std::string b = l.Save("B", 0.2f);
    l.settings.Sample_ID = std::string("S2");
    const std::string c = l.Save("C", 0.3f);
    auto linked = l.library.presetsLinkedToSample("S1");
    std::sort(linked.begin(), linked.end());
    std::vector<std::string> expected{a, b};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(linked, expected);
    l.library.presetsRemoveSampleLink("S1");
    EXPECT_TRUE(l.library.presetsLinkedToSample("S1").empty());
    EXPECT_FALSE(l.library.Presets.Find(a)->Find("Sample Transport"));
    EXPECT_EQ(l.library.presetsLinkedToSample("S2"), std::vector<std::string>{c});
}
