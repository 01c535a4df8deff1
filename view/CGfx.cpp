/*
 * Positions, scales and recolours views in iso coordinates, where (0, 0) is the centre of a
 * bounds, ±0.5 its edges and y grows upward. It also formats the current local time, splits
 * strings through a one-entry cache, and builds a splash screen whose spinner is driven by the
 * shared CAnimator. Level, logo and rounded-shape images are rendered through CXImage and
 * CGContext.
 */
#include "view/CGfx.h"

#include "view/CViewMath.h"
#include "sys/ui/CGContext.h"
#include "view/CAnimator.h"
#include "view/CView.h"
#include "view/CXImage.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <sys/time.h>

namespace lw {

using ui::CGPoint;
using ui::CGRect;

// Example: r = {0, 0, 100, 50} and p = (75, 10) give u = 0.75 - 0.5 = 0.25 and v = 0.5 - 0.2 =
// 0.3.
ui::CGPoint CGfx::IsoInv(CGPoint p, const CGRect& r)
{
    return {(p.x - r.MinX()) / r.width - 0.5, 0.5 - (p.y - r.MinY()) / r.height};
}

void CGfx::SetPos(double ax, double ay, ui::UIView* view, double px, double py, ui::UIView* ref, double screenScale)
{
    if (!view || !view->Superview())
        return;
    ui::UIView* parent = view->Superview();
    if (!ref)
        ref = parent;
    const CGRect rb = ref->Bounds();
    const CGPoint target = ref->ConvertPointToView({rb.MinX() + (px + 0.5) * rb.width, rb.MinY() + (0.5 - py) * rb.height},
                                                  parent);
    const CGRect f = view->Transform().ApplyToRect({0, 0, view->Frame().width, view->Frame().height});
    // With ax = 0.5 the centre lands half a width left of the target, which puts the right edge on
    // it; ay is added because iso y points up while view y points down.
    CGPoint c{target.x - ax * f.width, target.y + ay * f.height};
    if (screenScale < 1.1) {
        // At 1x, a centre on a half pixel for odd sizes and on a whole pixel for even sizes keeps
        // both edges on pixel borders: width 11 at x 20.3 becomes 20.5, with edges at 15 and 26.
        auto snap = [](double v, int size) { return size % 2 ? std::floor(v) + 0.5 : std::round(v); };
        c.x = snap(c.x, static_cast<int>(view->Bounds().width));
        c.y = snap(c.y, static_cast<int>(view->Bounds().height));
    }
    view->SetCenter(c);
}

CGRect CGfx::CenterFrame(double cx, double cy, double w, double h) { return {cx - w / 2, cy - h / 2, w, h}; }
ui::CGAffineTransform CGfx::TransformScale(double s) { return ui::CGAffineTransform::Scale(s, s); }
ui::CGAffineTransform CGfx::TransformRotation(double turns) { return ui::CGAffineTransform::Rotation(turns * 2 * M_PI); }

// The scale s is the larger axis ratio for 'fill' and the smaller one otherwise, and an axis whose
// own ratio lies within t of s takes that exact ratio. Parent 200x100 and view 100x60 give sx = 2
// and sy ≈ 1.667, so s = sy; with t = 0.2, |s/sx - 1| ≈ 0.167, so x stretches to 2. The view's iso
// point (ax, ay) then goes onto the same iso point of the parent.
double CGfx::CenterAndScaleToFitParent(ui::UIView* view, int32_t mode, double t, double ax, double ay, bool)
{
    if (!view || !view->Superview() || view->Bounds().IsEmpty())
        return 1;
    const CGRect pb = view->Superview()->Bounds();
    const double sx = pb.width / view->Bounds().width, sy = pb.height / view->Bounds().height;
    const double s = mode == CC(std::string("fill")) ? std::max(sx, sy) : std::min(sx, sy);
    view->SetTransform(ui::CGAffineTransform::Scale(std::fabs(s / sx - 1) < t ? sx : s, std::fabs(s / sy - 1) < t ? sy : s));
    SetPos(ax, ay, view, ax, ay, nullptr);
    return s;
}

// When a and b do not meet at all, a is returned whole. Otherwise each candidate is the band of a
// beyond one side of the intersection, spanning a's full width or height, with its origin
// truncated toward zero.
CGRect CGfx::CGRectSubtract(const CGRect& a, const CGRect& b, int side)
{
    const CGRect i = a.Intersection(b);
    if (i.IsEmpty() && !a.Intersects(b))
        return a;
    CGRect c[4] = {
        {a.x, a.y, a.width, i.y - a.y},             // above
        {a.x, i.MaxY(), a.width, a.MaxY() - i.MaxY()}, // below
        {a.x, a.y, i.x - a.x, a.height},            // left
        {i.MaxX(), a.y, a.MaxX() - i.MaxX(), a.height}, // right
    };
    for (auto& r : c)
        r.x = std::trunc(r.x), r.y = std::trunc(r.y);
    if (side >= 0 && side <= 3)
        return c[side];
    // With no valid side the largest area wins and ties go to the lower index. Subtracting b = {0,
    // 0, 30, 100} from a = {0, 0, 100, 100} leaves zero-area bands above, below and left, so the
    // right band {30, 0, 70, 100} is returned.
    int best = 0;
    for (int k = 1; k < 4; ++k)
        if (c[k].width * c[k].height > c[best].width * c[best].height)
            best = k;
    return c[best];
}

void CGfx::ChangeColor(ui::UIView* view, int32_t code)
{
    if (!view)
        return;
    // The highlighted image serves as the stored original. It is filled from the current image on
    // first use, so every recolour starts from the unchanged picture rather than from an earlier
    // result, and 'orig' restores it.
    if (!view->HighlightedImage())
        view->SetHighlightedImage(view->Image());
    const auto orig = view->HighlightedImage();
    if (!orig)
        return;
    if (code == CC(std::string("orig"))) {
        view->SetImage(orig);
        return;
    }
    CXImage x;
    x.Copy(*orig);
    if (code == CC(std::string("grey"))) {
        const float m[9] = {0.333f, 0.333f, 0.333f, 0.333f, 0.333f, 0.333f, 0.333f, 0.333f, 0.333f};
        x.ColorMux(m);
    } else if (code == CC(std::string("red")) || code == CC(std::string("gree")) || code == CC(std::string("blue"))) {
        float r, g, b, a;
        x.GetRGBA_Average(r, g, b, a);
        const int dominant = (b > r && b > g) ? 2 : (g > r && g > b) ? 1 : 0;
        const int want = code == CC(std::string("red")) ? 0 : code == CC(std::string("gree")) ? 1 : 2;
        // Rotating the channels carries the dominant one onto the wanted one. With red dominant
        // and green wanted, (0 + 1) % 3 matches, so the forward rotation moves old red into new
        // green; when the wanted channel is already dominant the copy stays unchanged.
        if (want == (dominant + 1) % 3) {
            // Forward: new (r, g, b) = old (b, r, g).
            const float m[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
            x.ColorMux(m);
        } else if (want == (dominant + 2) % 3) {
            // Backward: new (r, g, b) = old (g, b, r).
            const float m[9] = {0, 0, 1, 1, 0, 0, 0, 1, 0};
            x.ColorMux(m);
        }
    }
    view->SetImage(x.Image(static_cast<int>(std::lround(orig->Scale()))));
}

// Blinks once per unit of t: 3.2 gives a and 3.7 gives b. A negative t leaves a negative
// remainder, which always gives a.
int32_t TimeFlash(double t, int32_t a, int32_t b) { return std::fmod(t, 1.0) < 0.5 ? a : b; }

namespace {
// Formats local time through strftime and can append hundredths taken from the microseconds:
// 456789 µs gives ".45".
std::string Format(const char* fmt, bool hundredths)
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    tm local{};
    localtime_r(&tv.tv_sec, &local);
    char buf[64];
    std::strftime(buf, sizeof buf, fmt, &local);
    std::string s = buf;
    if (hundredths) {
        char h[8];
        std::snprintf(h, sizeof h, ".%02d", static_cast<int>(tv.tv_usec / 10000));
        s += h;
    }
    return s;
}
} // namespace

std::string CurrentDateTimeForSort() { return Format("%Y-%m-%d %H:%M:%S", true); }

std::string CurrentDateTimeForShow()
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    tm local{};
    localtime_r(&tv.tv_sec, &local);
    static const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d %s %d - %02d:%02d:%02d", local.tm_mday, kMonths[local.tm_mon],
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    return buf;
}

