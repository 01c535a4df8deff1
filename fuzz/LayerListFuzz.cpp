// The layer-list builder on any text: it builds what it can or nothing, and
// whatever it builds can be drawn and hit-tested. Two images are on offer:
// "a.png" (a valid 4 x 4 PNG) and "bad.png" (bytes that are no PNG).

#include "sys/ui/CGContext.h"
#include "sys/ui/UICompositor.h"
#include "sys/ui/UITouchDispatcher.h"
#include "view/CLayerBuilder.h"

#include <cstdint>
#include <cstdlib>

namespace {
const std::vector<uint8_t>& SmallPng()
{
    static const std::vector<uint8_t> png = [] {
        auto img = lw::ui::UIImage::Create(4, 4, 1);
        {
            lw::ui::CGContext c(img);
            c.FillRect({0, 0, 2, 4}, {1, 0, 0, 1});
        }
        return img->EncodePNG();
    }();
    return png;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    lw::CResourceDict res;
    res["Layers.txt"].bytes.assign(data, data + size);
    res["a.png"].bytes = SmallPng();
    res["bad.png"].bytes = {1, 2, 3, 4, 5};
    auto root = lw::treeFromList(res, [](lw::CView*, int32_t, const lw::ui::UITouchSet&, const lw::ui::UIEvent*) {});
    if (!root)
        return 0;
    lw::ui::UICompositor comp(root, {48, 32}, 1.5);
    comp.Render();
    lw::ui::UITouchDispatcher d(root);
    for (int i = 0; i < 4; ++i) {
        d.Touch(i, lw::ui::UITouchPhase::Began, {i * 11.0, i * 7.0}, 0);
        d.Touch(i, lw::ui::UITouchPhase::Ended, {i * 11.0, i * 7.0}, 0);
    }
    if (auto* v = root->V("Dial"))
        v->setValue(0.7f);
    comp.Render();
    return 0;
}
