#pragma once
// The designer's oscilloscope: one period of the designer's sound as a
// trace, one vertical stroke per pixel column, drawn with cairo. The screen
// makes it in place of the drawing's "Display Area"; the strokes arrive
// from the display tick. Main thread only.

#include "sys/ui/UIView.h"

#include <vector>

namespace lw {

class CScopeView : public ui::UIView {
public:
    explicit CScopeView(const ui::CGRect& frame, int columns);
    std::string ClassName() const override { return "CScopeView"; }
    // Each column's stroke, lowest and highest sample (-1 ... 1); columns
    // beyond those given keep their last stroke.
    void SetStrokes(const std::vector<float>& low, const std::vector<float>& high);
    int Columns() const { return static_cast<int>(m_low.size()); }
    void Draw(ui::CGContext& context) override;
    bool DrawsContent() const override { return true; }

private:
    std::vector<float> m_low, m_high;
};

} // namespace lw
