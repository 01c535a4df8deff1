#pragma once
// An immutable-looking bitmap with a scale (pixels per point), standing in
// for the platform image. Pixels live in a cairo image surface (premultiplied
// ARGB, native endian); callers above sys/ never see cairo: they read and
// write straight-alpha RGBA bytes. Decoding: PNG (all the layer images are
// PNG). Main thread, or one thread at a time per image.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sys/ui/UIGeometry.h"

typedef struct _cairo_surface cairo_surface_t;

namespace lw::ui {

class UIImage {
public:
    ~UIImage();
    UIImage(const UIImage&) = delete;
    UIImage& operator=(const UIImage&) = delete;

    // A transparent image of pw x ph pixels; nullptr for absurd sizes
    // (either side 0 or above kMaxSide pixels).
    static std::shared_ptr<UIImage> Create(int pw, int ph, double scale);
    // Decodes PNG bytes; nullptr when they are not a readable PNG.
    static std::shared_ptr<UIImage> FromPNG(const uint8_t* bytes, size_t n, double scale);
    static std::shared_ptr<UIImage> FromPNGFile(const std::string& path, double scale);
    // From straight-alpha RGBA rows (stride bytes apart).
    static std::shared_ptr<UIImage> FromRGBA(const uint8_t* rgba, int pw, int ph, int stride, double scale);

    static constexpr int kMaxSide = 16384;
    // Decoded images above this many pixels are refused (64 M, 256 MB).
    static constexpr uint64_t kMaxPixels = 64ull << 20;

    int PixelWidth() const { return m_pw; }
    int PixelHeight() const { return m_ph; }
    double Scale() const { return m_scale; }
    // Size in points.
    CGSize Size() const { return {m_pw / m_scale, m_ph / m_scale}; }

    // Straight-alpha RGBA bytes, rows from the top, 4 * width bytes a row.
    std::vector<uint8_t> RGBA() const;
    // Replaces the pixels with straight-alpha RGBA rows of this image's size.
    void SetRGBA(const uint8_t* rgba, int stride);
    // A copy of the pixel rectangle (clipped to the image); nullptr when empty.
    std::shared_ptr<UIImage> SubImage(int x, int y, int w, int h) const;
    std::shared_ptr<UIImage> WithScale(double scale) const;

    bool WritePNG(const std::string& path) const;
    std::vector<uint8_t> EncodePNG() const;

    // sys/ui internals (compositor, drawing context).
    cairo_surface_t* Surface() const { return m_surface; }
    static std::shared_ptr<UIImage> Adopt(cairo_surface_t* surface, double scale);

private:
    UIImage() = default;
    cairo_surface_t* m_surface = nullptr;
    int m_pw = 0, m_ph = 0;
    double m_scale = 1;
};

} // namespace lw::ui
