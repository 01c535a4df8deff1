#pragma once
// CText: one line of text whose capital letters are exactly as tall as the
// layer ("Text", "Font", "Color" as up to four numbers 0..1 or 0..255,
// "Align" L, R or centred), shrunk to fit the width when long. It can be
// renamed in place: the field takes the keyboard focus and the typed text,
// and Return, Escape or a click elsewhere ends the editing and hands the
// text (in capitals for all-caps names) once to the completion.
// CMultiText spreads one text, split at "Separator" ("|"), over its CText
// children, first part to the frontmost. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "view/CView.h"
#include "view/controls/CTextField.h"

namespace lw {

class CText : public CView {
public:
    using Completion = std::function<void(const std::string&)>;

    std::string ClassName() const override { return "CText"; }
    void setUp() override;

    void setText(const std::string& text);
    std::string getText() const;
    void renameWithSelectAllAtStart(bool selectAll, bool allCaps, Completion completion);
    bool isRenaming() const;
    void renameEnd();
    // The field's delegate.
    bool textFieldShouldReturn();
    void textFieldDidEndEditing();

    // Fields, in declaration order.
    std::shared_ptr<CTextField> m_textField;
    Completion m_completion;
    bool m_allCaps = false;

    // The font and point size the set-up chose (the unknown font's stand-in).
    std::string m_fontName;
    double m_pointSize = 0;
};

// A colour written as up to four numbers (red, green, blue, alpha); missing
// ones are 1; all are read as 0..255 when any exceeds 1.
ui::UIColor ColorFromNumbers(const std::string& text);

class CMultiText : public CView {
public:
    std::string ClassName() const override { return "CMultiText"; }
    void setUp() override;
    void setText(const std::string& text);
    const std::string& getText() const { return m_text; }

    std::vector<CText*> m_textViews;
    std::string m_separator = "|";
    std::string m_text;
};

} // namespace lw