std::optional<std::string> StringComponent(const std::string& s, int index, const std::string& sep)
{
    // The last split is kept: walking through the parts of one long string
    // costs one split (compared by content here, there by identity).
    static std::string lastS, lastSep;
    static std::vector<std::string> parts;
    static bool valid = false;
    // A negative index or an empty separator gives nothing. Empty parts are kept: "a,,b" split at
    // "," gives "a", "", "b", and an empty s gives one empty part.
    if (index < 0 || sep.empty())
        return std::nullopt;
    if (!valid || s != lastS || sep != lastSep) {
        parts.clear();
        size_t i = 0;
        while (true) {
            const size_t j = s.find(sep, i);
            parts.push_back(s.substr(i, j == std::string::npos ? std::string::npos : j - i));
            if (j == std::string::npos)
                break;
            i = j + sep.size();
        }
        lastS = s, lastSep = sep, valid = true;
    }
    if (static_cast<size_t>(index) >= parts.size())
        return std::nullopt;
    return parts[static_cast<size_t>(index)];
}

// ---- splash -----------------------------------------------------------------

namespace {
// The activity indicator: an arc that turns on the display tick.
class CSpinner : public ui::UIView {
public:
    using ui::UIView::UIView;
    std::string ClassName() const override { return "CSpinner"; }
    bool DrawsContent() const override { return true; }
    // Strokes 4.5 radians of a circle whose radius is 0.4 of the width, starting at m_phase, so
    // advancing the phase turns the arc.
    void Draw(ui::CGContext& c) override
    {
        const CGRect b = Bounds();
        c.SetColor({1, 1, 1, 1});
        c.SetLineWidth(std::max(1.0, b.width / 10));
        c.BeginPath();
        c.AddArc(b.MidX(), b.MidY(), b.width * 0.4, m_phase, m_phase + 4.5);
        c.Stroke();
    }
    float m_alpha = 0;
    double m_phase = 0;
};
} // namespace

