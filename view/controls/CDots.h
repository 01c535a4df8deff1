#pragma once
// CDots: the row of page dots under a scroller, made from its two template
// children "On" and "Off" (their distance sets the spacing). One dot per
// page, the current one lit; a page that wants attention shows a half-lit
// dot. One page or none hides the row; more than fit shrink the row to the
// width it was drawn with. Touching a dot turns its target ("Target", or a
// CPages parent) to that page. Main thread only.

#include <memory>
#include <vector>

#include "view/CView.h"

namespace lw {

constexpr int32_t kPageKeep = 0x6B656570; // 'keep': leave unchanged
constexpr int32_t kPageNone = 0x6E6F6E65; // 'none': no page

class CDots : public CView {
public:
    std::string ClassName() const override { return "CDots"; }
    void setUp() override;
    void setNumPages(int n, int current, int attention);
    void touchesPhase(int32_t phase, const UITouchSet& touches, const UIEvent* event) override;

    CView* m_on = nullptr;
    CView* m_off = nullptr;
    CGPoint m_center;
    float m_height = 0, m_maxWidth = 0, m_pitch = 0;
    int m_numPages = -1, m_currentPage = -1, m_attentionPage = -1;
    std::vector<std::shared_ptr<CView>> m_dots;
    std::weak_ptr<UIView> m_target;
};

} // namespace lw
