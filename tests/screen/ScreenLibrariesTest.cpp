// The libraries from the screen: a preset saved as new, marked favourite and
// the list narrowed to favourites; a tape recorded and played; the new-sample
// screen opened and stopped; and the sample editor's markers, which push each
// other along so the loop stays inside the played part.

#include "ScreenRig.h"

#include "sys/foundation/FourCC.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace lw;
using lwtest::ScreenRig;

TEST(ScreenLibraries, APresetSavedAsNewMarkedFavouriteStaysInTheFavouritesList)
{
    ScreenRig rig;
    ASSERT_TRUE(rig.Ready());
    CUnitController& c = rig.c();
    // The library's size before saving; the save must add exactly one entry.
    const size_t before = c.PresetLibrary.Presets.AsDictionary()->size();
    c.Settings.Delay_Mix = 0.3f;
    // Marking the current preset as modified is what makes the plus button offer a save.
    c.cursetSetModified();
    // The plus button offers to save; the new preset becomes the current one.
    EXPECT_EQ(rig.Tap(rig.gfx().Menu_Plus), rig.gfx().Menu_Plus.get());
    ASSERT_FALSE(rig.screen->menus.empty());
    // Either label is accepted for the save choice.
    ASSERT_TRUE(rig.screen->Choose("Save") || rig.screen->Choose("Save as new"));
    ASSERT_EQ(c.PresetLibrary.Presets.AsDictionary()->size(), before + 1);
    // After the save, the new preset's id is the current one.
    const std::string id = c.Settings.Preset_ID.value_or("");
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(c.PresetLibrary.cursetType(), FourCC("libr"));

    rig.Tap(rig.gfx().Menu_Presets);
    // The Presets panel is built again so that Curset_Favorite and Preset_Favorites exist to be
    // tapped.
    rig.ShowPanels();
    EXPECT_EQ(rig.Tap(rig.gfx().Curset_Favorite), rig.gfx().Curset_Favorite.get());
    EXPECT_TRUE(c.Settings.Preset_Favorite);
    EXPECT_EQ(rig.Tap(rig.gfx().Preset_Favorites), rig.gfx().Preset_Favorites.get());
    EXPECT_TRUE(c.Settings.presets_ShowFavorites);
    const std::vector<CLibraryItem> items = c.presetsLibraryItems();
    ASSERT_FALSE(items.empty());
    bool listed = false;
    for (const CLibraryItem& item : items) {
        // While favourites are shown, each listed item is a favourite or the selected one.
        EXPECT_TRUE(item.favorite || item.selected) << item.lines;
        listed = listed || item.id == id;
    }
    EXPECT_TRUE(listed);
    // The narrowed list is shorter than the library was before the save.
    EXPECT_LT(items.size(), before) << "the factory presets that are no favourites are gone";
    rig.Tap(rig.gfx().Preset_Favorites);
    EXPECT_FALSE(c.Settings.presets_ShowFavorites);
}

TEST(ScreenLibraries, ATapeRecordedFromTheScreenPlaysBack)
{
    ScreenRig rig("aufx", "Large", true);
    ASSERT_TRUE(rig.Ready());
    CUnitController& c = rig.c();
    EXPECT_EQ(rig.Tap(rig.gfx().Menu_Record), rig.gfx().Menu_Record.get());
    // The record button starts the tape in state "rec" and sets a tape id at once.
    ASSERT_EQ(c.State.Tape, FourCC("rec"));
    const std::string id = c.Settings.Tape_ID.value_or("");
    ASSERT_FALSE(id.empty());
    // Half a second of a 220 Hz tone is recorded.
    rig.host.Render(lwtest::Sine(220, 44100, 44100 / 2, 0.3));
    rig.Tap(rig.gfx().Menu_Record);
    EXPECT_EQ(c.State.Tape, FourCC("off"));
    EXPECT_EQ(c.Settings.Panel_Top, FourCC("tape")) << "the tapes come up with the new one";
    rig.ShowPanels();
    EXPECT_EQ(rig.Tap(rig.gfx().Tape_Play), rig.gfx().Tape_Play.get());
    EXPECT_EQ(c.State.Tape, FourCC("play"));
    EXPECT_EQ(c.Settings.Tape_ID.value_or(""), id);
    // The player streams from its own thread: wait for the sound, within a limit.
    double rms = 0;
    // At most 50 blocks of 4410 silent samples are rendered, stopping early once the tape's sound
    // shows in the output.
    for (int i = 0; i < 50 && rms < 1e-3; ++i)
        rms = lwtest::Rms(rig.host.Render(std::vector<float>(4410, 0.f)).left);
    EXPECT_GT(rms, 1e-3) << "the tape sounds over a silent input";
    rig.Tap(rig.gfx().Tape_Stop);
    // Stop pauses the tape ("paus") rather than setting it to "off".
    EXPECT_EQ(c.State.Tape, FourCC("paus"));
    // The recorded tape is deleted so it does not remain in the library.
    c.tapeDelete();
}