std::shared_ptr<ui::UIView> AddSplashScreen(ui::UIView* parent, const ui::UIColor& color,
                                            std::variant<std::shared_ptr<ui::UIImage>, std::shared_ptr<ui::UIView>> logo,
                                            double delay)
{
    // The splash covers the parent's bounds, and without a logo the bare splash is returned. The
    // logo is centred on the splash. A square spinner, a quarter of the logo height but at least
    // 16 on a side, is centred a quarter of the logo height below the logo's bottom edge, at iso y
    // -0.75.
    if (!parent)
        return nullptr;
    auto splash = std::make_shared<ui::UIView>(parent->Bounds());
    splash->SetBackgroundColor(color);
    parent->AddSubview(splash); // frontmost
    std::shared_ptr<ui::UIView> logoView;
    if (auto* img = std::get_if<std::shared_ptr<ui::UIImage>>(&logo); img && *img) {
        logoView = std::make_shared<ui::UIView>(CGRect{0, 0, (*img)->Size().width, (*img)->Size().height});
        logoView->SetImage(*img);
    } else if (auto* v = std::get_if<std::shared_ptr<ui::UIView>>(&logo); v && *v) {
        logoView = *v;
    }
    if (!logoView)
        return splash;
    splash->AddSubview(logoView);
    logoView->SetTag(CC(std::string("logo")));
    CGfx::SetPos(0, 0, logoView.get(), 0, 0, nullptr);
    const double side = std::max(16.0, logoView->Frame().height / 4);
    auto spinner = std::make_shared<CSpinner>(CGRect{0, 0, side, side});
    spinner->SetTag(CC(std::string("spin")));
    logoView->AddSubview(spinner);
    CGfx::SetPos(0, 0, spinner.get(), 0, -0.75, nullptr);
    // Alpha -1000 -> 1 over the delay: visible only in the last 1/1001 of it.
    spinner->m_alpha = -1000;
    spinner->SetAlpha(0);
    CSpinner* sp = spinner.get();
    std::weak_ptr<ui::UIView> weak = spinner;
    // The step runs on every tick. It clamps the alpha to 0 until the alpha turns positive and
    // advances the phase by 0.2, so the arc keeps turning. The weak pointer keeps the raw pointer
    // from being used once the spinner is gone, and curve 0 is linear.
    CAnimator::Get().Start(&sp->m_alpha, [sp, weak](float a) {
        if (weak.expired())
            return;
        sp->SetAlpha(std::max(0.f, a));
        sp->m_phase += 0.2;
        sp->SetNeedsDisplay();
    }, 1, static_cast<float>(delay), 0);
    return splash;
}

