// Touch sequences of any shape through the dispatcher into a small tree of
// every control (a library of 30 items and hand-made pages among them): phases in any order, reused and unknown finger ids, NaN,
// infinite and huge coordinates, wheel turns, keys and typed bytes into a
// text being renamed. Nothing may crash, and every value stays in its
// control's range (a value outside it aborts, which the fuzzer reports).
//
// Each input is a list of 6-byte events: kind, finger, x code, y code and
// two bytes of payload (a coordinate code picks a point on the tree, or one
// of the special values).

#include "sys/ui/UICompositor.h"
#include "sys/ui/UITouchDispatcher.h"
#include "view/CAnimator.h"
#include "view/CLayerBuilder.h"
#include "view/controls/CItemScroller.h"
#include "view/controls/CText.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

const char* kList =
    "Left Top Right Bottom Alpha Visible Tag Blend Image Layer (Scale @1)\n"
    "0 0 256 256 1 1 0 norm - Screen\n"
    "0 0 64 64 1 1 0 norm - Screen|Dial@Class:CRotaryDial,Clicks:4,Default:0.5,Arc:FF4B3E\n"
    "64 0 128 64 1 1 0 norm - Screen|Wrap@Class:CRotaryDial,Min:-3,Max:3,Mod:1,Mul:0.5\n"
    "0 64 128 96 1 1 0 norm - Screen|Slider@Class:CSlider,Clicks:3-2-3,Fill:FFB547\n"
    "0 64 16 96 1 1 0 norm - Screen|Slider|Min\n"
    "112 64 128 96 1 1 0 norm - Screen|Slider|Max\n"
    "0 64 16 96 1 1 0 norm - Screen|Slider|Knob@Touch:Rect\n"
    "0 96 128 128 1 1 0 norm - Screen|Instant@Class:CSlider,Instant:1\n"
    "0 96 16 128 1 1 0 norm - Screen|Instant|Min\n"
    "112 128 128 128 1 1 0 norm - Screen|Instant|Max\n"
    "0 96 16 128 1 1 0 norm - Screen|Instant|Knob@Touch:Rect\n"
    "128 0 192 32 1 1 0 norm - Screen|Play@Class:CButton\n"
    "128 32 256 64 1 1 0 norm - Screen|Group@Class:CMultiButton\n"
    "128 32 160 64 1 1 0 norm - Screen|Group|1@Touch:Rect\n"
    "160 32 192 64 1 1 0 norm - Screen|Group|2@Touch:Rect\n"
    "192 32 256 64 1 1 0 norm - Screen|Group|3@Touch:Rect\n"
    "0 128 256 192 1 1 0 norm - Screen|Swipe@Class:CSwipeTouch,MaxTrack:5,ClipTouchToBounds\n"
    "0 128 64 192 1 1 0 norm - Screen|Swipe|0@Class:CButton\n"
    "64 128 128 192 1 1 0 norm - Screen|Swipe|1@Class:CButton\n"
    "128 128 192 192 1 1 0 norm - Screen|Swipe|2@Class:CButton\n"
    "0 192 256 240 1 1 0 norm - Screen|Keys@Class:CMultiTouch\n"
    "0 192 64 240 1 1 0 norm - Screen|Keys|0@Class:CButton\n"
    "64 192 128 240 1 1 0 norm - Screen|Keys|1@Class:CButton\n"
    "128 192 256 240 1 1 0 norm - Screen|Keys|2@Class:CButton\n"
    "128 64 256 80 1 1 0 norm - Screen|Name@Class:CText,Text:NAME\n"
    "128 80 256 96 1 1 0 norm - Screen|Parts@Class:CMultiText\n"
    "128 80 192 96 1 1 0 norm - Screen|Parts|A@Class:CText\n"
    "192 80 256 96 1 1 0 norm - Screen|Parts|B@Class:CText\n"
    "192 96 256 128 1 1 0 norm - Screen|Library@Class:CItemScroller\n"
    "192 96 224 112 1 1 0 norm - Screen|Library|Item@Class:CItem\n"
    "192 120 256 128 1 1 0 norm - Screen|Dots@Class:CDots\n"
    "192 120 196 124 1 1 0 norm - Screen|Dots|On\n"
    "200 120 204 124 1 1 0 norm - Screen|Dots|Off\n"
    "128 240 256 256 1 1 0 norm - Screen|Help@Class:CPages\n"
    "128 240 160 256 1 1 0 norm - Screen|Help|One@Page:0,Touch:Rect\n"
    "128 240 160 256 1 1 0 norm - Screen|Help|Three@Page:2,Touch:Rect\n";

