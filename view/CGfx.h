#pragma once
// Graphics helpers: placing and scaling views in "iso"
// coordinates (fractions of a view's bounds, centred, y up), rectangle
// subtraction, recolouring an image view, the blink function, date strings,
// a cached string splitter, block holders, the start-up splash, and the
// product's drawn pieces: colours, level images from the sampler's band
// levels, the logo and rounded shapes. Main thread unless said otherwise.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sys/ui/UIView.h"

namespace lw {

namespace CGfx {
// (u, v) of point p in rectangle r: u = (x - minX) / width - 0.5, v = 0.5 - (y - minY) / height.
ui::CGPoint IsoInv(ui::CGPoint p, const ui::CGRect& r);
// Puts the view's iso point (ax, ay) on the iso point (px, py) of ref (its
// parent when null). screenScale below 1.1 snaps the centre to pixels.
void SetPos(double ax, double ay, ui::UIView* view, double px, double py, ui::UIView* ref = nullptr,
            double screenScale = 2);
ui::CGRect CenterFrame(double cx, double cy, double w, double h);
ui::CGAffineTransform TransformScale(double s);
ui::CGAffineTransform TransformRotation(double turns);
// Scales the view to fit ('fill': to fill) its parent; returns the scale.
double CenterAndScaleToFitParent(ui::UIView* view, int32_t mode, double tolerance, double ax, double ay,
                                 bool safeArea = false);
// The part of a left over when b is cut away (side 0 above, 1 below, 2 left,
// 3 right of the intersection; negative: the largest of the four).
ui::CGRect CGRectSubtract(const ui::CGRect& a, const ui::CGRect& b, int side);
// Recolours the view's first image: 'grey', 'red', 'gree', 'blue', 'orig'.
void ChangeColor(ui::UIView* view, int32_t code);
} // namespace CGfx

// A block as the target of a timer or display tick.
class CBlockHolder {
public:
    explicit CBlockHolder(std::function<void()> block) : m_block(std::move(block)) {}
    void block() const
    {
        if (m_block)
            m_block();
    }
    std::function<void()> m_block;
};

template <typename Event>
class CBlockHolderWithEvent {
public:
    explicit CBlockHolderWithEvent(std::function<void(Event)> block) : m_block(std::move(block)) {}
    void block(Event e) const
    {
        if (m_block)
            m_block(e);
    }
    std::function<void(Event)> m_block;
};

// a when the fractional part of t is below 0.5, else b.
int32_t TimeFlash(double t, int32_t a, int32_t b);
std::string CurrentDateTimeForSort(); // "yyyy-MM-dd HH:mm:ss.SS"
std::string CurrentDateTimeForShow(); // "d MMM yyyy - HH:mm:ss", capitals
// The i-th component of s split at sep; nothing when there are not more than i.
std::optional<std::string> StringComponent(const std::string& s, int index, const std::string& sep);

// The full-screen splash: background colour, the logo centred (an image, or
// a view), a spinner that shows only when start-up takes about `delay`
// seconds or longer. Returned for the caller to fade and remove.
std::shared_ptr<ui::UIView> AddSplashScreen(ui::UIView* parent, const ui::UIColor& color,
                                            std::variant<std::shared_ptr<ui::UIImage>, std::shared_ptr<ui::UIView>> logo,
                                            double delay);

// ---- the product's drawn pieces --------------------------------------------

namespace CColors {
ui::UIColor Background();  // the panel background
ui::UIColor Accent();      // lamps and pointers
ui::UIColor Text();
// The colour of a band level v in [0, 1] (CViewMath::GetDBColor), opaque.
ui::UIColor Level(float v);
} // namespace CColors

// The sampler's level image: `width` columns by `bands` rows from `nrows`
// level rows of `bands` bytes (band 0 first), band 0 at the bottom. Fewer
// rows than columns interpolate between neighbouring rows; more rows than
// columns average the rows that fall into a column (rows straddling a
// border split in proportion). Only columns in [d, e) are painted; the
// others stay transparent. nullptr for an empty image.
std::shared_ptr<ui::UIImage> MakeLevelImage(const uint8_t* rows, int nrows, int bands, int width, int d, int e,
                                            double firstRowFraction = 0);

// The logo: a ring with a lark's wing stroke and the word LARKWELL below,
// in `color`, drawn into w x h points at scale.
std::shared_ptr<ui::UIImage> MakeLogoImage(double w, double h, double scale, const ui::UIColor& color);
// A rounded rectangle (radius in points) filled and optionally stroked.
std::shared_ptr<ui::UIImage> MakeRoundedRectImage(double w, double h, double radius, double scale,
                                                  const ui::UIColor& fill, const ui::UIColor& stroke = {},
                                                  double lineWidth = 0);
// A filled circle, optionally with a ring.
std::shared_ptr<ui::UIImage> MakeCircleImage(double diameter, double scale, const ui::UIColor& fill,
                                             const ui::UIColor& ring = {}, double lineWidth = 0);

} // namespace lw