TEST(ScreenLibraries, TheNewSampleScreenOpensAndItsStopButtonEndsTheRecording)
{
    ScreenRig rig("aufx", "Large", true);
    ASSERT_TRUE(rig.Ready());
    CUnitController& c = rig.c();
    rig.Tap(rig.gfx().Menu_Sampler);
    // The sampler button switches the top panel and the play mode to "samp".
    ASSERT_EQ(c.Settings.Panel_Top, FourCC("samp"));
    EXPECT_EQ(c.Settings.Play_Mode, FourCC("samp"));
    rig.ShowPanels();
    EXPECT_EQ(rig.Tap(rig.gfx().Sampler_RecImport), rig.gfx().Sampler_RecImport.get());
    // The button opens a menu; choosing "Record" opens the new-sample modal and starts recording.
    ASSERT_TRUE(rig.screen->Choose("Record"));
    EXPECT_EQ(c.State.Modal, FourCC("snew"));
    EXPECT_EQ(c.State.Sampler, FourCC("rec"));
    rig.host.Render(lwtest::Sine(220, 44100, 44100 / 4, 0.3));
    // What the display tick shows for the new-sample screen.
    rig.screen->ShowModal("Quit");
    EXPECT_EQ(rig.Tap(rig.gfx().Overlay_Stop), rig.gfx().Overlay_Stop.get());
    // Stop ends the recording and clears the modal to 0.
    EXPECT_NE(c.State.Sampler, FourCC("rec"));
    EXPECT_EQ(c.State.Modal, 0);
    // A sample made by the recording is deleted if one was set.
    if (c.Settings.Sample_ID)
        c.samplerDelete(*c.Settings.Sample_ID);
}

TEST(ScreenLibraries, EditorMarkersPushTheOthersAlong)
{
    // The marker is held as a pointer to a member of CLW_Gfx, so one loop can move any of the four
    // markers.
    struct Case {
        const char* what;
        const char* loopMode;
        ViewRef CLW_Gfx::*marker;
        float to; // its value across the visible editor
        float s, ls, le, e; // expected
    } cases[] = {
        {"start past the loop start pushes everything", "Loop", &CLW_Gfx::Editor_Start, 0.9f, 0.9f, 0.9f, 0.9f, 0.9f},
        {"start inside the loop moves alone", "Loop", &CLW_Gfx::Editor_Start, 0.1f, 0.1f, 0.3f, 0.6f, 0.8f},
        {"end before the loop end pulls it and the start back", "Loop", &CLW_Gfx::Editor_End, 0.2f, 0.2f, 0.2f, 0.2f,
            0.2f},
        {"loop end holding moves the loop start with it", "Hold", &CLW_Gfx::Editor_LoopEnd, 0.5f, 0.2f, 0.5f, 0.5f,
            0.8f},
        {"loop start past the loop end pushes it and the end", "Loop", &CLW_Gfx::Editor_LoopStart, 0.85f, 0.2f, 0.85f,
            0.85f, 0.85f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ScreenRig rig;
        ASSERT_TRUE(rig.Ready());
        CSettings& s = rig.c().Settings;
        s.Sample_ZoomStart = 0;
        // With the window zoomed out to 0..1, a marker's value is the same as its position in the
        // whole sample.
        s.Sample_ZoomEnd = 1;
        s.Sample_LoopMode = FourCC(k.loopMode);
        // The markers start in order: start 0.2 ≤ loop start 0.3 ≤ loop end 0.6 ≤ end 0.8. The
        // cases check that this order holds after each move, as in start moved to 0.9 taking all
        // four to 0.9.
        s.Sample_Start = 0.2f, s.Sample_LoopStart = 0.3f, s.Sample_LoopEnd = 0.6f, s.Sample_End = 0.8f;
        const ViewRef& marker = rig.gfx().*k.marker;
        ASSERT_NE(marker, nullptr);
        marker->m_value = k.to;
        // The value is set first, then passed to the handler a touch on the marker calls, which
        // clamps the other markers.
        rig.screen->Dispatch.touchEditorPosition(marker.get());
        EXPECT_NEAR(s.Sample_Start, k.s, 1e-6);
        EXPECT_NEAR(s.Sample_LoopStart, k.ls, 1e-6);
        EXPECT_NEAR(s.Sample_LoopEnd, k.le, 1e-6);
        EXPECT_NEAR(s.Sample_End, k.e, 1e-6);
    }
}

TEST(ScreenLibraries, TheEditorsScrollAndZoomSetTheVisibleWindow)
{
    ScreenRig rig;
    ASSERT_TRUE(rig.Ready());
    CSettings& s = rig.c().Settings;
    ASSERT_NE(rig.gfx().Editor_ScrollView, nullptr);
    const double w = rig.gfx().Editor_ScrollView->Bounds().width;
    // Set by the sampler: the window is the sampler's already, nothing is heard back.
    s.Sample_ZoomStart = 0.1f;
    // While the scroll is under the sampler's control, this scroll position (the view's width,
    // with 4) leaves the zoom settings as they were.
    rig.screen->Dispatch.setScrollPos(static_cast<float>(w), 4);
    EXPECT_FLOAT_EQ(s.Sample_ZoomStart, 0.1f);
    // A finger on the editor makes the scrolling the user's again.
    rig.screen->Dispatch.editorScrollTapped();
    // An offset of 2w over content 4w wide, as set above, gives a start of 0.5; the w-wide window
    // spans a quarter, giving an end of 0.75.
    rig.gfx().Editor_ScrollView->SetContentOffset({2 * w, 0});
    EXPECT_NEAR(s.Sample_ZoomStart, 0.5, 1e-6);
    EXPECT_NEAR(s.Sample_ZoomEnd, 0.75, 1e-6);
}
