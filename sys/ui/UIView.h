#pragma once
// The retained view tree that stands in for the platform's views and layers:
// every view has a frame in its parent's coordinates, a bounds origin, a
// transform about its centre (scale, rotation, translation), alpha, hidden,
// clipping, an optional rectangular mask, a background colour, an image laid
// out by a content mode (and cut by a contents rectangle), and subviews drawn
// back to front. Hit testing and the touch methods follow the platform: a
// view that does not take a touch hands it to its parent.
//
// Damage: every change that alters what the tree draws records the area it
// covered before and after the change, in the root's coordinates, on the
// root. A compositor takes that damage and redraws only there.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sys/ui/UIGeometry.h"
#include "sys/ui/UIImage.h"
#include "sys/ui/UIKeys.h"
#include "sys/ui/UITouch.h"

namespace lw::ui {

class CGContext;

enum class UIContentMode {
    ScaleToFill, ScaleAspectFit, ScaleAspectFill, Redraw, Center, Top, Bottom, Left, Right,
    TopLeft, TopRight, BottomLeft, BottomRight
};

class UIView : public std::enable_shared_from_this<UIView> {
public:
    UIView() = default;
    explicit UIView(const CGRect& frame) : m_frame(frame) {}
    virtual ~UIView();
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    virtual std::string ClassName() const { return "UIView"; }

    // Geometry. The frame is the untransformed rectangle in the parent; the
    // transform turns the view about the frame's centre.
    const CGRect& Frame() const { return m_frame; }
    void SetFrame(const CGRect& frame);
    CGRect Bounds() const { return {m_boundsOrigin.x, m_boundsOrigin.y, m_frame.width, m_frame.height}; }
    void SetBoundsOrigin(CGPoint origin);
    CGPoint Center() const { return {m_frame.MidX(), m_frame.MidY()}; }
    void SetCenter(CGPoint c);
    const CGAffineTransform& Transform() const { return m_transform; }
    void SetTransform(const CGAffineTransform& t);

    // Appearance.
    double Alpha() const { return m_alpha; }
    void SetAlpha(double alpha);
    bool IsHidden() const { return m_hidden; }
    void SetHidden(bool hidden);
    bool ClipsToBounds() const { return m_clipsToBounds; }
    void SetClipsToBounds(bool clips);
    const UIColor& BackgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(const UIColor& c);
    const std::shared_ptr<UIImage>& Image() const { return m_image; }
    void SetImage(std::shared_ptr<UIImage> image);
    const std::shared_ptr<UIImage>& HighlightedImage() const { return m_highlightedImage; }
    void SetHighlightedImage(std::shared_ptr<UIImage> image) { m_highlightedImage = std::move(image); }
    UIContentMode ContentMode() const { return m_contentMode; }
    void SetContentMode(UIContentMode mode);
    // The part of the image shown, in unit coordinates of the image (0..1, y down).
    const CGRect& ContentsRect() const { return m_contentsRect; }
    void SetContentsRect(const CGRect& r);
    // A rectangular mask in bounds coordinates that clips the view and its
    // subviews; nothing means no mask.
    const std::optional<CGRect>& MaskRect() const { return m_maskRect; }
    void SetMaskRect(std::optional<CGRect> r);
    int64_t Tag() const { return m_tag; }
    void SetTag(int64_t tag) { m_tag = tag; }
    bool IsUserInteractionEnabled() const { return m_userInteractionEnabled; }
    // Disabling cancels the touches in progress on this view.
    void SetUserInteractionEnabled(bool enabled);

    // Tree.
    UIView* Superview() const { return m_superview; }
    const std::vector<std::shared_ptr<UIView>>& Subviews() const { return m_subviews; }
    void AddSubview(std::shared_ptr<UIView> view);
    void InsertSubview(std::shared_ptr<UIView> view, size_t index);
    void RemoveFromSuperview();
    void BringSubviewToFront(UIView* view);
    UIView* Root();
    bool IsDescendantOf(const UIView* ancestor) const;

    // Coordinates.
    // Local (bounds) coordinates -> parent coordinates.
    CGAffineTransform TransformToParent() const;
    // Local -> root coordinates.
    CGAffineTransform TransformToRoot() const;
    CGPoint ConvertPointToView(CGPoint p, const UIView* view) const;   // null view = root
    CGPoint ConvertPointFromView(CGPoint p, const UIView* view) const; // null view = root
    CGRect ConvertRectToView(const CGRect& r, const UIView* view) const;
    // The area the view and its subviews may paint, in root coordinates.
    CGRect SubtreeRectInRoot() const;

