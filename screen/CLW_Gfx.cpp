#include "screen/CLW_Gfx.h"

#include "engine/CConst.h"
#include "sys/foundation/FourCC.h"
#include "view/CGfx.h"
#include "view/CView_Helper.h"
#include "view/controls/CSlider.h"

#include <charconv>
#include <cstdio>

namespace lw {

namespace {

ViewRef Ref(CView* v) { return v ? std::static_pointer_cast<CView>(v->shared_from_this()) : nullptr; }

std::string ClassOf(const CView* v) { return v->HasParam("Class") ? v->Param("Class") : v->ClassName(); }

std::string Printf(const char* format, int n)
{
    char s[64];
    std::snprintf(s, sizeof s, format, n);
    return s;
}

// A child named by a whole number, and that number.
bool IntegerName(const std::string& name, int& n)
{
    const char* end = name.data() + name.size();
    const auto r = std::from_chars(name.data(), end, n);
    return r.ec == std::errc() && r.ptr == end && !name.empty();
}

// Replaces a placeholder by a view of ours at the same depth.
void ReplaceView(const ViewRef& placeholder, const std::shared_ptr<ui::UIView>& view)
{
    ui::UIView* parent = placeholder->Superview();
    if (!parent)
        return;
    const auto& subs = parent->Subviews();
    size_t at = 0;
    while (at < subs.size() && subs[at].get() != placeholder.get())
        ++at;
    parent->InsertSubview(view, at);
    placeholder->RemoveFromSuperview();
}

} // namespace

void CLW_Gfx::InitWithScreen(const ViewRef& root, std::vector<CGfxLookup>* trace)
{
    *this = CLW_Gfx{};
    Screen = root;
    auto find = [&](const ViewRef& parent, const char* parentField, const std::string& name, const char* cls,
                    int group) -> ViewRef {
        CView* v = parent ? parent->V(name) : nullptr;
        if (trace)
            trace->push_back({parentField, name, cls, group, v != nullptr, v ? ClassOf(v) : ""});
        return Ref(v);
    };

    // 1. Every named view, each from its parent's field. The separate robot
    // and breath buttons count only without the combined one.
#define LW_GFX_BIND(field, parent, name, cls, group) \
    if ((group) != 2 || !Menu_RobotBreath)           \
        field = find(parent, #parent, name, cls, group);
    LW_GFX_VIEWS(LW_GFX_BIND)
#undef LW_GFX_BIND
    for (int i = 0; i < 3; ++i)
        Eye_Star[i] = find(Screen, "Screen", Printf("Lens Eye Star %d", i + 1), "", 0);

    // 2. The panels.
    if (Top_Panel)
        for (CView* v : Top_Panel->subCViews())
            Panels_Top.push_back(Ref(v));
    if (Bottom_Panel)
        for (CView* v : Bottom_Panel->subCViews())
            Panels_Bottom.push_back(Ref(v));

    // 3. Keys: a child named n is key n + 48.
    FirstKey = 1000;
    if (Keys) {
        for (CView* v : Keys->subCViews()) {
            int n = 0;
            if (!IntegerName(v->name(), n) || n + 48 < 0 || n + 48 > 127)
                continue;
            const int index = n + 48;
            Key[index] = Ref(v);
            KeyShadow[index] = find(Panel_Keyboard, "Panel_Keyboard", Printf("Key Shadows %d", n), "", 4);
            FirstKey = std::min(FirstKey, index);
            ++NumKeys;
        }
    }
    LastKey = FirstKey + NumKeys;

    // 4. The rows of the panels.
    for (int j = 0; j < 12; ++j) {
        Scale_Key[j] = find(Panel_Scale, "Panel_Scale", Printf("Keys %d", j), "", 4);
        if (Scale_Key[j])
            Scale_Key[j]->SetTag((static_cast<int64_t>(j) << 32) + FourCC("scal"));
        Scale_KeyShadow[j] = find(Panel_Scale, "Panel_Scale", Printf("Key Shadows %d", j), "", 4);
    }
    for (size_t i = 0; i < Scale_Preset.size(); ++i)
        Scale_Preset[i] = find(Panel_Scale, "Panel_Scale", CConst::Scale_Preset_Name[i], "", 4);
    for (int i = 0; i < 24; ++i)
        Equalizer_Slider[i] = find(Equalizer_Sliderset, "Equalizer_Sliderset", std::to_string(i), "", 4);
    for (size_t i = 0; i < Equalizer_Preset.size(); ++i)
        Equalizer_Preset[i] = find(Panel_Equalizer, "Panel_Equalizer", CConst::Equalizer_Preset_Name[i], "", 4);
    for (int i = 0; i < 24; ++i)
        Equalizer_VU_Meter[i] = find(Panel_Equalizer, "Panel_Equalizer", Printf("VU Meters %d", i), "", 4);
    for (int i = 0; i < 4; ++i)
        Arp_Octaves[i] = find(Arp_Clock, "Arp_Clock", Printf("Octaves %d", i + 1), "", 4);
    for (int i = 0; i < 12; ++i)
        Arp_Keys[i] = find(Arp_Clock, "Arp_Clock", Printf("Keys %d", i + 1), "", 4);

    // 5. The oscilloscope in place of the designer's display area.
    if (Designer_DisplayArea) {
        Oscilloscope = ScopeView(Designer_DisplayArea->Frame());
        ReplaceView(Designer_DisplayArea, Oscilloscope);
        Designer_DisplayArea.reset();
    }

    // 6. Registers, with their tags.
    for (int m = 0; m < 49; ++m) {
        Registers[m] = find(Panel_Registers, "Panel_Registers", Printf("Registers %d", m - 24), "", 4);
        if (Registers[m])
            Registers[m]->SetTag((static_cast<int64_t>(m) << 32) + FourCC("regi"));
        RegisterShadows[m] = find(Panel_Registers, "Panel_Registers", Printf("Shadows %d", m - 24), "", 4);
    }

    // 7. The play indicator never takes a touch.
    if (Editor_PlayIndicator)
        Editor_PlayIndicator->m_touchMode = CC(std::string("off"));

    // 8. The compact editor: the sampler's editor scaled onto the placeholder.
    Sampler_Editor_Transform_Normal = ui::CGAffineTransform::Identity();
    Sampler_Editor_Transform_Mini = ui::CGAffineTransform::Identity();
    if (Sampler_MiniEditor) {
        const ui::CGRect mini = Sampler_MiniEditor->Frame();
        Sampler_Editor_Center_Mini = {mini.MidX(), mini.MidY()};
        if (Sampler_Editor) {
            const ui::CGRect editor = Sampler_Editor->Frame();
            Sampler_Editor_Center_Normal = {editor.MidX(), editor.MidY()};
            if (editor.width > 0 && editor.height > 0)
                Sampler_Editor_Transform_Mini =
                    ui::CGAffineTransform::Scale(mini.width / editor.width, mini.height / editor.height);
        }
        Sampler_MiniEditor->RemoveFromSuperview();
        Sampler_MiniEditor.reset();
    }

    // 9. The editor's scrolling: a view the size of the visualization inside
    // it, holding the content that takes the touches.
    if (Editor_Visualization) {
        Editor_Visualization->SetImage(nullptr);
        Editor_Visualization->m_touchMode = CC(std::string("rect"));
        Editor_Visualization->SetUserInteractionEnabled(true);
        const ui::CGRect f = Editor_Visualization->Frame();
        Editor_Scroll = CView::viewWithName("Editor Scroll", {0, 0, f.width, f.height});
        Editor_Scroll->m_touchMode = CC(std::string("rect"));
        Editor_Scroll->SetClipsToBounds(true);
        Editor_ScrollContent = std::make_shared<CImage>();
        Editor_ScrollContent->setName("content");
        Editor_ScrollContent->SetFrame({0, 0, f.width, f.height});
        Editor_ScrollContent->m_touchMode = CC(std::string("rect"));
        Editor_ScrollView = std::make_shared<CScrollView>();
        Editor_ScrollView->SetFrame({0, 0, f.width, f.height});
        Editor_ScrollView->SetContentSize({f.width, f.height});
        Editor_ScrollView->SetPagingEnabled(false);
        Editor_ScrollView->AddSubview(Editor_ScrollContent);
        Editor_Scroll->AddSubview(Editor_ScrollView);
        Editor_Visualization->AddSubview(Editor_Scroll);
        Editor_Scroll->SetCenter({f.width / 2, f.height / 2});
    }

    // 10. The layers the controls sit in hand touches on to them: a panel's
    // picture is no control, and without this a layer with a picture would
    // hide every control inside it from the finger. The overlay, once shown,
    // keeps the touches that miss its buttons from the screen beneath.
    const int32_t off = CC(std::string("off"));
    auto passOn = [off](const ViewRef& v) {
        if (v && v->m_touchMode == off)
            v->m_touchMode = CC(std::string("thru"));
    };
    passOn(Screen);
#define LW_GFX_PARENT(field, parent, name, cls, group) passOn(parent);
    LW_GFX_VIEWS(LW_GFX_PARENT)
#undef LW_GFX_PARENT
    for (const ViewRef& v : {Equalizer_Sliderset, Panel_Equalizer, Panel_Scale, Panel_Registers, Panel_Keyboard})
        passOn(v);
    for (const std::vector<ViewRef>* panels : {&Panels_Top, &Panels_Bottom})
        for (const ViewRef& v : *panels)
            passOn(v);
    // A slider is grabbed by its knob, which the drawing leaves a picture.
    performTopDown(Screen.get(), [&](ui::UIView* v) {
        if (auto* slider = dynamic_cast<CSlider*>(v); slider && slider->m_knob && slider->m_knob->m_touchMode == off)
            slider->m_knob->m_touchMode = CC(std::string("rect"));
    });
    // An equalizer preset rewrites every band: no finger plays a band meanwhile.
    for (const ViewRef& v : Equalizer_Preset)
        if (v)
            v->SetExclusiveTouch(true);
    if (Editor_ScrollView)
        Editor_ScrollView->SetExclusiveTouch(true);
    if (Overlay && (Overlay->m_touchMode == off || Overlay->m_touchMode == CC(std::string("thru"))))
        Overlay->m_touchMode = CC(std::string("rect"));

    // 11. Which drawing this is.
    iPadGfx = !Menu_EQFX;
    AutoDismiss = !iPadGfx;
    DefaultTopPanel = iPadGfx ? FourCC("equa") : FourCC("effe");

    // 12. The overlay starts unseen; the info, keyboard and registers panels
    // wait just below their container.
    if (Overlay)
        Overlay->SetAlpha(0);
    if (Bottom_Panel)
        for (const ViewRef& p : {Panel_Info, Panel_Keyboard, Panel_Registers})
            if (p) {
                ui::CGRect f = p->Frame();
                f.y = Bottom_Panel->Bounds().height;
                p->SetFrame(f);
            }
}

std::shared_ptr<CScopeView> CLW_Gfx::ScopeView(const ui::CGRect& rect)
{
    // One stroke per point column of the display.
    auto scope = std::make_shared<CScopeView>(rect, 1024);
    scope_xsize = static_cast<int>(rect.width);
    scope_ysize = static_cast<int>(rect.height);
    return scope;
}

void CLW_Gfx::SetEyeColor(int32_t code)
{
    if (!Screen || code == pcolor)
        return;
    pcolor = code;
    for (const ViewRef& v : {Eye_Glow, Eye_Star[0], Eye_Star[1], Eye_Star[2], Eye_Circle, Eye_Iris})
        if (v)
            CGfx::ChangeColor(v.get(), code);
}

} // namespace lw
