// The controller's libraries and start-up: the start preset a fresh unit of
// each kind selects (none after a restored state), the same unit whichever
// stage comes first, presets saved in one instance reaching another (in this
// process and in another one), and what the screen is asked to show.

#include "plugin/CGlobals.h"
#include "plugin/CUnitController.h"
#include "plugin/LarkwellComponents.h"
#include "storage/CFiles.h"
#include "support/AUTestHost.h"
#include "support/ChildTest.h"
#include "support/RecordingScreen.h"
#include "sys/foundation/CHostClock.h"
#include "sys/foundation/CMainQueue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <unistd.h>

using namespace lw;

namespace {

using lwtest::PumpUntil;
using lwtest::RecordingScreen;

// A linear scan of the library's names that stops at the first exact match. Used with PumpUntil to
// wait for a preset saved elsewhere to show up.
bool HasPresetNamed(const CUnitController& c, const std::string& name)
{
    for (const std::string& n : c.PresetLibrary.Names())
        if (n == name)
            return true;
    return false;
}

// A unit brought up stage by stage, the view first or the audio unit first.
std::unique_ptr<CUnitController> Started(const char* kind, bool viewFirst, const CPlist* restored = nullptr)
{
    // The view is loaded before the audio unit only when viewFirst is set. It is loaded again
    // after, so both orders end with view and unit both present before the restore, Pump and
    // checkInitFinal.
    auto c = std::make_unique<CUnitController>();
    if (viewFirst)
        c->loadViewIfNeeded();
    EXPECT_NE(c->createAudioUnit(LarkwellDescription(kind), nullptr), nullptr);
    c->loadViewIfNeeded();
    // A restored state is applied before the final init step, as a host would do before the unit
    // starts.
    if (restored)
        c->SetAdditionalState(*restored);
    CMainQueue::Get().Pump();
    c->checkInitFinal();
    // The wait lambda takes a raw pointer so that c can still be moved out as the return value. A
    // failed wait is only recorded, and the unit is returned anyway.
    CUnitController* raw = c.get();
    EXPECT_TRUE(PumpUntil([raw] { return raw->State.Main == FourCC("on"); }));
    return c;
}

} // namespace

TEST(LibraryLifecycle, AFreshUnitStartsOnItsKindsPresetWhicheverStageComesFirst)
{
    // Pump and PumpUntil run queued work on the thread attached here.
    CMainQueue::Get().AttachToCurrentThread();
    // Each kind has its own start preset: the effect (aufx) gets CYLON SILVER, the instrument
    // (aumu) gets TEST KEYS.
    for (const auto& [kind, preset] : {std::pair{"aufx", "CYLON SILVER"}, std::pair{"aumu", "TEST KEYS"}}) {
        const auto viewFirst = Started(kind, true);
        const auto audioFirst = Started(kind, false);
        EXPECT_EQ(viewFirst->Settings.Preset_Name.value_or(""), preset) << kind;
        EXPECT_FALSE(viewFirst->Settings.curset_Modified) << kind;
        // The whole settings object and every parameter value must match, so the order of the
        // stages leaves no trace.
        EXPECT_TRUE(viewFirst->Settings == audioFirst->Settings) << kind << ": the order of the stages shows";
        for (const auto& p : viewFirst->m_parameterTree->parameters())
            EXPECT_EQ(p->value(), audioFirst->m_parameterTree->parameterWithAddress(p->address())->value()) << p->identifier();
    }
    // A host that restores its saved state keeps it: no preset is selected.
    const CPlist saved = CUnitController::BuiltInState();
    const auto restored = Started("aufx", true, &saved);
    EXPECT_EQ(restored->Settings.Preset_ID.value_or(""), "");
    EXPECT_EQ(restored->Settings.Voice_Mode, CSettings().Voice_Mode);
}

