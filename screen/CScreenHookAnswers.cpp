// The controller's screen hooks answered on the drawn screen: texts into the
// lens, alerts and menus drawn in the screen's style, the library lists, the
// name field, and the full refresh the libraries and presets ask for.

#include "screen/CScreen.h"

#include "plugin/CUnitController.h"
#include "sys/foundation/FourCC.h"
#include "view/controls/CItemScroller.h"
#include "view/controls/CText.h"

namespace lw {

// The lens text goes to the screen's CScreenTexts as given; level and seconds are passed on
// unchanged.
void CScreen::DisplayText(const std::string& first, const std::string& second, int level, double seconds)
{
    Texts.setText(first.c_str(), second.c_str(), level, seconds);
}

// With no Menus object nothing is shown, and none of the actions runs.
void CScreen::Alert(const std::string& title, const std::string& message, const std::vector<CMenuAction>& actions)
{
    if (Menus)
        Menus->Alert(title, message, actions);
}

// The anchor is looked up by its field name; an unknown name gives null, and the menu is then
// placed like an alert.
void CScreen::ShowMenu(const CMenu& menu)
{
    if (Menus)
        Menus->Menu(menu, ViewNamed(menu.anchor));
}

// Each view listed in LW_GFX_VIEWS expands to one string comparison against its field name. The
// first match wins, and a name that matches none gives nullptr.
CView* CScreen::ViewNamed(const std::string& field) const
{
#define LW_GFX_FIELD(f, parent, name, cls, group) \
    if (field == #f)                               \
        return Gfx.f.get();
    LW_GFX_VIEWS(LW_GFX_FIELD)
#undef LW_GFX_FIELD
    return nullptr;
}

// An unknown library code, or a list view that is not a CItemScroller, leaves the screen
// untouched.
void CScreen::SyncLibraryItems(int32_t library, bool animated)
{
    CItemScroller* list = nullptr;
    std::vector<CLibraryItem> items;
    if (library == FourCC("pres")) {
        list = dynamic_cast<CItemScroller*>(Gfx.Preset_Library.get());
        items = m_controller.presetsLibraryItems();
    } else if (library == FourCC("samp")) {
        list = dynamic_cast<CItemScroller*>(Gfx.Sampler_Library.get());
        items = m_controller.samplesLibraryItems();
    } else if (library == FourCC("tape")) {
        list = dynamic_cast<CItemScroller*>(Gfx.Tape_Library.get());
        items = m_controller.tapesLibraryItems();
    }
    if (!list)
        return;
    std::vector<std::string> ids, sorts;
    // This points into items, which stays alive to the end of the function. When several items are
    // flagged, the last one flagged wins.
    const std::string* selected = nullptr;
    for (const CLibraryItem& i : items) {
        ids.push_back(i.id);
        sorts.push_back(i.sortText);
        if (i.selected)
            selected = &i.id;
    }
    // The returned views are paired with items by position, and the loop below stops at the
    // shorter of the two.
    const std::vector<CItem*> views = list->setItemsWithIDs(ids, sorts, animated, selected, selected);
    for (size_t k = 0; k < views.size() && k < items.size(); ++k) {
        // Line breaks in the item text become spaces, and a favourite gets a trailing mark:
        // "Bass|Warm" shown as a favourite becomes "Bass  Warm  *" (one space from the bar).
        std::string name = items[k].lines;
        for (char& c : name)
            if (c == '|')
                c = ' ';
        if (items[k].favorite)
            name += "  *";
        if (auto* t = dynamic_cast<CText*>(views[k] ? views[k]->V("Name") : nullptr))
            t->setText(name);
        // The current entry is lit, the others recede.
        if (views[k])
            views[k]->SetAlpha(items[k].selected ? 1.0 : 0.75);
    }
}

void CScreen::SyncLibraryItemSelection(int32_t library) { SyncLibraryItems(library, false); }

void CScreen::OverlayTitle(const std::string& title)
{
    if (auto* t = dynamic_cast<CText*>(Gfx.Overlay_Title.get())) {
        std::string upper = title;
        // Each character goes through unsigned char so that bytes above 127 never reach toupper as
        // negative values.
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        t->setText(upper);
    }
}

void CScreen::MoveAnalogControls(double seconds)
{
    if (Sync)
        Sync->MoveAnalogControls(seconds);
}

void CScreen::SyncAllGraphics()
{
    if (!Sync)
        return;
    // Only the preset and sample lists are rebuilt here, and they are rebuilt before SyncAll draws
    // the rest.
    for (const char* list : {"pres", "samp"})
        SyncLibraryItems(FourCC(list), false);
    Sync->SyncAll(Texts.Now());
}

void CScreen::EditName(const std::string& field, const std::string& text, std::function<void(const std::string&)> done)
{
    auto* t = dynamic_cast<CText*>(ViewNamed(field));
    // done is still called, with the text unchanged, so the caller always hears back.
    if (!t) {
        // No field on this screen: the name stays as it was.
        if (done)
            done(text);
        return;
    }
    t->setText(text);
    // done moves into the field and is called when the rename ends.
    t->renameWithSelectAllAtStart(true, true, std::move(done));
}

} // namespace lw
