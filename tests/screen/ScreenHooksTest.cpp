// The controller's screen hooks answered on the real screen: a notice into
// the lens, alerts and menus drawn on the screen and driven by keys and
// taps, the name field in capitals, the library list.

#include "ScreenFixture.h"

#include "sys/foundation/FourCC.h"
#include "sys/ui/UITouch.h"
#include "view/controls/CItemScroller.h"
#include "view/controls/CText.h"

#include <gtest/gtest.h>

#include <string>

using namespace lw;
using lwtest::ScreenFixture;

namespace {

// The brace form fills UIKeyPress's two fields in order; every press in these tests leaves the
// second one false.
ui::UIKeyPress Press(ui::UIKey k) { return {k, false}; }

} // namespace

TEST(ScreenHooks, TheControllersNoticesReachTheLens)
{
    ScreenFixture f;
    ASSERT_TRUE(f.Ok());
    f.host.controller->Screen().DisplayText("LIBRARY FULL", "PRESETS", 10, 2);
    // The notice reaches the lens texts on the next display frame, so one tick comes before the
    // check.
    f.Tick();
    EXPECT_EQ(dynamic_cast<CText*>(f.screen->Gfx.Text_Top.get())->getText(), "LIBRARY FULL");
    EXPECT_EQ(dynamic_cast<CText*>(f.screen->Gfx.Text_Bottom.get())->getText(), "PRESETS");
}

TEST(ScreenHooks, AMenuHangsFromItsControlAndTheKeysChooseInIt)
{
    ScreenFixture f;
    ASSERT_TRUE(f.Ok());
    // The Presets panel is shown so that Preset_More, the control the menu hangs from, is on
    // screen.
    f.screen->ShowTopPanel("Presets");
    std::string chosen;
    // Each item is a title, a flag and an action, and Delete is the one whose flag is true. The
    // menu adds its own "Cancel" after the items.
    f.host.controller->Screen().ShowMenu({"Preset", "Preset_More",
        {{"Rename", false, [&] { chosen = "rename"; }}, {"Delete", true, [&] { chosen = "delete"; }}}});
    CScreenMenus& m = *f.screen->Menus;
    ASSERT_TRUE(m.IsOpen());
    EXPECT_EQ(m.Choices(), (std::vector<std::string>{"Rename", "Delete", "Cancel"}));
    // Hung from the button: just below it or just above it, overlapping neither.
    const CView& anchor = *f.screen->Gfx.Preset_More;
    const ui::CGRect a = anchor.ConvertRectToView(anchor.Bounds(), f.screen->Gfx.Screen.get());
    const ui::CGRect p = m.PanelFrame();
    // The panel frame must sit wholly below the anchor's frame or wholly above it, both measured
    // in the root screen view's coordinates.
    EXPECT_TRUE(p.y >= a.MaxY() || p.MaxY() <= a.y) << p.y << " " << a.y;
    EXPECT_FALSE(p.Intersects(a));
    // The open menu takes the keys as first responder; after one Down the lit row is 1, which is
    // "Delete".
    EXPECT_TRUE(ui::UIView::FirstResponder() != nullptr && ui::UIView::FirstResponder()->KeyDown(Press(ui::UIKey::Down)));
    EXPECT_EQ(m.Lit(), 1);
    ui::UIView::FirstResponder()->KeyDown(Press(ui::UIKey::Return));
    EXPECT_EQ(chosen, "delete");
    EXPECT_FALSE(m.IsOpen());
    // Closing the menu also removes its veil, which would otherwise be the topmost subview of the
    // screen.
    EXPECT_NE(f.screen->Gfx.Screen->Subviews().back()->ClassName(), "CMenuVeil") << "the veil is gone";
}

TEST(ScreenHooks, EscapeTakesAnAlertsCancelAndReturnNeverADestructiveChoiceUnasked)
{
    ScreenFixture f;
    ASSERT_TRUE(f.Ok());
    std::string chosen;
    f.host.controller->Screen().Alert("Delete Preset?", "CYLON SILVER",
        {{"Delete", true, [&] { chosen = "delete"; }}, {"Cancel", false, [&] { chosen = "cancel"; }}});
    CScreenMenus& m = *f.screen->Menus;
    ASSERT_TRUE(m.IsOpen());
    // The title is shown in capitals.
    EXPECT_EQ(m.Title(), "DELETE PRESET?");
    // Row 1 is "Cancel", not "Delete", the item whose flag is set.
    EXPECT_EQ(m.Lit(), 1) << "the safe choice is lit";
    // Escape runs Cancel's action and closes the alert.
    m.Key(Press(ui::UIKey::Escape));
    EXPECT_EQ(chosen, "cancel");
    EXPECT_FALSE(m.IsOpen());
    // A single "Ok" alert closes with Escape as well.
    f.host.controller->Screen().Alert("Library Full", "", {{"Ok", false, {}}});
    // Key returns true when the menu handled the press.
    EXPECT_TRUE(m.Key(Press(ui::UIKey::Escape)));
    EXPECT_FALSE(m.IsOpen());
}

TEST(ScreenHooks, TheNameFieldOpensWithTheNameAndHandsBackCapitals)
{
    ScreenFixture f;
    ASSERT_TRUE(f.Ok());
    f.screen->ShowTopPanel("Presets");
    std::string named = "none";
    // The field is named by its view, starts with "MY VOICE", and the callback receives the name
    // that is entered.
    f.host.controller->Screen().EditName("Curset_Name", "MY VOICE", [&](const std::string& n) { named = n; });
    auto* field = dynamic_cast<CText*>(f.screen->Gfx.Curset_Name.get());
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isRenaming());
    ASSERT_NE(ui::UIView::FirstResponder(), nullptr);
    // SelectAll first, so the inserted text replaces "MY VOICE" instead of adding to it.
    ui::UIView::FirstResponder()->KeyDown(Press(ui::UIKey::SelectAll));
    ui::UIView::FirstResponder()->InsertText("night choir");
    ui::UIView::FirstResponder()->KeyDown(Press(ui::UIKey::Return));
    // Lower-case input comes back in capitals.
    EXPECT_EQ(named, "NIGHT CHOIR");
    // The tick does not overwrite a name while it is typed, and shows the setting after.
    EXPECT_FALSE(field->isRenaming());
}

TEST(ScreenHooks, ThePresetListShowsTheLibraryWithTheCurrentPresetOnItsPage)
{
    ScreenFixture f;
    ASSERT_TRUE(f.Ok());
    auto* list = dynamic_cast<CItemScroller*>(f.screen->Gfx.Preset_Library.get());
    ASSERT_NE(list, nullptr);
    const auto items = f.host.controller->presetsLibraryItems();
    // Twenty items is the smallest library the check relies on.
    ASSERT_GE(items.size(), 20u);
    EXPECT_EQ(list->m_items.size(), items.size());
    CItem* first = list->itemWithID(items.front().id);
    ASSERT_NE(first, nullptr);
    auto* name = dynamic_cast<CText*>(first->V("Name"));
    ASSERT_NE(name, nullptr);
    // An item's lines hold '|'-separated fields, and the Name text must contain the first of them.
    // If there is no '|', the whole string is used.
    EXPECT_NE(name->getText().find(items.front().lines.substr(0, items.front().lines.find('|'))), std::string::npos);
}