TEST(LibraryLifecycle, APresetSavedInOneInstanceAppearsInAnother)
{
    lwtest::AUTestHost a, b;
    ASSERT_TRUE(a.controller && b.controller);
    // The process id keeps the name unique among runs that share one library.
    const std::string name = "SHARED " + std::to_string(::getpid());
    a.controller->Settings.Preset_Name = name;
    a.controller->Settings.Delay_Mix = 0.42f;
    a.controller->PresetLibrary.cursetSaveAsNew(true);
    // A saves and B is never told directly; B only learns of the preset through the shared
    // library, so the test pumps until it appears.
    ASSERT_TRUE(PumpUntil([&] { return HasPresetNamed(*b.controller, name); })) << "B never saw A's preset";
    // Selecting the preset in B must load A's Delay_Mix value.
    ASSERT_TRUE(b.controller->presetItemSelectWithName(name));
    EXPECT_FLOAT_EQ(b.controller->Settings.Delay_Mix, 0.42f);
}

// Run only by the next test, in a process of its own.
TEST(LibraryLifecycle, DISABLED_SaveOnePresetAndLeave)
{
    // The parent test passes the preset's name in this variable; run alone, the test fails here.
    const char* name = std::getenv("LW_CHILD_PRESET");
    ASSERT_NE(name, nullptr);
    lwtest::AUTestHost unit;
    ASSERT_TRUE(unit.controller);
    unit.controller->Settings.Preset_Name = std::string(name);
    unit.controller->PresetLibrary.cursetSaveAsNew(true);
}

TEST(LibraryLifecycle, APresetSavedInAnotherProcessAppearsWithoutRestart)
{
    lwtest::AUTestHost here;
    ASSERT_TRUE(here.controller);
    const std::string name = "FROM PROCESS " + std::to_string(::getpid());
    // The child saves its preset and exits. This instance must then pick it up while still
    // running.
    ASSERT_TRUE(lwtest::RunTestInChild("LibraryLifecycle.DISABLED_SaveOnePresetAndLeave", "LW_CHILD_PRESET", name))
        << "the other process failed";
    EXPECT_TRUE(PumpUntil([&] { return HasPresetNamed(*here.controller, name); }))
        << "the preset the other process saved never arrived";
}

TEST(LibraryLifecycle, TheScreenIsAskedForNoticesAndAlerts)
{
    lwtest::AUTestHost h;
    ASSERT_TRUE(h.controller);
    RecordingScreen screen;
    h.controller->SetScreen(&screen);

    // The notice comes in two parts: the first text is shown at once and the second only after
    // queued work runs.
    h.controller->audioUnitUnavailablePopup("SAMPLER", FourCC("inau"));
    ASSERT_EQ(screen.texts, std::vector<std::string>{"NO SAMPLER / IN EFFECT AUDIO UNIT @4"});
    EXPECT_TRUE(PumpUntil([&] { return screen.texts.size() == 2; }));
    EXPECT_EQ(screen.texts.back(), "FOR SAMPLER USE / INSTRUMENT AUDIO UNIT @4");

    // Three bytes are no preset. The import fails and raises one alert, recorded as title, message
    // and button joined by '|'.
    EXPECT_FALSE(h.controller->PresetLibrary.cursetImportData({1, 2, 3}, std::nullopt));
    EXPECT_EQ(screen.alerts, std::vector<std::string>{"Preset failed to import||Ok"});
    EXPECT_TRUE(h.controller->enoughMemory()) << "this machine has more than 32 MB free";

    // The app's menu: the manual in the browser, no store here.
    h.controller->Act("Message:menuAction:Manual");
    // Each way of opening the manual, from the menu or at an anchor, records one URL line on the
    // screen.
    h.controller->globalsOpenManualAt("presets");
    EXPECT_EQ(screen.urls, (std::vector<std::string>{
                               "https://www.larkwell.net/manual.html | ONLINE MANUAL - larkwell.net/manual.html",
                               "https://www.larkwell.net/manual.html#presets | ONLINE MANUAL - larkwell.net/manual.html"}));
    h.controller->Act("Message:menuAction:Rate app");
    EXPECT_EQ(screen.texts.back(), "NO APP STORE / ON THIS SYSTEM @3");

    // "Contact us" asks our own app, through the messenger, to write the mail.
    std::vector<std::string> heard;
    // A messenger on the shared user defaults, whose callback records every message heard. It acts
    // as our own app's end of the channel.
    CInterProcessMessenger app(CGlobals::UserDefaults(), [&heard](const std::string& m, bool) { heard.push_back(m); });
    h.controller->Act("Message:menuAction:Contact us");
    EXPECT_TRUE(PumpUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, std::vector<std::string>{"Contact "});
    // The screen is a local declared after h, so it is destroyed first; detaching it keeps the
    // controller from pointing at a dead screen.
    h.controller->SetScreen(nullptr);
}

