/*
 * Wraps a cairo context in a small drawing API. Each call first checks that a context exists, then
 * forwards to cairo, adding argument clamping, save/restore brackets and text placement where
 * needed. The image constructor creates and owns a context on the image's surface, pre-scaled so
 * callers draw in points. The borrowing constructor takes a context it never destroys. Fonts come
 * from CFonts by name, and both text calls restore the cairo state, so a font choice never leaks
 * into later drawing.
 */
#include "sys/ui/CGContext.h"

#include "sys/ui/CFonts.h"

#include <cairo.h>

#include <cmath>

namespace lw::ui {

// m_owned is set only here, and m_image keeps the surface alive until the destructor flushes it.
// With a null image m_cr stays null, and every method below then does nothing.
CGContext::CGContext(const std::shared_ptr<UIImage>& image) : m_owned(true), m_image(image)
{
    if (image) {
        m_cr = cairo_create(image->Surface());
        cairo_scale(m_cr, image->Scale(), image->Scale());
    }
}

CGContext::CGContext(cairo_t* cr) : m_cr(cr) {}

CGContext::~CGContext()
{
    // The context is destroyed before the surface is flushed, so all drawing has reached the
    // image's pixels before anyone reads them. A borrowed context is left to its owner.
    if (m_owned && m_cr) {
        cairo_destroy(m_cr);
        cairo_surface_flush(m_image->Surface());
    }
}

// Guards void methods against a missing context, such as one built from a null image.
#define LW_CR if (!m_cr) return

void CGContext::Save() { LW_CR; cairo_save(m_cr); }
void CGContext::Restore() { LW_CR; cairo_restore(m_cr); }
void CGContext::Translate(double x, double y) { LW_CR; cairo_translate(m_cr, x, y); }
void CGContext::Scale(double sx, double sy) { LW_CR; cairo_scale(m_cr, sx, sy); }
void CGContext::Rotate(double radians) { LW_CR; cairo_rotate(m_cr, radians); }
void CGContext::ClipToRect(const CGRect& r)
{
    LW_CR;
    cairo_rectangle(m_cr, r.x, r.y, r.width, r.height);
    cairo_clip(m_cr);
}
void CGContext::SetColor(const UIColor& c) { LW_CR; cairo_set_source_rgba(m_cr, c.r, c.g, c.b, c.a); }
void CGContext::SetLineWidth(double w) { LW_CR; cairo_set_line_width(m_cr, w); }
void CGContext::BeginPath() { LW_CR; cairo_new_path(m_cr); }
void CGContext::MoveTo(double x, double y) { LW_CR; cairo_move_to(m_cr, x, y); }
void CGContext::LineTo(double x, double y) { LW_CR; cairo_line_to(m_cr, x, y); }
void CGContext::ClosePath() { LW_CR; cairo_close_path(m_cr); }
void CGContext::AddRect(const CGRect& r) { LW_CR; cairo_rectangle(m_cr, r.x, r.y, r.width, r.height); }

void CGContext::AddRoundedRect(const CGRect& r, double radius)
{
    LW_CR;
    // Clamps radius to between 0 and half the shorter side. A 40 by 20 rect with radius 15 gets
    // 10, so the end arcs meet and the short sides vanish. A negative radius becomes 0 and adds a
    // plain rectangle.
    radius = std::max(0.0, std::min(radius, std::min(r.width, r.height) / 2));
    if (radius <= 0) {
        AddRect(r);
        return;
    }
    const double x0 = r.x, y0 = r.y, x1 = r.MaxX(), y1 = r.MaxY();
    // A new sub-path keeps the first arc from being joined by a line to the current point. The
    // four quarter arcs run clockwise from the top-right corner, and cairo_arc adds the straight
    // edge between each pair.
    cairo_new_sub_path(m_cr);
    cairo_arc(m_cr, x1 - radius, y0 + radius, radius, -M_PI / 2, 0);
    cairo_arc(m_cr, x1 - radius, y1 - radius, radius, 0, M_PI / 2);
    cairo_arc(m_cr, x0 + radius, y1 - radius, radius, M_PI / 2, M_PI);
    cairo_arc(m_cr, x0 + radius, y0 + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(m_cr);
}

void CGContext::AddEllipse(const CGRect& r)
{
    LW_CR;
    if (r.IsEmpty())
        return;
    // A unit circle drawn under a scale of half the width and half the height gives the ellipse.
    // Restore undoes the transform, but the path keeps its shape, so a later stroke uses the
    // normal line width.
    cairo_save(m_cr);
    cairo_translate(m_cr, r.MidX(), r.MidY());
    cairo_scale(m_cr, r.width / 2, r.height / 2);
    cairo_new_sub_path(m_cr);
    cairo_arc(m_cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(m_cr);
    cairo_restore(m_cr);
}

void CGContext::AddArc(double cx, double cy, double radius, double a0, double a1)
{
    LW_CR;
    cairo_arc(m_cr, cx, cy, radius, a0, a1);
}

void CGContext::SetRoundCaps(bool round)
{
    LW_CR;
    cairo_set_line_cap(m_cr, round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(m_cr, round ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
}

void CGContext::Fill() { LW_CR; cairo_fill(m_cr); }
void CGContext::Stroke() { LW_CR; cairo_stroke(m_cr); }

void CGContext::FillRect(const CGRect& r, const UIColor& c)
{
    LW_CR;
    SetColor(c);
    AddRect(r);
    cairo_fill(m_cr);
}

void CGContext::ClearRect(const CGRect& r, const UIColor& c)
{
    LW_CR;
    cairo_save(m_cr);
    // The SOURCE operator replaces pixels, alpha included, instead of blending, so a clear colour
    // leaves them transparent. Restore puts the operator back.
    cairo_set_operator(m_cr, CAIRO_OPERATOR_SOURCE);
    FillRect(r, c);
    cairo_restore(m_cr);
}

void CGContext::FillLinearGradient(const CGRect& r, const UIColor& top, const UIColor& bottom)
{
    LW_CR;
    // The gradient varies along y only, from r.y to r.MaxY(). It stays the source after return, so
    // later fills use it until SetColor is called.
    cairo_pattern_t* p = cairo_pattern_create_linear(0, r.y, 0, r.MaxY());
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(m_cr, p);
    AddRect(r);
    cairo_fill(m_cr);
    cairo_pattern_destroy(p);
}

void CGContext::DrawImage(const UIImage& image, const CGRect& r, double alpha)
{
    LW_CR;
    if (r.IsEmpty())
        return;
    cairo_save(m_cr);
    cairo_rectangle(m_cr, r.x, r.y, r.width, r.height);
    cairo_clip(m_cr);
    cairo_translate(m_cr, r.x, r.y);
    // Maps image pixels onto r: a 200-pixel-wide image in a 100-point-wide r gets an x scale of
    // 0.5. PAD extends the edge pixels, so filtered edges do not fade into transparency.
    cairo_scale(m_cr, r.width / image.PixelWidth(), r.height / image.PixelHeight());
    cairo_set_source_surface(m_cr, image.Surface(), 0, 0);
    cairo_pattern_set_extend(cairo_get_source(m_cr), CAIRO_EXTEND_PAD);
    cairo_paint_with_alpha(m_cr, alpha);
    cairo_restore(m_cr);
}

namespace {
bool SetFont(cairo_t* cr, const std::string& font, double size)
{
    // Unknown names already fall back inside CFonts::Face, so this fails only when no font file
    // was found.
    cairo_font_face_t* face = CFonts::Face(font);
    if (!face)
        return false;
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, size);
    return true;
}
} // namespace

void CGContext::DrawText(const std::string& text, const std::string& font, double size, const CGRect& r,
                         UITextAlignment align, const UIColor& color)
{
    LW_CR;
    // The negated comparison also rejects a NaN size.
    if (text.empty() || !(size > 0))
        return;
    cairo_save(m_cr);
    if (!SetFont(m_cr, font, size)) {
        cairo_restore(m_cr);
        return;
    }
    cairo_text_extents_t te;
    cairo_font_extents_t fe;
    cairo_text_extents(m_cr, text.c_str(), &te);
    cairo_font_extents(m_cr, &fe);
    double x = r.x;
    // Uses the advance, not the ink width. A 100-wide r at x 0 with an advance of 40 centres at x
    // 30.
    if (align == UITextAlignment::Center)
        x = r.MidX() - te.x_advance / 2;
    else if (align == UITextAlignment::Right)
        x = r.MaxX() - te.x_advance;
    // Centres the ascent-to-descent box on r. With MidY 20, ascent 10 and descent 3, the baseline
    // is at 23.5.
    const double y = r.MidY() + (fe.ascent - fe.descent) / 2;
    cairo_set_source_rgba(m_cr, color.r, color.g, color.b, color.a);
    cairo_move_to(m_cr, x, y);
    cairo_show_text(m_cr, text.c_str());
    cairo_restore(m_cr);
}

double CGContext::TextWidth(const std::string& text, const std::string& font, double size)
{
    if (!m_cr)
        return 0;
    // Save/restore keeps the font from leaking. The width is 0 with no context or no font.
    cairo_save(m_cr);
    double w = 0;
    if (SetFont(m_cr, font, size)) {
        cairo_text_extents_t te;
        cairo_text_extents(m_cr, text.c_str(), &te);
        w = te.x_advance;
    }
    cairo_restore(m_cr);
    return w;
}

} // namespace lw::ui