// ---- drawn pieces -------------------------------------------------------------

ui::UIColor CColors::Background() { return {0.07, 0.08, 0.11, 1}; }
ui::UIColor CColors::Accent() { return {1.0, 0.55, 0.1, 1}; }
ui::UIColor CColors::Text() { return {0.92, 0.93, 0.95, 1}; }
ui::UIColor CColors::Level(float v)
{
    float r, g, b;
    CViewMath::GetDBColor(v, r, g, b);
    return {r, g, b, 1};
}

std::shared_ptr<ui::UIImage> MakeLevelImage(const uint8_t* rows, int nrows, int bands, int width, int d, int e,
                                            double firstRowFraction)
{
    // Rejects empty or oversized input. d and e are then clamped into [0, width], and an empty
    // range returns an image with no column painted.
    if (!rows || nrows <= 0 || bands <= 0 || width <= 0 || width > ui::UIImage::kMaxSide || bands > 4096)
        return nullptr;
    d = std::clamp(d, 0, width), e = std::clamp(e, 0, width);
    CXImage img;
    img.Create(width, bands, 1);
    if (d >= e)
        return img.Image();
    // Each painted column maps to a span of rpp source rows. When rpp is 1 or less, the column
    // centre, shifted by firstRowFraction, is interpolated between two rows: 4 rows over 8 columns
    // gives rpp 0.5, and column 3 lands at 1.25, which is 75% of row 1 plus 25% of row 2.
    const double rpp = static_cast<double>(nrows) / (e - d); // rows per painted pixel
    std::vector<double> col(static_cast<size_t>(bands));
    for (int i = d; i < e; ++i) {
        std::fill(col.begin(), col.end(), 0.0);
        const int k = i - d;
        if (rpp <= 1) {
            double pos = (k + 0.5) * rpp + firstRowFraction - 0.5;
            pos = std::clamp(pos, 0.0, static_cast<double>(nrows - 1));
            const int r0 = static_cast<int>(std::floor(pos));
            const int r1 = std::min(r0 + 1, nrows - 1);
            const double w = pos - r0;
            for (int b = 0; b < bands; ++b)
                col[static_cast<size_t>(b)] = (1 - w) * rows[static_cast<size_t>(r0) * bands + b] +
                                              w * rows[static_cast<size_t>(r1) * bands + b];
        } else {
            // When rpp is above 1, the column covers rows [a0, a1) and each row is weighted by its
            // overlap. 10 rows over 4 columns gives rpp 2.5; column 1 covers 2.5 to 5, so row 2
            // weighs 0.5, rows 3 and 4 weigh 1 each, and the total is divided by their sum, 2.5.
            const double a0 = k * rpp, a1 = (k + 1) * rpp;
            double wsum = 0;
            for (int r = static_cast<int>(std::floor(a0)); r < std::min(nrows, static_cast<int>(std::ceil(a1))); ++r) {
                const double w = std::min<double>(r + 1, a1) - std::max<double>(r, a0);
                if (w <= 0)
                    continue;
                wsum += w;
                for (int b = 0; b < bands; ++b)
                    col[static_cast<size_t>(b)] += w * rows[static_cast<size_t>(r) * bands + b];
            }
            for (double& v : col)
                v /= std::max(wsum, 1e-9);
        }
        for (int b = 0; b < bands; ++b) {
            // Bytes map to [0, 1] by dividing by 255, and band b goes to row bands - 1 - b, so
            // band 0 is the bottom row.
            const ui::UIColor c = CColors::Level(static_cast<float>(col[static_cast<size_t>(b)] / 255.0));
            img.SetRGBA(i, bands - 1 - b, static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b), 1);
        }
    }
    return img.Image();
}