    // Hit testing, point in the receiver's coordinates.
    virtual std::shared_ptr<UIView> HitTest(CGPoint p, const UIEvent* event);
    virtual bool PointInside(CGPoint p, const UIEvent* event);

    // Touches: the platform's default hands them to the parent.
    virtual void TouchesBegan(const UITouchSet& touches, const UIEvent* event);
    virtual void TouchesMoved(const UITouchSet& touches, const UIEvent* event);
    virtual void TouchesEnded(const UITouchSet& touches, const UIEvent* event);
    virtual void TouchesCancelled(const UITouchSet& touches, const UIEvent* event);

    // Exclusive touch: while a finger is on such a view no other view takes
    // a new finger, and it takes none while another view holds one (a
    // preset that rewrites a row of sliders is not played against them).
    bool IsExclusiveTouch() const { return m_exclusiveTouch; }
    void SetExclusiveTouch(bool on) { m_exclusiveTouch = on; }

    // Keyboard focus: one view at a time takes the keys and typed text.
    // Becoming the focus takes it from the view that held it, which hears
    // DidResignFirstResponder.
    static std::shared_ptr<UIView> FirstResponder();
    void BecomeFirstResponder();
    void ResignFirstResponder();
    bool IsFirstResponder() const;
    virtual void DidResignFirstResponder() {}
    // A key while focused; false when the view does not use it.
    virtual bool KeyDown(const UIKeyPress& key) { return false; }
    // A physical key down or up, offered to the focused view and then to
    // each of its superviews (to the root's when nothing is focused) until
    // one takes it; false when the view does not.
    virtual bool Presses(const UIPress& press) { return false; }
    // False for a focused view that takes keys but no typed text, so no
    // input method opens over it.
    virtual bool TakesText() const { return true; }
    // Text typed or committed by an input method (UTF-8) while focused.
    virtual void InsertText(const std::string& utf8) {}
    // Text an input method is still composing; shown, not yet committed.
    virtual void SetMarkedText(const std::string& utf8) {}
    // The mouse wheel or a trackpad over the view, in notches (dy > 0 away
    // from the user); fine with Shift. Only views that accept it get it.
    virtual bool AcceptsWheel() const { return false; }
    virtual void ScrollWheel(double dx, double dy, bool fine) {}

    // Asked for every move of a touch that one of its subviews holds: true
    // takes the touch over (a scroll view that sees a drag begin); the
    // subview then gets the touch cancelled and the receiver its moves.
    virtual bool ShouldTakeTouch(const UITouch& touch) { return false; }

    // Own drawing after background and image, in bounds coordinates.
    virtual void Draw(CGContext& context) {}
    // True for classes that override Draw (the compositor then groups their
    // drawing for alpha).
    virtual bool DrawsContent() const { return false; }
    // Marks the whole view (and what it covers) for redrawing.
    void SetNeedsDisplay();

    // Damage, on the root: the areas to redraw, in root coordinates.
    std::vector<CGRect> TakeDamage();
    bool HasDamage() const;
    void DamageAll();
    // Limit of separate damage rectangles kept before they merge into one.
    static constexpr size_t kMaxDamageRects = 24;

    // Hooks that a touch dispatcher installs to hear of disabled views.
    static void SetCancelHook(std::function<void(UIView*)> hook);

protected:
    void DamageSubtree();
    void AddDamage(const CGRect& rootRect);
    bool IsEffectivelyVisible() const;

private:
    CGRect m_frame;
    CGPoint m_boundsOrigin;
    CGAffineTransform m_transform;
    double m_alpha = 1;
    bool m_hidden = false;
    bool m_clipsToBounds = false;
    bool m_userInteractionEnabled = true;
    bool m_exclusiveTouch = false;
    int64_t m_tag = 0;
    UIColor m_backgroundColor;
    std::shared_ptr<UIImage> m_image, m_highlightedImage;
    UIContentMode m_contentMode = UIContentMode::ScaleToFill;
    CGRect m_contentsRect{0, 0, 1, 1};
    std::optional<CGRect> m_maskRect;

    UIView* m_superview = nullptr;
    std::vector<std::shared_ptr<UIView>> m_subviews;

    struct Damage {
        std::vector<CGRect> rects;
        bool all = false;
    };
    std::unique_ptr<Damage> m_damage; // only ever on a root
};

} // namespace lw::ui
