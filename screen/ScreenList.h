#pragma once
// The "Screen" data set, read once per process: for each layout ("Large",
// "Compact") and scale (1, 2) the resource dictionary of its layer list.
// The dictionaries stay for the life of the process, so the images the
// first screen decodes are decoded for every later one. Main thread only.

#include "view/CLayerBuilder.h"

#include <string>
#include <vector>

namespace lw {

class ScreenList {
public:
    // The resources of a layout at the scale nearest to scale (1 or 2);
    // null when the data set is missing, damaged or lacks the layout.
    static CResourceDict* Resources(const std::string& layout, double scale);
    // The layouts the data set holds.
    static std::vector<std::string> Layouts();
    // Tests: forget what was read, so the next call reads the data set again.
    static void ResetForTesting();
};

} // namespace lw