double Coordinate(uint8_t code)
{
    switch (code) {
    case 250: return std::numeric_limits<double>::quiet_NaN();
    case 251: return std::numeric_limits<double>::infinity();
    case 252: return -std::numeric_limits<double>::infinity();
    case 253: return 1e300;
    case 254: return -1e30;
    case 255: return 3.4e38;
    default: return code * 1.05 - 4; // just past the tree on both sides
    }
}

void Check(lw::CView* root, const char* path, float lo, float hi)
{
    lw::CView* v = root->V(path);
    if (!v)
        return;
    if (!(v->m_value >= lo && v->m_value <= hi) || !(v->m_visualValue >= lo - 1e-4f && v->m_visualValue <= hi + 1e-4f))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static double now = 0;
    lw::CAnimator::Get().SetClock([] { return now; });
    lw::CResourceDict res;
    res["Layers.txt"].bytes.assign(kList, kList + std::char_traits<char>::length(kList));
    auto root = lw::treeFromList(res, [](lw::CView*, int32_t, const lw::ui::UITouchSet&, const lw::ui::UIEvent*) {});
    if (!root)
        std::abort();
    lw::ui::UITouchDispatcher d(root);
    auto* name = dynamic_cast<lw::CText*>(root->V("Name"));
    auto* library = dynamic_cast<lw::CItemScroller*>(root->V("Library"));
    std::vector<std::string> keys;
    for (int k = 0; k < 30; ++k)
        keys.push_back(std::string(1, static_cast<char>('a' + k % 26)) + std::to_string(k));
    if (library)
        library->setItemsWithIDs(keys, keys, false, nullptr, nullptr);
    double t = 0;
    for (size_t i = 0; i + 6 <= size && i < 6 * 4000; i += 6) {
        const uint8_t kind = data[i] % 12, finger = data[i + 1] % 6;
        const lw::ui::CGPoint p{Coordinate(data[i + 2]), Coordinate(data[i + 3])};
        const int tap = 1 + data[i + 4] % 3;
        t += data[i + 5] * 0.004;
        now = t;
        switch (kind) {
        case 0: case 1: d.Touch(finger, lw::ui::UITouchPhase::Began, p, t, tap); break;
        case 2: case 3: case 4: d.Touch(finger, lw::ui::UITouchPhase::Moved, p, t); break;
        case 5: d.Touch(finger, lw::ui::UITouchPhase::Ended, p, t); break;
        case 6: d.Touch(finger, lw::ui::UITouchPhase::Cancelled, p, t); break;
        case 7: d.Wheel(p, 0, (static_cast<int>(data[i + 4]) - 128) / 8.0, data[i + 5] & 1); break;
        case 8:
            if (name && !name->isRenaming())
                name->renameWithSelectAllAtStart(data[i + 4] & 1, data[i + 4] & 2, [](const std::string&) {});
            break;
        case 9: d.Key({static_cast<lw::ui::UIKey>(data[i + 4] % 18), (data[i + 5] & 1) != 0}); break;
        case 10: d.Text(std::string(reinterpret_cast<const char*>(data + i + 2), 4)); break;
        case 11:
            lw::CAnimator::Get().Timer();
            if (library) {
                // A new list: some keys kept, some gone, some new; stepped on.
                std::vector<std::string> now;
                for (size_t k = 0; k < keys.size(); ++k)
                    if ((data[i + 2] >> (k % 8)) & 1)
                        now.push_back(keys[(k + data[i + 3]) % keys.size()]);
                library->setItemsWithIDs(now, now, data[i + 4] & 1, nullptr, nullptr);
                library->Step();
                library->m_scrollView->Step();
            }
            if (auto* parts = dynamic_cast<lw::CMultiText*>(root->V("Parts")))
                parts->setText(std::string(reinterpret_cast<const char*>(data + i + 2), 4));
            break;
        }
        if (library) {
            library->m_scrollView->Step();
            if (library->AttachedCount() > 3u * 2u + 30u) // three pages of 2, and the ones fading
                std::abort();
        }
        Check(root.get(), "Dial", 0, 1);
        Check(root.get(), "Wrap", -3, 3);
        Check(root.get(), "Slider", 0, 1);
        Check(root.get(), "Instant", 0, 1);
        Check(root.get(), "Play", 0, 1);
        Check(root.get(), "Group", 0, 3);
        for (const char* k : {"Swipe|0", "Swipe|1", "Swipe|2", "Keys|0", "Keys|1", "Keys|2"})
            Check(root.get(), k, 0, 1);
    }
    if (data && size % 7 == 3) { // now and then, draw what the sequence left
        lw::ui::UICompositor comp(root, {256, 256}, 1);
        comp.Render();
    }
    d.CancelAll(t);
    lw::CAnimator::Get().Stop();
    lw::CAnimator::Get().SetClock(nullptr);
    if (auto f = lw::ui::UIView::FirstResponder())
        f->ResignFirstResponder();
    return 0;
}
