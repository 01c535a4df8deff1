#pragma once
// Draws a view tree with cairo into an offscreen image of the tree's size in
// points times a scale factor (1, 1.5, 2, 3 ...). The first frame draws
// everything; later frames redraw only the damage the tree recorded since
// (UIView::TakeDamage): those pixel rectangles are cleared to the background
// colour and the tree is drawn again clipped to them, skipping views that
// lie outside. The image serves tests, screenshots, plug-in editors and the
// SDL window, which uploads only the rectangles that changed.
// Main thread.

#include <memory>
#include <vector>

#include "sys/ui/UIView.h"

namespace lw::ui {

struct UIPixelRect {
    int x = 0, y = 0, width = 0, height = 0;
};

class UICompositor {
public:
    UICompositor(std::shared_ptr<UIView> root, CGSize points, double scale, UIColor background = {0, 0, 0, 1});

    void SetRoot(std::shared_ptr<UIView> root);
    const std::shared_ptr<UIView>& Root() const { return m_root; }
    void Resize(CGSize points, double scale);
    double ScaleFactor() const { return m_scale; }
    CGSize SizeInPoints() const { return m_points; }

    struct FrameStats {
        int rects = 0;          // pixel rectangles redrawn
        double pixels = 0;      // pixels redrawn
        int viewsDrawn = 0;     // views whose content was painted
        bool full = false;
    };
    // Redraws what changed since the last call (everything the first time).
    FrameStats Render();
    // Redraws everything.
    FrameStats RenderAll();
    // The rectangles the last Render redrew, in pixels.
    const std::vector<UIPixelRect>& LastRects() const { return m_lastRects; }

    // The frame buffer (premultiplied ARGB, scale = the scale factor).
    const std::shared_ptr<UIImage>& Image() const { return m_image; }
    bool WritePNG(const std::string& path) const { return m_image && m_image->WritePNG(path); }

    // Draws the tree of root into context with no damage culling (used for
    // drawing a view into an image, e.g. a touch mask).
    static void DrawTree(UIView& root, CGContext& context);

private:
    FrameStats Draw(const std::vector<UIPixelRect>& rects, bool full);

    std::shared_ptr<UIView> m_root;
    CGSize m_points;
    double m_scale = 1;
    UIColor m_background;
    std::shared_ptr<UIImage> m_image;
    bool m_needsFull = true;
    std::vector<UIPixelRect> m_lastRects;
};

} // namespace lw::ui
