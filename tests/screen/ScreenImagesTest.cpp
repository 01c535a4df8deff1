// What one screen's pictures hold in memory at scale 2: a picture drawn the
// same for many layers (the registers' glow, a row of sliders) is decoded
// once and shared, and a panel's sparse drawing keeps only its ink, so both
// layouts stay within the budget of 40 MB for a screen.

#include "screen/CScreen.h"
#include "screen/ScreenList.h"
#include "sys/ui/UIImage.h"
#include "view/CLayerBuilder.h"
#include "view/CView_Helper.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace lw;

TEST(ScreenImages, OneScreenAtScale2HoldsItsPicturesWithinTheBudget)
{
    RegisterMissingControlClasses();
    for (const std::string& layout : ScreenList::Layouts()) {
        SCOPED_TRACE(layout);
        CResourceDict* resources = ScreenList::Resources(layout, 2);
        ASSERT_NE(resources, nullptr);
        const std::shared_ptr<CView> root = treeFromList(*resources, {});
        ASSERT_NE(root, nullptr);
        std::set<const ui::UIImage*> images;
        double bytes = 0;
        int layers = 0;
        std::function<void(const ui::UIView*)> walk = [&](const ui::UIView* v) {
            if (const auto& img = v->Image()) {
                ++layers;
                if (images.insert(img.get()).second)
                    bytes += 4.0 * img->PixelWidth() * img->PixelHeight();
            }
            for (const auto& s : v->Subviews())
                walk(s.get());
        };
        walk(root.get());
        EXPECT_LT(bytes / (1 << 20), 40.0);
        // The 49 registers share their glow, the 24 sliders their track.
        EXPECT_LT(images.size() + 100, static_cast<size_t>(layers)) << images.size() << " pictures for " << layers << " layers";
    }
}
