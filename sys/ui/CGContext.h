#pragma once
// A drawing context over cairo, standing in for the platform's bitmap and
// view contexts: paths (rectangles, rounded rectangles, arcs, lines),
// fills and strokes in a colour, images, and text in the product's fonts.
// Either draws into a UIImage (CGContext(image)) or is lent by the
// compositor to UIView::Draw. Coordinates in points. One thread at a time.

#include <memory>
#include <string>

#include "sys/ui/UIGeometry.h"
#include "sys/ui/UIImage.h"

typedef struct _cairo cairo_t;

namespace lw::ui {

enum class UITextAlignment { Left, Center, Right };

class CGContext {
public:
    // Draws into image, one point = image->Scale() pixels.
    explicit CGContext(const std::shared_ptr<UIImage>& image);
    // Borrows cr (the compositor).
    explicit CGContext(cairo_t* cr);
    ~CGContext();
    CGContext(const CGContext&) = delete;
    CGContext& operator=(const CGContext&) = delete;

    void Save();
    void Restore();
    void Translate(double x, double y);
    void Scale(double sx, double sy);
    void Rotate(double radians);
    void ClipToRect(const CGRect& r);

    void SetColor(const UIColor& c);
    void SetLineWidth(double w);
    // Round line ends (and joins) instead of square ones.
    void SetRoundCaps(bool round);
    void BeginPath();
    void MoveTo(double x, double y);
    void LineTo(double x, double y);
    void ClosePath();
    void AddRect(const CGRect& r);
    void AddRoundedRect(const CGRect& r, double radius);
    void AddEllipse(const CGRect& r);
    void AddArc(double cx, double cy, double radius, double a0, double a1);
    void Fill();
    void Stroke();
    void FillRect(const CGRect& r, const UIColor& c);
    // Replaces the pixels of r with c (transparent when c is clear).
    void ClearRect(const CGRect& r, const UIColor& c = {});
    // A vertical linear gradient from top colour to bottom colour over r.
    void FillLinearGradient(const CGRect& r, const UIColor& top, const UIColor& bottom);
    void DrawImage(const UIImage& image, const CGRect& r, double alpha = 1);

    // Text in one of the registered fonts (CFonts), single line, baseline
    // placed so that the line is centred vertically in r.
    void DrawText(const std::string& text, const std::string& font, double size, const CGRect& r,
                  UITextAlignment align, const UIColor& color);
    // Advance width of text in points.
    double TextWidth(const std::string& text, const std::string& font, double size);

    cairo_t* Cairo() const { return m_cr; }

private:
    cairo_t* m_cr = nullptr;
    bool m_owned = false;
    std::shared_ptr<UIImage> m_image;
};

} // namespace lw::ui
