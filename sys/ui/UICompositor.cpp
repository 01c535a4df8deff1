/*
 * Renders a view tree into an offscreen cairo image that the compositor owns. Render turns the
 * damage the root recorded, in points, into pixel rectangles clamped to the image. After
 * construction, Resize or SetRoot it instead uses one rectangle covering the whole image. Draw
 * then makes one cairo context per rectangle, paints the background and walks the tree with a
 * Drawer that skips views whose device-pixel bounding box misses that rectangle. The Drawer tracks
 * each view's point-to-pixel transform itself and sets cairo's matrix only right before drawing or
 * clipping. DrawTree runs the same walk without culling on a caller's context.
 */
#include "sys/ui/UICompositor.h"

#include "sys/ui/CGContext.h"

#include <cairo.h>

#include <cmath>

namespace lw::ui {

namespace {

// The destination rectangle of an image of point size (w, h) in bounds b.
CGRect LayoutImage(UIContentMode mode, const CGRect& b, double w, double h)
{
    // Fill modes stretch to the bounds; aspect modes pick one factor for both axes. Example:
    // bounds 100x100 and image 50x25 give sx 2 and sy 4; Fit takes 2 and returns 100x50 at y 25,
    // Fill takes 4 and returns 200x100 at x -50, centred.
    switch (mode) {
    case UIContentMode::ScaleToFill:
    case UIContentMode::Redraw: return b;
    case UIContentMode::ScaleAspectFit:
    case UIContentMode::ScaleAspectFill: {
        // An image with no size would divide by zero, so the bounds are used.
        if (w <= 0 || h <= 0)
            return b;
        const double sx = b.width / w, sy = b.height / h;
        const double s = mode == UIContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        return {b.MidX() - w * s / 2, b.MidY() - h * s / 2, w * s, h * s};
    }
    default: break;
    }
    // The remaining modes keep the image's natural point size, centred by default, then pin one or
    // two edges; Center and any unlisted mode stay centred.
    double x = b.MidX() - w / 2, y = b.MidY() - h / 2;
    switch (mode) {
    case UIContentMode::Top: y = b.y; break;
    case UIContentMode::Bottom: y = b.MaxY() - h; break;
    case UIContentMode::Left: x = b.x; break;
    case UIContentMode::Right: x = b.MaxX() - w; break;
    case UIContentMode::TopLeft: x = b.x, y = b.y; break;
    case UIContentMode::TopRight: x = b.MaxX() - w, y = b.y; break;
    case UIContentMode::BottomLeft: x = b.x, y = b.MaxY() - h; break;
    case UIContentMode::BottomRight: x = b.MaxX() - w, y = b.MaxY() - h; break;
    default: break;
    }
    return {x, y, w, h};
}

void DrawImageContent(cairo_t* cr, const UIView& v, double alpha)
{
    const UIImage& img = *v.Image();
    const CGRect& cr01 = v.ContentsRect();
    const double pw = img.PixelWidth(), ph = img.PixelHeight();
    // The contents rect is a fraction of the image. Example: a 200-pixel-wide image at scale 2
    // with width fraction 0.5 shows 100 pixels, so 50 points go to LayoutImage.
    const double sw = pw * cr01.width, sh = ph * cr01.height; // pixels of the shown part
    if (sw <= 0 || sh <= 0)
        return;
    const CGRect dst = LayoutImage(v.ContentMode(), v.Bounds(), sw / img.Scale(), sh / img.Scale());
    if (dst.IsEmpty())
        return;
    cairo_save(cr);
    cairo_rectangle(cr, dst.x, dst.y, dst.width, dst.height);
    cairo_matrix_t m;
    // Built as source pixel to user space: move to dst's origin, scale the shown pixels to dst's
    // size, and shift by the contents rect's pixel offset. Cairo wants the user-to-pattern
    // mapping, hence the inversion.
    cairo_matrix_init_translate(&m, dst.x, dst.y);
    cairo_matrix_scale(&m, dst.width / sw, dst.height / sh);
    cairo_matrix_translate(&m, -cr01.x * pw, -cr01.y * ph); // source pixel -> user space
    cairo_matrix_invert(&m);
    cairo_pattern_t* pat = cairo_pattern_create_for_surface(img.Surface());
    cairo_pattern_set_matrix(pat, &m);
    cairo_set_source(cr, pat);
    // A fill cannot carry alpha, so a translucent image is clipped to the rectangle and painted
    // with alpha instead.
    if (alpha >= 0.999) {
        // Filling the rectangle with the image: no clip, so a rotated view
        // costs cairo no clip mask.
        cairo_fill(cr);
    } else {
        cairo_clip(cr);
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_pattern_destroy(pat);
    cairo_restore(cr);
}

// One Drawer walks the tree for one damaged rectangle; drawn counts the views whose own content
// was painted.
struct Drawer {
    cairo_t* cr;
    bool cull;
    int drawn = 0;
    std::vector<CGRect> damage; // device pixels

    // True when r, under the transform m to device pixels, may touch one of
    // the damaged rectangles (each on its own: three small changes far
    // apart must not make everything between them count).
    bool Visible(const CGAffineTransform& m, const CGRect& r) const
    {
        if (!cull)
            return true;
        // Grown by one pixel on each side so antialiased edges just outside the bounds still count
        // as touching.
        const CGRect dev = m.ApplyToRect(r).Inset(-1);
        for (const CGRect& d : damage)
            if (dev.Intersects(d))
                return true;
        return false;
    }

    static void Use(cairo_t* cr, const CGAffineTransform& m)
    {
        cairo_matrix_t cm;
        cairo_matrix_init(&cm, m.a, m.b, m.c, m.d, m.tx, m.ty);
        cairo_set_matrix(cr, &cm);
    }

    // The transform is tracked here, not in cairo, so that a view outside
    // the damage costs no cairo call at all; cairo's matrix is set just
    // before anything is drawn or clipped.
    void View(UIView& v, const CGAffineTransform& parentToDevice, bool isRoot)
    {
        // A hidden or almost transparent view skips its whole subtree.
        if (v.IsHidden() || v.Alpha() < 0.01)
            return;
        // The root's own transform is ignored; it draws with the given transform as is.
        const CGAffineTransform m = isRoot ? parentToDevice : v.TransformToParent().Concat(parentToDevice);
        const CGRect b = v.Bounds();
        const auto& mask = v.MaskRect();
        if (mask && !Visible(m, *mask))
            return;
        const bool visible = Visible(m, b);
        const bool hasKids = !v.Subviews().empty();
        // Subviews may lie outside their parent's bounds, so an invisible parent is still walked
        // unless it clips them.
        if (!visible && (!hasKids || v.ClipsToBounds()))
            return;
        const bool hasOwn = !v.BackgroundColor().IsClear() || v.Image() || v.DrawsContent();
        // When several layers would overlap (children, custom drawing, or background plus image),
        // applying alpha to each would show the lower layers through. They are drawn opaque into a
        // group and composited once with the view's alpha; a single layer gets alpha directly at
        // the next step.
        const bool group = v.Alpha() < 0.999 &&
                           (hasKids || v.DrawsContent() || (!v.BackgroundColor().IsClear() && v.Image()));
        // Any clip or group changes cairo state that must be undone before siblings draw.
        const bool saved = mask || group || (hasKids && v.ClipsToBounds());
        if (saved) {
            cairo_save(cr);
            if (mask) {
                Use(cr, m);
                cairo_rectangle(cr, mask->x, mask->y, mask->width, mask->height);
                cairo_clip(cr);
            }
            if (group)
                cairo_push_group(cr);
        }
        const double alpha = group ? 1.0 : v.Alpha();
        if (hasOwn && visible) {
            ++drawn;
            Use(cr, m);
            const UIColor& bg = v.BackgroundColor();
            if (!bg.IsClear()) {
                cairo_set_source_rgba(cr, bg.r, bg.g, bg.b, bg.a * alpha);
                cairo_rectangle(cr, b.x, b.y, b.width, b.height);
                cairo_fill(cr);
            }
            if (v.Image())
                DrawImageContent(cr, v, alpha);
            if (v.DrawsContent()) {
                CGContext ctx(cr);
                // Saves and restores around Draw, so state the view changes does not leak into its
                // children or siblings.
                cairo_save(cr);
                v.Draw(ctx);
                cairo_restore(cr);
            }
        }
        if (hasKids) {
            if (v.ClipsToBounds()) {
                Use(cr, m);
                cairo_rectangle(cr, b.x, b.y, b.width, b.height);
                cairo_clip(cr);
            }
            const auto& subs = v.Subviews();
            for (size_t i = 0; i < subs.size(); ++i) {
                // Holding a reference keeps the subview alive for the whole recursive draw.
                const std::shared_ptr<UIView> s = subs[i]; // alive while drawn
                View(*s, m, false);
            }
        }
        if (saved) {
            if (group) {
                cairo_pop_group_to_source(cr);
                // The popped group is already in device pixels, so the view's matrix must not
                // apply to it.
                cairo_identity_matrix(cr); // the group's pattern is in device space
                cairo_paint_with_alpha(cr, v.Alpha());
            }
            cairo_restore(cr);
        }
    }
};

} // namespace

UICompositor::UICompositor(std::shared_ptr<UIView> root, CGSize points, double scale, UIColor background)
    : m_root(std::move(root)), m_background(background)
{
    Resize(points, scale);
}

void UICompositor::SetRoot(std::shared_ptr<UIView> root)
{
    m_root = std::move(root);
    m_needsFull = true;
}

void UICompositor::Resize(CGSize points, double scale)
{
    m_points = points;
    // Any scale outside (0.1, 8] falls back to 1.
    m_scale = (scale > 0.1 && scale <= 8) ? scale : 1;
    // The epsilon stops float noise from adding a pixel: 100.5 points at 1.5 is 150.75 and becomes
    // 151, while a product that is 300 plus a tiny error stays 300. The result is never below 1
    // and is clamped to kMaxSide below.
    const int pw = std::max(1, static_cast<int>(std::ceil(points.width * m_scale - 1e-9)));
    const int ph = std::max(1, static_cast<int>(std::ceil(points.height * m_scale - 1e-9)));
    m_image = UIImage::Create(std::min(pw, UIImage::kMaxSide), std::min(ph, UIImage::kMaxSide), m_scale);
    m_needsFull = true;
}

UICompositor::FrameStats UICompositor::RenderAll()
{
    m_needsFull = true;
    return Render();
}

UICompositor::FrameStats UICompositor::Render()
{
    m_lastRects.clear();
    if (!m_image)
        return {};
    const int W = m_image->PixelWidth(), H = m_image->PixelHeight();
    // Damage is taken even on a full frame, so it is not redrawn again on the next one.
    std::vector<CGRect> damage = m_root ? m_root->TakeDamage() : std::vector<CGRect>{};
    if (m_needsFull) {
        m_needsFull = false;
        m_lastRects.push_back({0, 0, W, H});
        return Draw(m_lastRects, true);
    }
    // Points become pixels rounded outward and clamped to the image. Example: x 10.2 and width 5
    // at scale 2 give pixels 20 to 31, width 11.
    for (const CGRect& r : damage) {
        const int x0 = std::max(0, static_cast<int>(std::floor(r.x * m_scale)));
        const int y0 = std::max(0, static_cast<int>(std::floor(r.y * m_scale)));
        const int x1 = std::min(W, static_cast<int>(std::ceil(r.MaxX() * m_scale)));
        const int y1 = std::min(H, static_cast<int>(std::ceil(r.MaxY() * m_scale)));
        if (x1 > x0 && y1 > y0)
            m_lastRects.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    // No damage inside the image means no drawing, empty stats and empty LastRects.
    if (m_lastRects.empty())
        return {};
    return Draw(m_lastRects, false);
}

UICompositor::FrameStats UICompositor::Draw(const std::vector<UIPixelRect>& rects, bool full)
{
    FrameStats st;
    st.full = full;
    st.rects = static_cast<int>(rects.size());
    // One pass per damaged rectangle, each clipped to its single box: cairo
    // composites a one-box clip directly, where a clip of several boxes may
    // cost it a mask the size of the surface.
    for (const auto& r : rects) {
        st.pixels += static_cast<double>(r.width) * r.height;
        cairo_t* cr = cairo_create(m_image->Surface());
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        cairo_clip(cr);
        // SOURCE replaces the old pixels outright, so a translucent background does not blend over
        // the previous frame; views then draw with OVER.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, m_background.r, m_background.g, m_background.b, m_background.a);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        if (m_root) {
            // A full frame needs no culling; its one rectangle covers everything.
            Drawer d{cr, !full, 0, {}};
            d.damage.push_back({static_cast<double>(r.x), static_cast<double>(r.y), static_cast<double>(r.width),
                                static_cast<double>(r.height)});
            d.View(*m_root, CGAffineTransform::Scale(m_scale, m_scale), true);
            st.viewsDrawn += d.drawn;
        }
        cairo_destroy(cr);
    }
    // Flushes so readers of the surface's raw data see the drawing.
    cairo_surface_flush(m_image->Surface());
    return st;
}

void UICompositor::DrawTree(UIView& root, CGContext& context)
{
    if (!context.Cairo())
        return;
    cairo_matrix_t cm;
    cairo_get_matrix(context.Cairo(), &cm);
    Drawer d{context.Cairo(), false, 0, {}};
    // Cairo's xx, yx, xy, yy, x0, y0 are the a, b, c, d, tx, ty order. The Drawer leaves cairo's
    // matrix at whatever view it set last, so the caller's matrix is restored afterwards.
    d.View(root, CGAffineTransform{cm.xx, cm.yx, cm.xy, cm.yy, cm.x0, cm.y0}, true);
    cairo_set_matrix(context.Cairo(), &cm);
}

} // namespace lw::ui
