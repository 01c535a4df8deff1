/*
 * Adds the touch control classes to the name-to-factory map the layer builders create views from,
 * one factory per class name.
 */
#include "view/controls/CControlClasses.h"

#include "view/controls/CButton.h"
#include "view/controls/CDots.h"
#include "view/controls/CItemScroller.h"
#include "view/controls/CPages.h"
#include "view/controls/CRotaryDial.h"
#include "view/controls/CSlider.h"
#include "view/controls/CSwipeTouch.h"
#include "view/controls/CText.h"

namespace lw {

void AddControlClasses(std::map<std::string, std::function<std::shared_ptr<CView>()>>& m)
{
    // Each factory returns a new default-constructed view with no name, frame or set-up. Assigning
    // replaces any factory already stored under the same name.
    m["CButton"] = [] { return std::make_shared<CButton>(); };
    m["CRotaryDial"] = [] { return std::make_shared<CRotaryDial>(); };
    m["CSlider"] = [] { return std::make_shared<CSlider>(); };
    m["CSwipeTouch"] = [] { return std::make_shared<CSwipeTouch>(); };
    m["CMultiTouch"] = [] { return std::make_shared<CMultiTouch>(); };
    m["CMultiButton"] = [] { return std::make_shared<CMultiButton>(); };
    m["CText"] = [] { return std::make_shared<CText>(); };
    m["CMultiText"] = [] { return std::make_shared<CMultiText>(); };
    m["CDots"] = [] { return std::make_shared<CDots>(); };
    m["CItem"] = [] { return std::make_shared<CItem>(); };
    m["CItemScroller"] = [] { return std::make_shared<CItemScroller>(); };
    m["CPages"] = [] { return std::make_shared<CPages>(); };
    m["CSlideShow"] = [] { return std::make_shared<CSlideShow>(); };
}

} // namespace lw
