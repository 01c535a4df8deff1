#pragma once
// A layer's own drawing as rendered pixels, and how the exporter keeps it:
// as one PNG, or, when it is sparse (captions and rules scattered over a
// panel), as pieces cut to its ink, since what a screen holds in memory is
// mostly its large pictures and most of a panel's own drawing is
// transparent.

#include <cairo.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace lw::screen {

// One artwork group rendered into the pixel rectangle (x0, y0)-(x0 + width,
// y0 + height) of the drawing at a scale.
struct Art {
    cairo_surface_t* surface = nullptr;
    int x0 = 0, y0 = 0, width = 0, height = 0;
    Art() = default;
    Art(const Art&) = delete;
    Art& operator=(const Art&) = delete;
    ~Art()
    {
        if (surface)
            cairo_surface_destroy(surface);
    }
    uint32_t Pixel(int x, int y) const
    {
        uint32_t p;
        std::memcpy(&p, cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface) + 4 * x, 4);
        return p;
    }
    bool Ink(int x, int y) const { return (Pixel(x, y) >> 24) != 0; }
};

// A rectangle of pixels of an Art, in its own coordinates.
struct Piece {
    int x0, y0, x1, y1;
    long Area() const { return long(x1 - x0) * (y1 - y0); }
};

// PNG bytes of a piece: none when it is all transparent, and a tiny image
// when it is one flat colour (views stretch their image to fit).
std::vector<uint8_t> Encode(const Art& art, const Piece& r);

// The ink of r as pieces between its empty bands at least gap pixels wide,
// cut again (at most depth times) until each piece is mostly ink or small.
void Cut(const Art& art, Piece r, int gap, int depth, std::vector<Piece>& out);

} // namespace lw::screen
