#include "screen/CScopeView.h"

#include "sys/ui/CGContext.h"

#include <algorithm>

namespace lw {

CScopeView::CScopeView(const ui::CGRect& frame, int columns)
    : ui::UIView(frame), m_low(static_cast<size_t>(std::max(columns, 1)), 0.f), m_high(m_low)
{
    // The scope draws nothing that takes touches; the panel behind it does.
    SetUserInteractionEnabled(false);
}

void CScopeView::SetStrokes(const std::vector<float>& low, const std::vector<float>& high)
{
    const size_t n = std::min({low.size(), high.size(), m_low.size()});
    std::copy_n(low.begin(), n, m_low.begin());
    std::copy_n(high.begin(), n, m_high.begin());
    SetNeedsDisplay();
}

void CScopeView::Draw(ui::CGContext& context)
{
    const ui::CGRect b = Bounds();
    const double mid = b.y + b.height / 2, half = b.height / 2 - 2;
    const double step = b.width / static_cast<double>(m_low.size());
    // The designer's violet, as the drawing's designer panel uses it.
    context.SetColor({0.663, 0.545, 1.0, 0.9});
    context.SetLineWidth(std::max(1.0, step));
    context.BeginPath();
    for (size_t i = 0; i < m_low.size(); ++i) {
        const double x = b.x + (static_cast<double>(i) + 0.5) * step;
        const double lo = std::clamp(m_low[i], -1.f, 1.f), hi = std::clamp(m_high[i], -1.f, 1.f);
        // A flat column still shows a dot, so silence reads as a line.
        context.MoveTo(x, mid - hi * half - 0.5);
        context.LineTo(x, mid - lo * half + 0.5);
    }
    context.Stroke();
}

} // namespace lw
