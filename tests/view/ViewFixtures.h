#pragma once
// Shared pieces of the view tests: layer images drawn in code (so that no
// binary layer image is committed), the small layer-list fixture, and a
// pixel comparison against the few committed reference images.

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "sys/ui/CGContext.h"
#include "sys/ui/UICompositor.h"
#include "view/CLayerBuilder.h"

namespace lw::testview {

// A PNG of w x h pixels: a filled rounded rectangle of colour c on
// transparency, with a white mark in its top-left quarter (so that
// rotations and flips show).
inline std::vector<uint8_t> MakePng(int w, int h, ui::UIColor c)
{
    auto img = ui::UIImage::Create(w, h, 1);
    {
        ui::CGContext ctx(img);
        ctx.SetColor(c);
        ctx.AddRoundedRect({1, 1, w - 2.0, h - 2.0}, std::min(w, h) / 6.0);
        ctx.Fill();
        ctx.FillRect({w * 0.15, h * 0.15, w * 0.25, h * 0.25}, {1, 1, 1, 1});
    }
    return img->EncodePNG();
}

inline std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The fixture: a drawing of 240 x 160 pixels at scale 2 (120 x 80 points).
inline const char* kFixtureList =
    "Left Top Right Bottom Alpha Visible Tag Blend Image Layer (Scale @2)\n"
    "0 0 240 160 1 1 0 norm bg.png Screen@Touch:Thru\n"
    "20 20 100 100 1 1 'knob' norm dial.png Screen|Dial@Class:CView,Touch:Circular,Value:Rotation#M0.75 S0.375\n"
    "40 40 80 80 0.5 1 0 norm - Screen|Dial|Ring@Touch:Off\n"
    "120 20 220 70 1 1 12 norm - Screen|Panel@Touch:Rectangular\n"
    "130 25 170 65 1 1 0 norm red.png Screen|Panel|Play@Touch:Endpoint\n"
    "175 25 215 65 1 1 0 norm blue.png Screen|Panel|Pause@Hide\n"
    "120 80 220 110 1 0 0 norm green.png Screen|Shown@Touch:Rect\n"
    "120 110 236 150 0.8 1 0 norm - Screen|Label@Class:CLabel,Text:\"Hi, 1:2\",Size:12,Align:Center,Color:FFE040\n";

inline CResourceDict FixtureResources()
{
    CResourceDict r;
    r["Layers.txt"].bytes = Bytes(kFixtureList);
    r["bg.png"].bytes = MakePng(240, 160, {0.1, 0.15, 0.3, 1});
    r["dial.png"].bytes = MakePng(80, 80, {0.8, 0.5, 0.1, 1});
    r["red.png"].bytes = MakePng(40, 40, {0.9, 0.1, 0.1, 1});
    r["blue.png"].bytes = MakePng(40, 40, {0.1, 0.2, 0.9, 1});
    r["green.png"].bytes = MakePng(100, 30, {0.1, 0.8, 0.2, 1});
    return r;
}

inline std::string ReferencePath(const std::string& name)
{
    return std::string(LARKWELL_SOURCE_DIR) + "/tests/view/reference/" + name;
}

// Compares image with the committed reference; with
// LARKWELL_REGENERATE_REFERENCES=1 in the environment it writes the
// reference instead (only ever on purpose). Returns "" when they match
// within tolerance (every channel within maxDiff), else what differs.
inline std::string CompareWithReference(const ui::UIImage& image, const std::string& name, int maxDiff = 12)
{
    const std::string path = ReferencePath(name);
    if (const char* r = std::getenv("LARKWELL_REGENERATE_REFERENCES"); r && std::string(r) == "1") {
        image.WritePNG(path);
        return "";
    }
    auto ref = ui::UIImage::FromPNGFile(path, image.Scale());
    if (!ref)
        return "no reference image " + path;
    if (ref->PixelWidth() != image.PixelWidth() || ref->PixelHeight() != image.PixelHeight())
        return "size differs from " + path;
    const auto a = image.RGBA(), b = ref->RGBA();
    size_t bad = 0;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const int d = std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
        worst = std::max(worst, d);
        bad += d > maxDiff;
    }
    if (bad)
        return std::to_string(bad) + " channels differ by more than " + std::to_string(maxDiff) +
               " (worst " + std::to_string(worst) + ") from " + path;
    return "";
}

// The straight RGBA of pixel (x, y).
inline std::array<int, 4> Pixel(const ui::UIImage& img, int x, int y)
{
    const auto p = img.SubImage(x, y, 1, 1)->RGBA();
    return {p[0], p[1], p[2], p[3]};
}

} // namespace lw::testview
