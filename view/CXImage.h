#pragma once
// CXImage: a CPU pixel buffer for making and recolouring
// images: straight-alpha RGBA bytes, rows from the top, with the scale an
// image made from it gets. Kept across Create calls of the same size, so an
// image redrawn every frame is not reallocated. One thread at a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "sys/ui/CGContext.h"
#include "sys/ui/UIImage.h"

namespace lw {

class CXImage {
public:
    int width = 0, height = 0, scale = 1;
    std::vector<uint8_t> data; // width * height * 4, straight alpha

    // Pixel size (w * s, h * s); cleared to transparent black in every case.
    void Create(int w, int h, int s);
    // A copy of image's pixels (point size and scale kept).
    void Copy(const ui::UIImage& image);
    void Release();
    bool Empty() const { return data.empty(); }

    void GetRGBA(int x, int y, float& r, float& g, float& b, float& a) const;
    void SetRGBA(int x, int y, float r, float g, float b, float a);
    void GetRGBA_Average(float& r, float& g, float& b, float& a) const;
    void MultiplyByAlpha();
    void DivideByAlpha();
    // r' = r m0 + g m3 + b m6, g' = r m1 + g m4 + b m7, b' = r m2 + g m5 + b m8.
    void ColorMux(const float m[9]);
    // One bit per pixel, rows of ceil(width / 8) bytes, set where alpha > 15.
    std::vector<uint8_t> Mask() const;
    // An image of the whole buffer (s = 0: the buffer's scale); nullptr when empty.
    std::shared_ptr<ui::UIImage> Image(int s = 0) const;
    // An image of the pixel rectangle [x0, x1) x [y0, y1); nullptr when empty.
    std::shared_ptr<ui::UIImage> Image(int x0, int y0, int x1, int y1, int s) const;
    // Draws into the buffer with a drawing context in points.
    void Draw(const std::function<void(ui::CGContext&)>& fn);
};

} // namespace lw
