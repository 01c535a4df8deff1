/*
 * Wraps cairo ARGB32 image surfaces as images that have a pixel size and a scale factor. Every
 * constructor ends in Adopt, which takes ownership of the surface and refuses failed or empty
 * ones. PNG loading checks the signature and the header's dimensions before cairo reads from
 * memory through ReadBytes. RGBA and SetRGBA convert between straight-alpha byte order and cairo's
 * premultiplied 32-bit pixels. SubImage and WithScale copy pixels into new surfaces. The
 * destructor releases the surface.
 */
#include "sys/ui/UIImage.h"

#include <cairo.h>

#include <cstring>

namespace lw::ui {

namespace {
// A read cursor over the caller's buffer: n bytes in total, pos consumed so far.
struct ReadState {
    const uint8_t* p;
    size_t n, pos;
};

cairo_status_t ReadBytes(void* closure, unsigned char* data, unsigned int length)
{
    auto* s = static_cast<ReadState*>(closure);
    // Comparing the remaining bytes, not pos plus length, cannot overflow. A short read makes
    // cairo fail the decode.
    if (s->n - s->pos < length)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, s->p + s->pos, length);
    s->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

// Appends each chunk cairo encodes to the output vector.
cairo_status_t WriteBytes(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// Any scale outside (0.01, 100) becomes 1.
double SaneScale(double s) { return (s > 0.01 && s < 100) ? s : 1; }
} // namespace

UIImage::~UIImage()
{
    if (m_surface)
        cairo_surface_destroy(m_surface);
}

std::shared_ptr<UIImage> UIImage::Adopt(cairo_surface_t* surface, double scale)
{
    // Adopt owns the surface from here on, so a failed one is destroyed rather than returned.
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        if (surface)
            cairo_surface_destroy(surface);
        return nullptr;
    }
    std::shared_ptr<UIImage> img(new UIImage());
    img->m_surface = surface;
    img->m_pw = cairo_image_surface_get_width(surface);
    img->m_ph = cairo_image_surface_get_height(surface);
    img->m_scale = SaneScale(scale);
    // The image already holds the surface, so its destructor releases it when dropped here.
    if (img->m_pw <= 0 || img->m_ph <= 0)
        return nullptr;
    return img;
}

std::shared_ptr<UIImage> UIImage::Create(int pw, int ph, double scale)
{
    if (pw <= 0 || ph <= 0 || pw > kMaxSide || ph > kMaxSide)
        return nullptr;
    return Adopt(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph), scale);
}

std::shared_ptr<UIImage> UIImage::FromPNG(const uint8_t* bytes, size_t n, double scale)
{
    // The PNG signature first: cairo would otherwise hand back an error surface
    // after reading garbage through libpng.
    static const uint8_t kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!bytes || n < 8 || std::memcmp(bytes, kSig, 8) != 0)
        return nullptr;
    // Absurd sizes are refused before anything is allocated: the IHDR chunk
    // comes first and holds width and height, big-endian.
    if (n < 24)
        return nullptr;
    // Width and height follow the 8-byte signature and the IHDR chunk's length and type fields, at
    // offsets 16 and 20.
    auto be32 = [&](size_t at) {
        return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) |
               uint32_t(bytes[at + 3]);
    };
    const uint32_t w = be32(16), h = be32(20);
    // The product is taken in 64 bits so that two large sides cannot wrap past kMaxPixels.
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || uint64_t(w) * h > kMaxPixels)
        return nullptr;
    ReadState s{bytes, n, 0};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(ReadBytes, &s);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // Always hand on ARGB32, whatever the file held (RGB24 images are opaque).
    if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
        cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(surface),
            cairo_image_surface_get_height(surface));
        cairo_t* cr = cairo_create(argb);
        cairo_set_source_surface(cr, surface, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        surface = argb;
    }
    return Adopt(surface, scale);
}

