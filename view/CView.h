#pragma once
// CView: the one view class the whole screen is made of. An image
// view that also carries a name (found with V:), a dictionary of parameters
// from the layer description, a value with an animated visual value, a touch
// mode that decides how it takes part in hit testing, and a value equation
// that maps the visual value onto one of its visual properties (see CMathParse).
// Controls are subclasses; the screen controller never makes views in code,
// it finds them by name and hears every touch through one touch handler.
//
// Classes are made by name (CViewClasses) so that the layer builders can
// honour the "Class" parameter; "CView", "CImage", "CFolder", "CLabel" and
// the touch controls of view/controls are built in.
//
// Main thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sys/ui/UIView.h"
#include "view/CMathParse.h"

namespace lw {

using ui::CGPoint;
using ui::CGRect;
using ui::UIEvent;
using ui::UITouchSet;
using ui::UIView;

class CView;

// Four-character code of the first four bytes of s ("off" -> 0x006F6666).
int32_t CC(const std::string& s);
// The code's non-zero bytes from the most significant down, bytes below 33
// as blanks (logging only).
std::string CC(int32_t code);

using CParams = std::map<std::string, std::string>;
// (view, phase code 'bega' 'move' 'end' 'canc', touches, event).
using CTouchHandler = std::function<void(CView*, int32_t, const UITouchSet&, const UIEvent*)>;

class CView : public UIView {
public:
    CView() = default;
    CView(const std::string& name, const CGRect& frame);
    ~CView() override;

    std::string ClassName() const override { return "CView"; }

    // Creation: plain creation with a name and a frame, no set-up.
    static std::shared_ptr<CView> viewWithName(const std::string& name, const CGRect& frame);

    // Set-up (children before parents). Subclasses override setUp to pass
    // their own defaults to setUpWithDefaultParams.
    virtual void setUp();
    void setUpWithDefaultParams(const CParams& defaults);
    std::string description() const;

    // Names and states.
    const std::string& name() const { return m_name; }
    void setName(const std::string& name);
    int32_t state() const { return m_state; }
    void setState(int32_t code);

    // Tree queries (names compared exactly; nullptr / empty when none).
    CView* V(const std::string& nameOrPath) const;
    CView* subviewWithName(const std::string& name) const;
    CView* VN(int32_t code) const { return subviewWithIName(code); }
    CView* subviewWithIName(int32_t code) const;
    CView* subviewWithParam(const std::string& key) const { return subviewWithParam(key, nullptr); }
    CView* subviewWithParam(const std::string& key, const std::string* value) const;
    std::vector<CView*> subviewsWithName(const std::string& name) const;
    std::vector<CView*> subviewsInTreeWithName(const std::string& name);
    std::vector<CView*> subviewsInTreeWithNameContaining(const std::string& part);
    CView* VTree(const std::string& name);
    std::vector<CView*> subCViews() const;

    // Touches.
    std::shared_ptr<UIView> HitTest(CGPoint p, const UIEvent* event) override;
    bool PointInside(CGPoint p, const UIEvent* event) override;
    void TouchesBegan(const UITouchSet& touches, const UIEvent* event) override;
    void TouchesMoved(const UITouchSet& touches, const UIEvent* event) override;
    void TouchesEnded(const UITouchSet& touches, const UIEvent* event) override;
    void TouchesCancelled(const UITouchSet& touches, const UIEvent* event) override;
    // The hook controls override; nothing in CView.
    virtual void touchesPhase(int32_t phase, const UITouchSet& touches, const UIEvent* event) {}

    // Values.
    void setValue(float v) { setValue(v, 0, 0); }
    void setValueAnimated(float v);
    void setValue(float v, float seconds, int32_t curve);
    void syncVisualValue() { syncVisualValueFrom(this); }
    // Applies the equation to the source's bumped visual value.
    virtual void syncVisualValueFrom(CView* source);
    float bumpedVisualValue() const;
    bool valueBumping() const;
    float bumpedStableValue() const;

    // Copies.
    std::shared_ptr<CView> duplicateNoSetUp() const;
    std::shared_ptr<CView> duplicate() const;
    std::shared_ptr<CView> duplicateTree() const;

    // Fields, in declaration order.
    CParams m_params;
    bool m_hasParams = false;
    std::string m_name;
    int m_ninames = 0;
    std::array<int32_t, 10> m_iname{};
    int32_t m_state = 0;
    float m_value = 0;
    float m_visualValue = 0;
    float m_min = 0, m_max = 1;
    float m_mul = 1;
    float m_mod = 0;
    int m_clicks = 0;
    int m_bumps = -1;
    bool m_passDownVisualValue = false;
    bool m_passUpValue = false;
    int32_t m_target = 0;
    CMathParse m_equation;
    bool m_isTouched = false;
    bool m_passUpTouch = false;
    int32_t m_touchMode = 0;
    std::vector<uint8_t> m_touchMask;
    int m_touchMaskWidth = 0, m_touchMaskHeight = 0;
    CTouchHandler m_touchHandler;
    std::string m_ID;
    // Accessibility: the trait code ('intr', 'butt') or 0.
    int32_t m_accessibilityTrait = 0;

    // The parameter's value, or fallback when absent.
    std::string Param(const std::string& key, const std::string& fallback = "") const;
    bool HasParam(const std::string& key) const { return m_params.count(key) != 0; }

protected:
    void ApplyTarget(float r);
    void Phase(int32_t phase, bool touched, const UITouchSet& touches, const UIEvent* event);
};

// The class registry of the layer builders.
class CViewClasses {
public:
    using Factory = std::function<std::shared_ptr<CView>()>;
    // Main thread: adds or replaces a class.
    static void Register(const std::string& className, Factory factory);
    // A new view of that class; nullptr when no such CView class exists.
    static std::shared_ptr<CView> Create(const std::string& className);
};

// A CView showing its image (the default class of a layer with an image);
// it takes no touches unless its layer says so.
class CImage : public CView {
public:
    std::string ClassName() const override { return "CImage"; }
    void setUp() override;
};

// A CView grouping others (the default class of a layer without image);
// only its children take touches unless its layer says otherwise.
class CFolder : public CView {
public:
    std::string ClassName() const override { return "CFolder"; }
    void setUp() override;
};

// A CView that shows its "Text" parameter in a product font ("Font",
// default LWF-Regular; "Size" in points, default 12; "Color" as RRGGBB or
// RRGGBBAA hex, default white; "Align" Left, Center or Right).
class CLabel : public CView {
public:
    std::string ClassName() const override { return "CLabel"; }
    void setUp() override;
    void setText(const std::string& text);
    const std::string& text() const { return m_text; }
    void Draw(ui::CGContext& context) override;
    bool DrawsContent() const override { return true; }

private:
    std::string m_text, m_font = "LWF-Regular";
    double m_size = 12;
    ui::UIColor m_color{1, 1, 1, 1};
    int m_align = 0;
};

// "RRGGBB" or "RRGGBBAA" (an optional leading "#"); fallback when unreadable.
ui::UIColor ColorFromHex(const std::string& hex, ui::UIColor fallback);

} // namespace lw
