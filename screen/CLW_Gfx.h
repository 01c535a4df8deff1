#pragma once
// CLW_Gfx: the screen's record of every view the controller works with,
// found by layer name in the tree built from the "Screen" drawing. The layer
// names (CLW_GfxFields.h) are the contract between this code and the
// drawings in assets/screen; a missing layer leaves its field empty and its
// feature off, and the binding's trace lets a test catch that first.
//
// Main thread only.

#include "screen/CLW_GfxFields.h"
#include "screen/CScopeView.h"
#include "sys/ui/UIGeometry.h"
#include "view/CView.h"
#include "view/controls/CScrollView.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lw {

using ViewRef = std::shared_ptr<CView>;

// One lookup the binding made: where, which name, the class it relies on.
struct CGfxLookup {
    std::string parent; // the parent's layer name ("" for the root)
    std::string name;   // a name or a "|" path
    std::string cls;    // "" when any class will do
    int group = 0;      // see CLW_GfxFields.h; 4: rows bound by index
    bool found = false;
    std::string foundClass; // its "Class" parameter, else its class name
};

struct CLW_Gfx {
    bool AutoDismiss = false;
    int32_t DefaultTopPanel = 0;
    bool iPadGfx = false;
    int FirstKey = 0, LastKey = 0, NumKeys = 0;
    std::vector<std::string> Sampler_Items, Tape_Items, Preset_Items;
    int32_t pcolor = 0;
    int scope_xsize = 0, scope_ysize = 0;
    ViewRef Screen;
#define LW_GFX_FIELD(field, parent, name, cls, group) ViewRef field;
    LW_GFX_VIEWS(LW_GFX_FIELD)
#undef LW_GFX_FIELD
    std::array<ViewRef, 3> Eye_Star;
    std::vector<ViewRef> Panels_Top, Panels_Bottom;
    std::array<ViewRef, 128> Key, KeyShadow;
    std::array<ViewRef, 12> Scale_Key, Scale_KeyShadow;
    std::array<ViewRef, 6> Scale_Preset;
    std::array<ViewRef, 24> Equalizer_Slider, Equalizer_VU_Meter;
    std::array<ViewRef, 10> Equalizer_Preset;
    std::array<ViewRef, 4> Arp_Octaves;
    std::array<ViewRef, 12> Arp_Keys;
    std::array<ViewRef, 49> Registers, RegisterShadows;
    ui::CGPoint Sampler_Editor_Center_Normal, Sampler_Editor_Center_Mini;
    ui::CGAffineTransform Sampler_Editor_Transform_Normal, Sampler_Editor_Transform_Mini;
    std::shared_ptr<CScopeView> Oscilloscope;
    // The sampler editor's scrolling: a clipping frame, the scroll view in
    // it (its content as wide as the zoom makes it) and the content.
    ViewRef Editor_Scroll, Editor_ScrollContent;
    std::shared_ptr<CScrollView> Editor_ScrollView;

    // Binds every field to the tree under root (which becomes Screen) and
    // makes the views the drawing does not hold. Every lookup is added to
    // trace when one is given.
    void InitWithScreen(const ViewRef& root, std::vector<CGfxLookup>* trace = nullptr);
    // Recolours the eye ('orig', 'red', 'gree', 'blue', 'grey'), once per change.
    void SetEyeColor(int32_t code);
    // The scope for a rectangle of the designer panel.
    std::shared_ptr<CScopeView> ScopeView(const ui::CGRect& rect);
};

} // namespace lw
