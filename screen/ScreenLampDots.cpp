#include "screen/ScreenLampDots.h"

#include "sys/ui/CGContext.h"
#include "sys/ui/UIImage.h"
#include "view/CView.h"

#include <algorithm>
#include <cmath>

namespace lw {

namespace {

// Where the drawing puts a toggle's lamp ring, and its radius (points).
constexpr double kRingX = 12, kRingRadius = 3.5;

class LampDot : public ui::UIView {
public:
    explicit LampDot(ui::UIColor colour) : m_colour(colour) {}
    std::string ClassName() const override { return "CLampDot"; }
    bool DrawsContent() const override { return true; }
    void Draw(ui::CGContext& c) override
    {
        const ui::CGRect b = Bounds();
        // A soft halo, then the lit lamp filling the ring.
        c.BeginPath();
        c.AddEllipse(b);
        c.SetColor({m_colour.r, m_colour.g, m_colour.b, 0.25});
        c.Fill();
        c.BeginPath();
        c.AddEllipse(b.Inset(b.width / 2 - kRingRadius));
        c.SetColor(m_colour);
        c.Fill();
    }

private:
    ui::UIColor m_colour;
};

// The ring's colour from the button's own picture; nothing when the pixel
// there is not a coloured ring (a button without a lamp).
bool RingColour(const CView& view, ui::UIColor& colour)
{
    const auto& image = view.Image();
    const ui::CGRect b = view.Bounds();
    if (!image || b.width < 2 * kRingX || b.height < 4 * kRingRadius)
        return false;
    const int px = static_cast<int>((kRingX + kRingRadius) / b.width * image->PixelWidth());
    const int py = static_cast<int>(0.5 * image->PixelHeight());
    const std::vector<uint8_t> rgba = image->RGBA();
    const size_t i = (static_cast<size_t>(py) * static_cast<size_t>(image->PixelWidth()) + static_cast<size_t>(px)) * 4;
    if (i + 3 >= rgba.size())
        return false;
    const int r = rgba[i], g = rgba[i + 1], bl = rgba[i + 2];
    // A ring is saturated; the raised body around it is a dark grey.
    if (std::max({r, g, bl}) - std::min({r, g, bl}) < 60)
        return false;
    const double k = 255.0 / std::max({r, g, bl});
    colour = {std::min(1.0, r * k / 255), std::min(1.0, g * k / 255), std::min(1.0, bl * k / 255), 1};
    return true;
}

} // namespace

bool HasStateLayers(const CView& view)
{
    for (const CView* c : view.subCViews())
        if (c->m_ninames > 0 && (c->name() == "On" || c->name() == "Off"))
            return true;
    return false;
}

bool SetLampDot(CView& view, bool lit)
{
    ui::UIView* dot = nullptr;
    for (const auto& s : view.Subviews())
        if (s->ClassName() == "CLampDot")
            dot = s.get();
    if (!dot) {
        ui::UIColor colour;
        if (!lit || HasStateLayers(view) || !RingColour(view, colour))
            return false;
        auto made = std::make_shared<LampDot>(colour);
        const ui::CGRect b = view.Bounds();
        const double r = 2 * kRingRadius;
        made->SetFrame({b.x + kRingX - r, b.y + b.height / 2 - r, 2 * r, 2 * r});
        view.AddSubview(made);
        dot = made.get();
    }
    dot->SetHidden(!lit);
    return true;
}

} // namespace lw