std::shared_ptr<UIImage> UIImage::FromPNGFile(const std::string& path, double scale)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return nullptr;
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t got;
    // Reads the whole file in 64 KiB chunks; a read error ends the loop like end of file.
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.insert(bytes.end(), buf, buf + got);
    std::fclose(f);
    return FromPNG(bytes.data(), bytes.size(), scale);
}

std::shared_ptr<UIImage> UIImage::FromRGBA(const uint8_t* rgba, int pw, int ph, int stride, double scale)
{
    auto img = Create(pw, ph, scale);
    if (img && rgba)
        img->SetRGBA(rgba, stride);
    return img;
}

std::vector<uint8_t> UIImage::RGBA() const
{
    // Rows are packed at pw times 4 bytes, with no stride.
    std::vector<uint8_t> out(static_cast<size_t>(m_pw) * m_ph * 4);
    cairo_surface_flush(m_surface);
    const uint8_t* data = cairo_image_surface_get_data(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    for (int y = 0; y < m_ph; ++y) {
        // Cairo stores ARGB32 as native 32-bit words with alpha in the top byte, so the channels
        // come from shifts, not byte order.
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        uint8_t* o = out.data() + static_cast<size_t>(y) * m_pw * 4;
        for (int x = 0; x < m_pw; ++x, o += 4) {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            // Undoes premultiplication with rounding. Example: alpha 128 and stored red 64 give
            // (16320 + 64) / 128 = 128. The clamp covers stored values above alpha; alpha 0 and
            // 255 pass through unchanged.
            if (a != 0 && a != 255) {
                r = (r * 255 + a / 2) / a, g = (g * 255 + a / 2) / a, b = (b * 255 + a / 2) / a;
                r = r > 255 ? 255 : r, g = g > 255 ? 255 : g, b = b > 255 ? 255 : b;
            }
            o[0] = static_cast<uint8_t>(r), o[1] = static_cast<uint8_t>(g), o[2] = static_cast<uint8_t>(b);
            o[3] = static_cast<uint8_t>(a);
        }
    }
    return out;
}

void UIImage::SetRGBA(const uint8_t* rgba, int stride)
{
    cairo_surface_flush(m_surface);
    uint8_t* data = cairo_image_surface_get_data(m_surface);
    const int dstStride = cairo_image_surface_get_stride(m_surface);
    for (int y = 0; y < m_ph; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * dstStride);
        const uint8_t* in = rgba + static_cast<size_t>(y) * stride;
        for (int x = 0; x < m_pw; ++x, in += 4) {
            const uint32_t a = in[3];
            // Premultiplies with rounding. Example: red 255 at alpha 128 gives (32640 + 127) / 255
            // = 128. stride is the source's row length in bytes.
            const uint32_t r = (in[0] * a + 127) / 255, g = (in[1] * a + 127) / 255, b = (in[2] * a + 127) / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    // Cairo must be told after direct writes to its pixel data.
    cairo_surface_mark_dirty(m_surface);
}

std::shared_ptr<UIImage> UIImage::SubImage(int x, int y, int w, int h) const
{
    // The requested rectangle is trimmed to the image; one entirely outside yields null.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, m_pw), y1 = std::min(y + h, m_ph);
    if (x1 <= x0 || y1 <= y0)
        return nullptr;
    auto img = Create(x1 - x0, y1 - y0, m_scale);
    if (!img)
        return nullptr;
    cairo_t* cr = cairo_create(img->m_surface);
    // SOURCE copies alpha exactly instead of blending onto the new transparent surface.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, m_surface, -x0, -y0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return img;
}

std::shared_ptr<UIImage> UIImage::WithScale(double scale) const
{
    // A full copy, so the new scale never changes this image.
    auto img = SubImage(0, 0, m_pw, m_ph);
    if (img)
        img->m_scale = SaneScale(scale);
    return img;
}

bool UIImage::WritePNG(const std::string& path) const
{
    return cairo_surface_write_to_png(m_surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

std::vector<uint8_t> UIImage::EncodePNG() const
{
    std::vector<uint8_t> out;
    cairo_surface_write_to_png_stream(m_surface, WriteBytes, &out);
    return out;
}

} // namespace lw::ui
