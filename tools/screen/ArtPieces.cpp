#include "tools/screen/ArtPieces.h"

namespace lw::screen {

namespace {

cairo_status_t AppendPng(void* closure, const unsigned char* data, unsigned int length)
{
    auto* v = static_cast<std::vector<uint8_t>*>(closure);
    v->insert(v->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// The piece shrunk to the pixels that carry ink; empty when none do.
Piece Trim(const Art& art, Piece r)
{
    auto rowInk = [&](int y) {
        for (int x = r.x0; x < r.x1; ++x)
            if (art.Ink(x, y))
                return true;
        return false;
    };
    auto columnInk = [&](int x) {
        for (int y = r.y0; y < r.y1; ++y)
            if (art.Ink(x, y))
                return true;
        return false;
    };
    while (r.y0 < r.y1 && !rowInk(r.y0))
        ++r.y0;
    while (r.y1 > r.y0 && !rowInk(r.y1 - 1))
        --r.y1;
    while (r.x0 < r.x1 && !columnInk(r.x0))
        ++r.x0;
    while (r.x1 > r.x0 && !columnInk(r.x1 - 1))
        --r.x1;
    return r;
}

} // namespace

std::vector<uint8_t> Encode(const Art& art, const Piece& r)
{
    std::vector<uint8_t> png;
    bool any = false, flat = true;
    const uint32_t first = art.Pixel(r.x0, r.y0);
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
            const uint32_t p = art.Pixel(x, y);
            any = any || (p >> 24) != 0;
            flat = flat && p == first;
        }
    if (!any)
        return png;
    const int w = r.x1 - r.x0, h = r.y1 - r.y0;
    const bool tiny = flat && w * h > 16;
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tiny ? 2 : w, tiny ? 2 : h);
    cairo_surface_flush(out);
    unsigned char* o = cairo_image_surface_get_data(out);
    const int stride = cairo_image_surface_get_stride(out);
    for (int y = 0; y < (tiny ? 2 : h); ++y)
        for (int x = 0; x < (tiny ? 2 : w); ++x) {
            const uint32_t p = tiny ? first : art.Pixel(r.x0 + x, r.y0 + y);
            std::memcpy(o + y * stride + 4 * x, &p, 4);
        }
    cairo_surface_mark_dirty(out);
    cairo_surface_write_to_png_stream(out, AppendPng, &png);
    cairo_surface_destroy(out);
    return png;
}

// A sparse drawing (labels and rules scattered over a panel) kept as the
// pieces between its widest empty bands, cut again until each piece is
// mostly ink or small: what a screen holds is mostly its large images, and
// most of a panel's own drawing is transparent. Bands narrower than gap
// pixels stay inside a piece, so a label is never cut between its letters.
void Cut(const Art& art, Piece r, int gap, int depth, std::vector<Piece>& out)
{
    r = Trim(art, r);
    if (r.x1 <= r.x0 || r.y1 <= r.y0)
        return;
    long ink = 0;
    for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x)
            ink += art.Ink(x, y);
    if (depth == 0 || ink * 2 >= r.Area() || r.Area() < long(8 * gap) * (8 * gap)) {
        out.push_back(r);
        return;
    }
    // The widest empty band across the piece, rows or columns.
    int bestStart = -1, bestLength = 0;
    bool rows = true;
    auto scan = [&](bool byRow) {
        const int from = byRow ? r.y0 : r.x0, to = byRow ? r.y1 : r.x1;
        int start = -1;
        for (int i = from; i <= to; ++i) {
            bool empty = i < to;
            for (int j = byRow ? r.x0 : r.y0; empty && j < (byRow ? r.x1 : r.y1); ++j)
                empty = !(byRow ? art.Ink(j, i) : art.Ink(i, j));
            if (empty && start < 0)
                start = i;
            if (!empty && start >= 0) {
                if (i - start > bestLength)
                    bestStart = start, bestLength = i - start, rows = byRow;
                start = -1;
            }
        }
    };
    scan(true);
    scan(false);
    if (bestLength < gap) {
        out.push_back(r);
        return;
    }
    const int cut = bestStart + bestLength / 2;
    Cut(art, rows ? Piece{r.x0, r.y0, r.x1, cut} : Piece{r.x0, r.y0, cut, r.y1}, gap, depth - 1, out);
    Cut(art, rows ? Piece{r.x0, cut, r.x1, r.y1} : Piece{cut, r.y0, r.x1, r.y1}, gap, depth - 1, out);
}

} // namespace lw::screen
