/*
 * A CPU RGBA pixel buffer. Create or Copy fills it, the per-pixel and whole-buffer methods read
 * and recolour the bytes in place, and Image or Draw hand the bytes to the platform image and
 * drawing context. Create keeps the allocation when the pixel size is unchanged.
 */
#include "view/CXImage.h"

#include <algorithm>
#include <cmath>

namespace lw {

void CXImage::Create(int w, int h, int s)
{
    s = std::max(1, s);
    const int pw = std::max(0, w) * s, ph = std::max(0, h) * s;
    // The buffer is reallocated only for a new pixel size. A size of zero or above kMaxSide leaves
    // it empty with width and height 0. Create(10, 5, 2) gives 20 by 10 pixels, 800 bytes.
    if (pw != width || ph != height) {
        Release();
        width = pw, height = ph;
        if (pw > 0 && ph > 0 && pw <= ui::UIImage::kMaxSide && ph <= ui::UIImage::kMaxSide)
            data.assign(static_cast<size_t>(pw) * ph * 4, 0);
        else
            width = height = 0;
    }
    scale = s;
    std::fill(data.begin(), data.end(), 0);
}

void CXImage::Copy(const ui::UIImage& image)
{
    const int s = std::max(1, static_cast<int>(std::lround(image.Scale())));
    Release();
    width = image.PixelWidth(), height = image.PixelHeight(), scale = s;
    data = image.RGBA(); // already straight alpha: drawn and divided by alpha
}

void CXImage::Release()
{
    data.clear();
    data.shrink_to_fit();
    width = height = 0;
    scale = 1;
}

void CXImage::GetRGBA(int x, int y, float& r, float& g, float& b, float& a) const
{
    // x must be in [0, width) and y in [0, height); neither is checked.
    const uint8_t* p = &data[(static_cast<size_t>(y) * width + x) * 4];
    r = p[0] / 255.f, g = p[1] / 255.f, b = p[2] / 255.f, a = p[3] / 255.f;
}

void CXImage::SetRGBA(int x, int y, float r, float g, float b, float a)
{
    uint8_t* p = &data[(static_cast<size_t>(y) * width + x) * 4];
    // Each channel is clamped to [0, 1] and rounded, so 0.5 stores 128.
    auto q = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
    p[0] = q(r), p[1] = q(g), p[2] = q(b), p[3] = q(a);
}

void CXImage::GetRGBA_Average(float& r, float& g, float& b, float& a) const
{
    double sa = 0, sr = 0, sg = 0, sb = 0;
    for (size_t i = 0; i + 3 < data.size(); i += 4) {
        const double al = data[i + 3] / 255.0;
        sa += al;
        sr += al * data[i] / 255.0, sg += al * data[i + 1] / 255.0, sb += al * data[i + 2] / 255.0;
    }
    // Colour is the alpha-weighted mean divided by at least 1, so a nearly transparent buffer
    // comes out darker: a single red pixel at alpha 0.5 gives r 0.5. Alpha is the mean over all
    // pixels.
    const double div = std::max(sa, 1.0);
    r = static_cast<float>(sr / div), g = static_cast<float>(sg / div), b = static_cast<float>(sb / div);
    const double n = static_cast<double>(width) * height;
    a = n > 0 ? static_cast<float>(sa / n) : 0.f;
}

void CXImage::MultiplyByAlpha()
{
    for (size_t i = 0; i + 3 < data.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            data[i + c] = static_cast<uint8_t>((data[i + c] * data[i + 3] + 127) / 255);
}

void CXImage::DivideByAlpha()
{
    for (size_t i = 0; i + 3 < data.size(); i += 4) {
        const int a = data[i + 3];
        for (int c = 0; c < 3; ++c)
            data[i + c] = a == 0 ? 0 : static_cast<uint8_t>(std::min(255, (data[i + c] * 255 + a / 2) / a));
    }
}

void CXImage::ColorMux(const float m[9])
{
    for (size_t i = 0; i + 3 < data.size(); i += 4) {
        const float r = data[i] / 255.f, g = data[i + 1] / 255.f, b = data[i + 2] / 255.f;
        // Alpha is kept as it is, and {1,0,0, 0,1,0, 0,0,1} leaves the colours unchanged.
        const float out[3] = {r * m[0] + g * m[3] + b * m[6], r * m[1] + g * m[4] + b * m[7],
                              r * m[2] + g * m[5] + b * m[8]};
        for (int c = 0; c < 3; ++c)
            data[i + c] = static_cast<uint8_t>(std::lround(std::clamp(out[c], 0.f, 1.f) * 255));
    }
}

std::vector<uint8_t> CXImage::Mask() const
{
    const int rowBytes = (width + 7) / 8;
    std::vector<uint8_t> m(static_cast<size_t>(rowBytes) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (data[(static_cast<size_t>(y) * width + x) * 4 + 3] > 15)
                m[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<uint8_t>(1 << (x % 8));
    return m;
}

std::shared_ptr<ui::UIImage> CXImage::Image(int s) const
{
    if (data.empty())
        return nullptr;
    return ui::UIImage::FromRGBA(data.data(), width, height, width * 4, s == 0 ? scale : s);
}

std::shared_ptr<ui::UIImage> CXImage::Image(int x0, int y0, int x1, int y1, int s) const
{
    x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, width), y1 = std::min(y1, height);
    if (data.empty() || x1 <= x0 || y1 <= y0)
        return nullptr;
    // The row stride stays at the full buffer's width*4, so the image reads the rectangle in place
    // from the larger buffer.
    return ui::UIImage::FromRGBA(&data[(static_cast<size_t>(y0) * width + x0) * 4], x1 - x0, y1 - y0, width * 4,
                                 s == 0 ? scale : s);
}

void CXImage::Draw(const std::function<void(ui::CGContext&)>& fn)
{
    auto img = Image();
    if (!img)
        return;
    {
        ui::CGContext ctx(img);
        fn(ctx);
    }
    data = img->RGBA();
}

} // namespace lw