std::shared_ptr<ui::UIImage> MakeLogoImage(double w, double h, double scale, const ui::UIColor& color)
{
    // The bitmap has ceil(w * scale) by ceil(h * scale) pixels. The ring's radius is 0.4 of the
    // smaller of w and 0.7h, centred at 38% of the height, and the lettering sits in a band
    // starting at 78% of the height, at 14% of the height.
    auto img = ui::UIImage::Create(static_cast<int>(std::ceil(w * scale)), static_cast<int>(std::ceil(h * scale)), scale);
    if (!img)
        return nullptr;
    ui::CGContext c(img);
    const double r = std::min(w, h * 0.7) * 0.4;
    const double cx = w / 2, cy = h * 0.38;
    c.SetColor(color);
    c.SetLineWidth(std::max(1.0, r * 0.12));
    c.BeginPath();
    c.AddArc(cx, cy, r, 0, 2 * M_PI);
    c.Stroke();
    // The wing: two sweeping strokes inside the ring.
    c.BeginPath();
    c.MoveTo(cx - r * 0.6, cy + r * 0.2);
    c.LineTo(cx, cy - r * 0.45);
    c.LineTo(cx + r * 0.6, cy + r * 0.2);
    c.MoveTo(cx - r * 0.3, cy + r * 0.45);
    c.LineTo(cx, cy + r * 0.1);
    c.LineTo(cx + r * 0.3, cy + r * 0.45);
    c.Stroke();
    c.DrawText("LARKWELL", "LWF-Bold", h * 0.14, {0, h * 0.78, w, h * 0.18}, ui::UITextAlignment::Center, color);
    return img;
}

std::shared_ptr<ui::UIImage> MakeRoundedRectImage(double w, double h, double radius, double scale,
                                                  const ui::UIColor& fill, const ui::UIColor& stroke, double lineWidth)
{
    auto img = ui::UIImage::Create(static_cast<int>(std::ceil(w * scale)), static_cast<int>(std::ceil(h * scale)), scale);
    if (!img)
        return nullptr;
    ui::CGContext c(img);
    // The inset of half the line width keeps the stroke, which is centred on the path, inside the
    // image. The fill is always drawn; the stroke is drawn only with a positive width and a colour
    // that is not clear.
    const double inset = lineWidth / 2;
    const CGRect r{inset, inset, w - 2 * inset, h - 2 * inset};
    c.SetColor(fill);
    c.BeginPath();
    c.AddRoundedRect(r, radius);
    c.Fill();
    if (lineWidth > 0 && !stroke.IsClear()) {
        c.SetColor(stroke);
        c.SetLineWidth(lineWidth);
        c.BeginPath();
        c.AddRoundedRect(r, radius);
        c.Stroke();
    }
    return img;
}

std::shared_ptr<ui::UIImage> MakeCircleImage(double diameter, double scale, const ui::UIColor& fill,
                                             const ui::UIColor& ring, double lineWidth)
{
    return MakeRoundedRectImage(diameter, diameter, diameter / 2, scale, fill, ring, lineWidth);
}

} // namespace lw