TEST(LibraryLifecycle, ASharedPresetFileIsImportedOnlyFromOurOwnApp)
{
    lwtest::AUTestHost h;
    ASSERT_TRUE(h.controller);
    RecordingScreen screen;
    h.controller->SetScreen(&screen);
    h.controller->Settings.Preset_Name = std::string("TO SHARE");
    // Exports the current set as file bytes; the callback answers nothing for any name it is asked
    // about.
    const std::vector<uint8_t> data = h.controller->PresetLibrary.cursetExportData([](const std::string&) { return std::nullopt; });
    const std::string name = "SHARED FILE " + std::to_string(::getpid()) + ".lwp";
    const std::string path = CFiles::LibrarySharedTempPath(name);
    // A file one folder up from the shared temp folder, which the '../' name below tries to reach.
    const std::string outside = CFiles::LibraryPath("keep-me-" + std::to_string(::getpid()));
    ASSERT_TRUE(CFiles::Write(outside, {1}, true));

    // From another host: deleted unread. A path out of the folder: ignored.
    ASSERT_TRUE(CFiles::Write(path, data, true));
    // Not hosted by our own app: the shared file is deleted without being read, and no alert is
    // raised.
    h.controller->Act("Message:OpenSharedTempFile:" + name);
    h.controller->Act("Message:OpenSharedTempFile:../keep-me-" + std::to_string(::getpid()));
    EXPECT_FALSE(CFiles::Exists(path));
    EXPECT_TRUE(CFiles::Exists(outside)) << "a name must not reach out of the shared folder";
    EXPECT_TRUE(screen.alerts.empty());

    // From our own app: imported under the file's name, then removed.
    h.controller->m_isHostedByOwnApp = true;
    ASSERT_TRUE(CFiles::Write(path, data, true));
    h.controller->Act("Message:OpenSharedTempFile:" + name);
    EXPECT_FALSE(CFiles::Exists(path));
    // The preset takes the file's name without its 4-character ".lwp" ending, e.g. "SHARED FILE
    // 1234.lwp" becomes "SHARED FILE 1234".
    EXPECT_EQ(h.controller->Settings.Preset_Name.value_or(""), name.substr(0, name.size() - 4));
    ASSERT_EQ(screen.alerts.size(), 1u);
    CFiles::Delete(outside);
    h.controller->SetScreen(nullptr);
}

