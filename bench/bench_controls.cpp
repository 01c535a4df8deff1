// The touch controls on a screen-sized drawing at scale 2: one frame of a
// 1,000-item library being dragged (the finger moves, the scroll view moves
// its content, the compositor redraws the library; target under 4 ms), and
// one frame of a dial turning whose value is written in a text beside it
// (only the dial and the text redraw; target under 1 ms).

#include <benchmark/benchmark.h>

#include "sys/ui/UICompositor.h"
#include "sys/ui/UITouchDispatcher.h"
#include "view/CGfx.h"
#include "view/CLayerBuilder.h"
#include "view/controls/CItemScroller.h"
#include "view/controls/CText.h"

#include <cmath>
#include <cstdio>
#include <string>

using namespace lw;

namespace {

// Builds the view tree from an in-memory resource dictionary: each image is stored as PNG bytes
// under its file name, and Layers.txt holds a header row, the full-screen background row and then
// the caller's rows, which treeFromList turns into views; touches go to a callback that does
// nothing.
std::shared_ptr<CView> Build(const std::string& lines)
{
    CResourceDict r;
    auto png = [](std::shared_ptr<ui::UIImage> img) { return img->EncodePNG(); };
    r["bg.png"].bytes = png(MakeRoundedRectImage(1200, 800, 0, 2, CColors::Background()));
    r["item.png"].bytes = png(MakeRoundedRectImage(184, 84, 10, 2, {0.15, 0.16, 0.19, 1}, {0.3, 0.3, 0.35, 1}, 1));
    r["knob.png"].bytes = png(MakeCircleImage(112, 2, {0.15, 0.16, 0.19, 1}, {0.3, 0.3, 0.35, 1}, 2));
    // Coordinates in the list are at scale 2, so the background row's 2400 by 1600 covers the 1200
    // by 800 points the compositors draw.
    const std::string list = "Left Top Right Bottom Alpha Visible Tag Blend Image Layer (Scale @2)\n"
                             "0 0 2400 1600 1 1 0 n bg.png Screen@Touch:Thru\n" + lines;
    r["Layers.txt"].bytes.assign(list.begin(), list.end());
    return treeFromList(r, [](CView*, int32_t, const ui::UITouchSet&, const ui::UIEvent*) {});
}

void BM_Frame_Dragged1000ItemLibrary_Scale2(benchmark::State& state)
{
    auto root = Build("400 400 2000 1200 1 1 0 n - Screen|Library@Class:CItemScroller\n"
                      "400 400 800 600 1 1 0 n - Screen|Library|Item@Class:CItem\n"
                      "408 408 792 592 1 1 0 n item.png Screen|Library|Item|Back\n"
                      "440 470 760 530 1 1 0 n - Screen|Library|Item|Name@Class:CText,Text:NAME\n");
    auto* lib = dynamic_cast<CItemScroller*>(root->V("Library"));
    std::vector<std::string> ids, sorts;
    for (int i = 0; i < 1000; ++i) {
        char b[32];
        std::snprintf(b, sizeof b, "PRESET %04d", i);
        ids.emplace_back(b);
        sorts.emplace_back(b);
    }
    // Each item returned by setItemsWithIDs gets its Name text from ids, looked up by the item's
    // own m_index.
    for (CItem* item : lib->setItemsWithIDs(ids, sorts, false, nullptr, nullptr))
        if (auto* t = dynamic_cast<CText*>(item->V("Name")))
            t->setText(ids[static_cast<size_t>(item->m_index)]);
    // Page 40 starts the drag away from the start of the list.
    lib->setPage(40);
    // A first full render happens before the timed loop, so the timed frames count only what each
    // move redraws.
    ui::UICompositor comp(root, {1200, 800}, 2);
    comp.Render();
    ui::UITouchDispatcher d(root);
    double x = 600, t = 0, pixels = 0, frames = 0;
    // One finger stays down for the whole benchmark; each frame moves it and advances its time by
    // one 60 Hz frame.
    d.Touch(1, ui::UITouchPhase::Began, {x, 400}, t);
    int dir = -1;
    for (auto _ : state) {
        x += dir * 7; // a steady drag: 7 points a frame
        // From 600, moving 7 points left a frame, x reaches 299 after 43 frames and then turns
        // back, so x stays between 299 and 901.
        if (x < 300 || x > 900)
            dir = -dir;
        t += 1.0 / 60;
        d.Touch(1, ui::UITouchPhase::Moved, {x, 400}, t);
        pixels += comp.Render().pixels;
        ++frames;
    }
    // max(frames, 1) keeps the division defined if no frame ran.
    state.counters["pixels_per_frame"] = pixels / std::max(frames, 1.0);
    state.counters["attached_items"] = static_cast<double>(lib->AttachedCount());
}
BENCHMARK(BM_Frame_Dragged1000ItemLibrary_Scale2)->Unit(benchmark::kMillisecond);

void BM_Frame_DialTurning_Scale2(benchmark::State& state)
{
    // Halved to points, the dial spans 500 to 600 across and 300 to 400 down, centred on (550,
    // 350), which is cx and cy below.
    auto root = Build("1000 600 1200 800 1 1 0 n - Screen|Dial@Class:CRotaryDial,Arc:FF4B3E,Min:-100,Max:100\n"
                      "1012 612 1188 788 1 1 0 n knob.png Screen|Dial|Body\n"
                      "1000 820 1200 850 1 1 0 n - Screen|Value@Class:CText,Text:0\n");
    CView* dial = root->V("Dial");
    auto* text = dynamic_cast<CText*>(root->V("Value"));
    ui::UICompositor comp(root, {1200, 800}, 2);
    comp.Render();
    ui::UITouchDispatcher d(root);
    // The finger circles 40 points from the dial's centre, 0.05 rad a frame, so a full turn takes
    // about 126 frames.
    const double cx = 550, cy = 350, r = 40;
    double a = 0, t = 0, pixels = 0, frames = 0;
    d.Touch(1, ui::UITouchPhase::Began, {cx + r, cy}, t);
    for (auto _ : state) {
        a += 0.05;
        t += 1.0 / 60;
        d.Touch(1, ui::UITouchPhase::Moved, {cx + r * std::cos(a), cy + r * std::sin(a)}, t);
        char v[16];
        // For example 5 prints as "+5.0" and -12.34 as "-12.3"; the longest in -100 to 100,
        // "+100.0", fits the 16 bytes.
        std::snprintf(v, sizeof v, "%+.1f", dial->m_value);
        text->setText(v);
        pixels += comp.Render().pixels;
        ++frames;
    }
    state.counters["pixels_per_frame"] = pixels / std::max(frames, 1.0);
}
BENCHMARK(BM_Frame_DialTurning_Scale2)->Unit(benchmark::kMicrosecond);

} // namespace
