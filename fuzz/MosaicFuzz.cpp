// The mosaic builder on any image. An input that is a PNG is used as the
// mosaic itself (the seeds are mosaics larkwell-viewer wrote); any other
// input becomes the first channel of the first pixels of an opaque image,
// 64 pixels wide, whose other pixels are a gradient for the layer images.
// The builder reads only what the header announces, builds what it can or
// nothing, and what it builds can be drawn and hit-tested.

#include "sys/ui/UICompositor.h"
#include "sys/ui/UITouchDispatcher.h"
#include "view/CLayerBuilder.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::shared_ptr<lw::ui::UIImage> img;
    static const uint8_t kSig[4] = {0x89, 'P', 'N', 'G'};
    if (size >= 8 && std::memcmp(data, kSig, 4) == 0) {
        img = lw::ui::UIImage::FromPNG(data, size, 1);
    } else {
        const int w = 64;
        const int h = static_cast<int>((size + w - 1) / w) + 40;
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
        for (size_t i = 0; i < rgba.size() / 4; ++i) {
            rgba[4 * i] = i < size ? data[i] : static_cast<uint8_t>(i);
            rgba[4 * i + 1] = static_cast<uint8_t>(i * 3);
            rgba[4 * i + 2] = static_cast<uint8_t>(i * 7);
            rgba[4 * i + 3] = 255;
        }
        img = lw::ui::UIImage::FromRGBA(rgba.data(), w, h, w * 4, 1);
    }
    if (!img || static_cast<double>(img->PixelWidth()) * img->PixelHeight() > 4e6)
        return 0;
    auto root = lw::treeFromMosaic(*img, nullptr);
    if (!root)
        return 0;
    lw::ui::UICompositor comp(root, {48, 32}, 2);
    comp.Render();
    lw::ui::UITouchDispatcher d(root);
    d.Touch(1, lw::ui::UITouchPhase::Began, {10, 10}, 0);
    d.Touch(1, lw::ui::UITouchPhase::Ended, {10, 10}, 0);
    return 0;
}