TEST(LibraryLifecycle, FactoryContentComesWithAFreshInstallAndNewPresetsWithAnUpgrade)
{
    CMainQueue::Get().AttachToCurrentThread();
    const std::string folder = (std::filesystem::temp_directory_path() / ("lw-globals-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(folder);
    // Counts the entries under Presets, or 0 when the key is absent.
    auto presetsIn = [](const CUserDefaults& d) {
        const auto presets = d.ObjectForKey("Presets");
        return presets ? presets->Count() : 0u;
    };
    {
        // No Version key means a fresh install: factory presets and Settings are written, and
        // Version is set to the running one.
        CUserDefaults fresh("fresh", folder); // no "Version": a fresh install
        CUnitController::globalsUpdate(fresh);
        EXPECT_GE(presetsIn(fresh), 24u);
        EXPECT_TRUE(fresh.ObjectForKey("Settings"));
        EXPECT_EQ(fresh.ObjectForKey("Version")->AsString() ? *fresh.ObjectForKey("Version")->AsString() : "", CGlobals::AppVersion);
    }
    {
        // An older version: the user's own presets stay, the factory's are added.
        CUserDefaults old("old", folder);
        CPlist mine{CPlist::Dictionary{}};
        CPlist record{CPlist::Dictionary{}};
        record.Set("Preset", CPlist(CPlist::Dictionary{{"Name", CPlist("MINE")}}));
        mine.Set("0123456789ABCDEF0123456789ABCDEF", record);
        old.SetObject("Presets", mine);
        // An older Version: the factory presets are added to the user's one, hence at least 25.
        // The user's record and the missing Settings stay as they are.
        old.SetObject("Version", CPlist("V4.2"));
        CUnitController::globalsUpdate(old);
        EXPECT_GE(presetsIn(old), 25u);
        EXPECT_TRUE(old.ObjectForKey("Presets")->Find("0123456789ABCDEF0123456789ABCDEF"));
        EXPECT_FALSE(old.ObjectForKey("Settings")) << "an upgrade does not replace the setting";

        // The same version again: nothing changes.
        CPlist one{CPlist::Dictionary{}};
        one.Set("0123456789ABCDEF0123456789ABCDEF", record);
        old.SetObject("Presets", one);
        CUnitController::globalsUpdate(old);
        EXPECT_EQ(presetsIn(old), 1u);
    }
    // Runs any queued work before the test folder is removed.
    CMainQueue::Get().Pump();
    std::filesystem::remove_all(folder);
}

namespace {

// A '!' is added to destructive actions, so the expected title lists also check which actions are
// marked.
std::vector<std::string> Titles(const CMenu& menu)
{
    std::vector<std::string> titles;
    for (const CMenuAction& a : menu.actions)
        titles.push_back(a.title + (a.destructive ? "!" : ""));
    return titles;
}

// Runs every action with this title that has a handler; a title that isn't there does nothing.
void Choose(const CMenu& menu, const std::string& title)
{
    for (const CMenuAction& a : menu.actions)
        if (a.title == title && a.action)
            a.action();
}

} // namespace

TEST(LibraryLifecycle, PresetMenusOfferWhatTheCurrentSetAllows)
{
    lwtest::AUTestHost h;
    ASSERT_TRUE(h.controller);
    CUnitController& c = *h.controller;
    RecordingScreen screen;
    c.SetScreen(&screen);
    c.Settings.Preset_Name = std::string("MENU TEST");
    // Saving gives the set a library ID, used later to select it again for Delete.
    c.PresetLibrary.cursetSaveAsNew(true);
    const std::string id = c.Settings.Preset_ID.value_or("");

    // An unchanged library preset: its More menu offers Delete (destructive), Duplicate, Export
    // and Rename.
    c.presetMenu(FourCC("more"));
    ASSERT_EQ(screen.menus.size(), 1u);
    EXPECT_EQ(screen.menus[0].title, "Library preset 'MENU TEST'");
    EXPECT_EQ(screen.menus[0].anchor, "Preset_More");
    EXPECT_EQ(Titles(screen.menus[0]), (std::vector<std::string>{"Delete!", "Duplicate", "Export", "Rename", "Cancel"}));

    // Export shares a file that imports back as the same preset.
    Choose(screen.menus[0], "Export");
    ASSERT_FALSE(screen.shared.empty());
    EXPECT_TRUE(screen.shared.ends_with("MENU TEST.lwp"));
    EXPECT_TRUE(c.PresetLibrary.cursetImportFile(screen.shared));
    EXPECT_EQ(c.Settings.Preset_Name.value_or(""), "MENU TEST");
    CFiles::Delete(screen.shared);

    // Once the set is modified, Save offers save-as-new or overwrite, and More offers Revert
    // instead of Delete and Duplicate.
    c.cursetSetModified();
    c.presetMenu(FourCC("save"));
    EXPECT_EQ(screen.menus.back().title, "Modified preset 'MENU TEST'");
    EXPECT_EQ(Titles(screen.menus.back()), (std::vector<std::string>{"Save as new", "Save over library preset!", "Cancel"}));
    c.presetMenu(FourCC("more"));
    EXPECT_EQ(Titles(screen.menus.back()), (std::vector<std::string>{"Revert to library preset!", "Export", "Rename", "Cancel"}));

    // Renaming a changed set through the name field makes it a set of its own.
    Choose(screen.menus.back(), "Rename");
    ASSERT_TRUE(screen.nameDone);
    screen.nameDone("OTHER NAME");
    EXPECT_EQ(c.PresetLibrary.cursetType(), FourCC("inde"));
    c.presetMenu(FourCC("save"));
    EXPECT_EQ(screen.menus.back().title, "Preset 'OTHER NAME'");
    EXPECT_EQ(Titles(screen.menus.back()), (std::vector<std::string>{"Save", "Cancel"}));

    c.presetMenu(FourCC("new"));
    EXPECT_EQ(screen.menus.back().title, "New preset");
    EXPECT_EQ(Titles(screen.menus.back()),
        (std::vector<std::string>{"Clear all effects!", "Randomize effects!", "Import from pasteboard!", "Import from file!", "Cancel"}));
    // The pasteboard holds no preset here, so the import ends in an alert.
    Choose(screen.menus.back(), "Import from pasteboard");
    EXPECT_EQ(screen.alerts.back(), "The pasteboard contains no Larkwell preset data.||Ok");

    // Deleting asks first.
    ASSERT_TRUE(c.PresetLibrary.presetItemSelect(id));
    c.presetMenu(FourCC("more"));
    Choose(screen.menus.back(), "Delete");
    EXPECT_EQ(screen.alerts.back(), "Delete library preset 'MENU TEST'|Are you sure? This action cannot be undone.|Delete");
    // The confirmation alert carries two actions; the first confirms, and running it removes the
    // preset from the library.
    ASSERT_EQ(screen.lastActions.size(), 2u);
    screen.lastActions[0].action();
    EXPECT_FALSE(c.PresetLibrary.Presets.Find(id));
    c.SetScreen(nullptr);
}

TEST(LibraryLifecycle, TheLibraryListShowsNamesOnTwoLinesMarksAndFavoritesOnly)
{
    lwtest::AUTestHost h;
    ASSERT_TRUE(h.controller);
    CUnitController& c = *h.controller;
    ASSERT_TRUE(c.presetItemSelectWithName("ROBOT DEEP"));
    // With the play mode included, each item carries a mode letter, checked below as stored.
    c.Settings.presets_IncludePlayMode = true;
    // Items are matched by their lines, the name split over two lines with '|', e.g. "ROBOT DEEP"
    // becomes "ROBOT|DEEP".
    auto find = [&](const std::string& name) {
        for (const CLibraryItem& item : c.presetsLibraryItems())
            if (item.lines == name)
                return std::optional<CLibraryItem>(item);
        return std::optional<CLibraryItem>();
    };
    const auto deep = find("ROBOT|DEEP");
    ASSERT_TRUE(deep);
    EXPECT_TRUE(deep->selected);
    EXPECT_EQ(deep->mode, 'L');
    EXPECT_EQ(deep->spoken, "LifePreset ROBOT DEEP");
    const auto organ = find("TEST|ORGAN");
    ASSERT_TRUE(organ);
    EXPECT_EQ(organ->mode, 'D');
    EXPECT_FALSE(organ->selected);

    // Favourites only: the favourites, and the current preset while unchanged.
    c.Settings.presets_ShowFavorites = true;
    std::vector<std::string> shown;
    for (const CLibraryItem& item : c.presetsLibraryItems())
        shown.push_back(item.lines);
    EXPECT_NE(std::find(shown.begin(), shown.end(), "ROBOT|DEEP"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "CYLON|SILVER"), shown.end());
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "TEST|ORGAN"), shown.end());
    // Once the current set is modified it is no longer shown just for being current.
    c.cursetSetModified();
    shown.clear();
    for (const CLibraryItem& item : c.presetsLibraryItems())
        shown.push_back(item.lines);
    EXPECT_EQ(std::find(shown.begin(), shown.end(), "ROBOT|DEEP"), shown.end()) << "changed, it leaves the list";
}
