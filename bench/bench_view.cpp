// The compositor on a screen-sized tree: a full redraw of a 1200 x 800 point
// tree of 500 views at scale 2 (2400 x 1600 pixels), and a frame in which
// only three views changed (three dials turned by their value equations),
// which must redraw only those (target: under 2 ms). Also the cost of
// building the 500-view tree from a layer list.

#include <benchmark/benchmark.h>

#include "sys/ui/CGContext.h"
#include "sys/ui/UICompositor.h"
#include "view/CGfx.h"
#include "view/CLayerBuilder.h"

#include <cmath>
#include <string>

using namespace lw;

namespace {

// 500 layers: a background, 20 panels, each with a title label, 8 dials
// (an image and a pointer child driven by the dial's value) and 7 lamps
// and buttons of shared images, some translucent.
struct Screen {
    std::shared_ptr<CView> root;
    // Raw pointers into the tree held by root; they stay valid only while root lives.
    std::vector<CView*> dials;
};

Screen MakeScreen()
{
    CResourceDict r;
    // Header naming the columns. Every row appended below gives those fields in that order, with
    // coordinates in pixels of the 2400 × 1600 scale-2 screen.
    std::string list = "Left Top Right Bottom Alpha Visible Tag Blend Image Layer (Scale @2)\n";
    auto png = [](std::shared_ptr<ui::UIImage> img) { return img->EncodePNG(); };
    r["bg.png"].bytes = png(MakeRoundedRectImage(1200, 800, 0, 2, CColors::Background()));
    r["panel.png"].bytes = png(MakeRoundedRectImage(280, 180, 12, 2, {0.15, 0.17, 0.22, 1}, {0.3, 0.3, 0.35, 1}, 2));
    r["dial.png"].bytes = png(MakeCircleImage(56, 2, {0.25, 0.27, 0.32, 1}, {0.6, 0.6, 0.65, 1}, 3));
    r["pointer.png"].bytes = png(MakeRoundedRectImage(56, 56, 0, 2, {0, 0, 0, 0}));
    {
        auto p = ui::UIImage::Create(112, 112, 2);
        ui::CGContext c(p);
        c.FillRect({26, 4, 4, 22}, CColors::Accent());
        r["pointer.png"].bytes = p->EncodePNG();
    }
    r["lamp.png"].bytes = png(MakeCircleImage(14, 2, {0.2, 0.9, 0.3, 1}));
    r["button.png"].bytes = png(MakeRoundedRectImage(40, 18, 5, 2, {0.35, 0.37, 0.45, 1}));
    list += "0 0 2400 1600 1 1 0 n bg.png Screen@Touch:Thru\n";
    // The background counts as the first layer.
    int count = 1;
    for (int p = 0; p < 20 && count < 500; ++p) {
        // Panels sit in a 4-column grid, 590 apart across and 310 apart down. Panel 19 sits at
        // (1810, 1270).
        const int px = 40 + (p % 4) * 590, py = 30 + (p / 4) * 310;
        list += std::to_string(px) + " " + std::to_string(py) + " " + std::to_string(px + 560) + " " +
                std::to_string(py + 360) + " 1 1 0 n panel.png Screen|P" + std::to_string(p) + "@Touch:Thru\n";
        ++count;
        // Panel and title are appended without a count check. Only the dial and lamp loops stop at
        // 500.
        list += std::to_string(px + 20) + " " + std::to_string(py + 10) + " " + std::to_string(px + 540) + " " +
                std::to_string(py + 50) + " 1 1 0 n - Screen|P" + std::to_string(p) +
                "|Title@Class:CLabel,Text:\"PANEL " + std::to_string(p) + "\",Size:14,Font:LWF-Bold\n";
        ++count;
        for (int d = 0; d < 8 && count < 500; ++d) {
            const int dx = px + 20 + (d % 4) * 130, dy = py + 70 + (d / 4) * 140;
            const std::string name = "Screen|P" + std::to_string(p) + "|D" + std::to_string(d);
            list += std::to_string(dx) + " " + std::to_string(dy) + " " + std::to_string(dx + 112) + " " +
                    std::to_string(dy + 112) + " 1 1 0 n dial.png " + name +
                    "@Class:CView,Touch:Circular,PassDownVisualValue\n";
            list += std::to_string(dx) + " " + std::to_string(dy) + " " + std::to_string(dx + 112) + " " +
                    std::to_string(dy + 112) + " 1 1 0 n pointer.png " + name +
                    "|Pointer@Value:Rotation#M0.75 S0.375\n";
            count += 2;
        }
        // Each panel adds 1 + 1 + 16 + 7 = 25 layers, so 476 layers exist after panel 18. Panel 19
        // reaches 494 after its dials, then its lamp loop stops after six rows, at exactly 500.
        for (int l = 0; l < 7 && count < 500; ++l) {
            const int lx = px + 20 + l * 74, ly = py + 330;
            const bool lamp = l % 2 == 0;
            // Even positions are 28 × 28 lamps and odd ones are 80 × 36 buttons. Position 3, a
            // button, gets alpha 0.6.
            list += std::to_string(lx) + " " + std::to_string(ly) + " " + std::to_string(lx + (lamp ? 28 : 80)) + " " +
                    std::to_string(ly + (lamp ? 28 : 36)) + (l == 3 ? " 0.6" : " 1") + " 1 0 n " +
                    (lamp ? "lamp.png" : "button.png") + " Screen|P" + std::to_string(p) + "|L" + std::to_string(l) +
                    "@Touch:Rect\n";
            ++count;
        }
    }
    r["Layers.txt"].bytes.assign(list.begin(), list.end());
    Screen s;
    s.root = treeFromList(r, nullptr);
    // Dials are looked up by name relative to root, and any that are not found are skipped. The
    // frame case indexes entries 3, 40 and 101, so it needs at least 102.
    for (int p = 0; p < 20; ++p)
        for (int d = 0; d < 8; ++d)
            if (CView* v = s.root->V("P" + std::to_string(p) + "|D" + std::to_string(d)))
                s.dials.push_back(v);
    return s;
}

int CountViews(ui::UIView* v)
{
    // Counts v itself plus all of its descendants.
    int n = 1;
    for (const auto& s : v->Subviews())
        n += CountViews(s.get());
    return n;
}

void BM_FullRedraw_500Views_1200x800_Scale2(benchmark::State& state)
{
    Screen s = MakeScreen();
    ui::UICompositor comp(s.root, {1200, 800}, 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(comp.RenderAll());
    state.counters["views"] = CountViews(s.root.get());
    state.counters["pixels"] = 2400.0 * 1600.0;
}
BENCHMARK(BM_FullRedraw_500Views_1200x800_Scale2)->Unit(benchmark::kMillisecond);

void BM_Frame_3ViewsChanged_Scale2(benchmark::State& state)
{
    Screen s = MakeScreen();
    ui::UICompositor comp(s.root, {1200, 800}, 2);
    // The first full render happens before the loop, so each iteration times only the frame that
    // follows the three value changes.
    comp.Render();
    float v = 0;
    double pixels = 0, drawn = 0, frames = 0;
    for (auto _ : state) {
        v = std::fmod(v + 0.013f, 1.f);
        // Three dials turn (their pointers follow by the value equation).
        s.dials[3]->setValue(v);
        s.dials[40]->setValue(1 - v);
        s.dials[101]->setValue(v * 0.5f);
        const auto st = comp.Render();
        pixels += st.pixels;
        drawn += st.viewsDrawn;
        frames += 1;
    }
    // The max guards against dividing by zero when no iteration ran.
    state.counters["pixels_per_frame"] = pixels / std::max(frames, 1.0);
    state.counters["views_drawn_per_frame"] = drawn / std::max(frames, 1.0);
}
BENCHMARK(BM_Frame_3ViewsChanged_Scale2)->Unit(benchmark::kMicrosecond);

void BM_NoChangeFrame(benchmark::State& state)
{
    Screen s = MakeScreen();
    ui::UICompositor comp(s.root, {1200, 800}, 2);
    // After this render nothing changes, so each timed Render has no changed views to draw.
    comp.Render();
    for (auto _ : state)
        benchmark::DoNotOptimize(comp.Render());
}
BENCHMARK(BM_NoChangeFrame)->Unit(benchmark::kMicrosecond);

void BM_BuildTreeFromLayerList_500(benchmark::State& state)
{
    // Each iteration times the whole build, including PNG encoding and parsing the layer list.
    for (auto _ : state)
        benchmark::DoNotOptimize(MakeScreen());
}
BENCHMARK(BM_BuildTreeFromLayerList_500)->Unit(benchmark::kMillisecond);

} // namespace
