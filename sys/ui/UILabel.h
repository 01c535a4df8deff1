#pragma once
// A single line of text in one of the product's fonts, drawn centred
// vertically in the view's bounds. Main thread.

#include <string>

#include "sys/ui/CGContext.h"
#include "sys/ui/UIView.h"

namespace lw::ui {

class UILabel : public UIView {
public:
    using UIView::UIView;
    std::string ClassName() const override { return "UILabel"; }

    const std::string& Text() const { return m_text; }
    void SetText(const std::string& text);
    void SetFont(const std::string& font, double size);
    void SetTextColor(const UIColor& c);
    void SetAlignment(UITextAlignment a);

    void Draw(CGContext& context) override;
    bool DrawsContent() const override { return true; }

private:
    std::string m_text;
    std::string m_font = "LWF-Regular";
    double m_size = 12;
    UIColor m_color{1, 1, 1, 1};
    UITextAlignment m_align = UITextAlignment::Left;
};

} // namespace lw::ui
