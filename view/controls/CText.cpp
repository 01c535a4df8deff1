/*
 * CText places a CTextField over its layer, sized from the layer's height so the chosen face's
 * capitals fill it, and lets callers rename through it. renameWithSelectAllAtStart starts editing
 * and stores a completion. Either return or the end of editing calls renameEnd, which disables
 * input and hands the final text to the completion once. CMultiText splits one string on a
 * separator and gives the pieces, in order, to its CText children.
 */
#include "view/controls/CText.h"

#include "sys/ui/CFonts.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace lw {

ui::UIColor ColorFromNumbers(const std::string& text)
{
    // Components not given default to 1, so "1 0 0" is opaque red.
    double c[4] = {1, 1, 1, 1};
    std::istringstream in(text);
    int n = 0;
    bool big = false;
    std::string word;
    while (n < 4 && in >> word) {
        char* end = nullptr;
        const double v = std::strtod(word.c_str(), &end);
        // An unreadable or non-finite word counts as 1.
        c[n++] = end != word.c_str() && std::isfinite(v) ? v : 1;
        // If any component is above 1, every word read is taken as 0..255: "255 128 0" gives 1,
        // about 0.5 and 0. Components not given stay 1.
        big = big || c[n - 1] > 1;
    }
    for (int i = 0; i < n; ++i)
        c[i] = big ? c[i] / 255 : c[i];
    return {c[0], c[1], c[2], c[3]};
}

namespace {
// Where the field sits under a text of height h: a fraction of h up or
// down so that each face's capitals cover the layer (and one point more for
// the bold face, whose capitals sit lower).
double BaselineCorrection(const std::string& font, double& extra)
{
    // extra is an added shift in points, set only for the bold face.
    extra = 0;
    if (font == "LWF-Bold") {
        extra = 1;
        return -0.13;
    }
    if (font == "LWF-Regular-Mono")
        return -0.39;
    if (font == "LWF-Regular")
        return -0.13;
    // Other faces of that family share one fraction, and so do fonts the function does not know.
    if (font.rfind("LWF", 0) == 0)
        return -0.25;
    if (font == "Courier")
        return -0.5;
    return -0.25;
}
} // namespace

void CText::setUp()
{
    setUpWithDefaultParams({{"Align", "C"}, {"Color", "1 1 1"}, {"Font", "SF Compact Rounded"}, {"Text", ""},
                            {"Touch", "Off"}});
    std::string align = Param("Align");
    for (char& ch : align)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // Only the first letter counts, in any case: "right" aligns right, and anything other than R
    // or L centres.
    const auto alignment = !align.empty() && align[0] == 'R' ? ui::UITextAlignment::Right
                           : !align.empty() && align[0] == 'L' ? ui::UITextAlignment::Left
                                                               : ui::UITextAlignment::Center;
    m_fontName = Param("Font");
    // A font that CFonts does not have is replaced by Courier.
    if (!ui::CFonts::Has(m_fontName))
        m_fontName = "Courier";
    const CGRect b = Bounds();
    const double cap = ui::CFonts::CapHeight(m_fontName);
    // The point size makes the face's cap height equal the layer height: a 20-point layer with cap
    // height 0.7 gives about 28.6 points. A zero cap height uses the height unchanged.
    m_pointSize = cap > 0 ? b.height / cap : b.height;

    SetClipsToBounds(false);
    if (m_textField)
        m_textField->RemoveFromSuperview(); // set up again (a copy of a copy)
    double e = 0;
    const double k = BaselineCorrection(m_fontName, e);
    m_textField = std::make_shared<CTextField>();
    // Example: a 20-point layer in a face with k = -0.25 starts the field 5 points above the
    // layer, 30 points tall.
    m_textField->SetFrame({b.x, b.y + k * b.height + e, b.width, 1.5 * b.height});
    m_textField->SetClipsToBounds(false);
    m_textField->SetColor(ColorFromNumbers(Param("Color")));
    m_textField->SetFont(m_fontName, m_pointSize, m_pointSize / 10);
    m_textField->SetAlignment(alignment);
    CText* self = this;
    // The callbacks capture a plain pointer to this view, not a shared one.
    m_textField->m_shouldReturn = [self] { return self->textFieldShouldReturn(); };
    m_textField->m_didEndEditing = [self] { self->textFieldDidEndEditing(); };
    m_textField->SetUserInteractionEnabled(false);
    m_textField->SetText(Param("Text"));
    AddSubview(m_textField);
}

void CText::setText(const std::string& text)
{
    if (m_textField)
        m_textField->SetText(text);
}

std::string CText::getText() const { return m_textField ? m_textField->Text() : std::string(); }

void CText::renameWithSelectAllAtStart(bool selectAll, bool allCaps, Completion completion)
{
    if (!m_textField)
        return;
    // The completion is held until renameEnd; starting a second rename before then replaces it.
    m_completion = std::move(completion);
    m_allCaps = allCaps;
    m_textField->SetAllCharactersCapitalized(allCaps);
    m_textField->SetTint({1, 1, 1, 1});
    m_textField->BeginEditing(selectAll);
}

bool CText::isRenaming() const { return m_textField && m_textField->IsEditing(); }

void CText::renameEnd()
{
    // The first call disables input, so the second of return and end of editing finds it disabled
    // and returns here.
    if (!m_textField || !m_textField->IsUserInteractionEnabled())
        return; // editing already ended
    m_textField->SetUserInteractionEnabled(false);
    std::string text = m_textField->Text();
    if (m_allCaps) {
        // All-caps names are upper-cased again on finish and written back, so the field and the
        // completion get the same text.
        text = UpperUtf8(text);
        m_textField->SetText(text);
    }
    m_textField->ResignFirstResponder();
    // The completion is moved out and cleared before it is called, so a completion that starts a
    // new rename keeps its newly stored one.
    Completion done = std::move(m_completion);
    m_completion = nullptr;
    if (done)
        done(text);
}

bool CText::textFieldShouldReturn()
{
    renameEnd();
    return true;
}

void CText::textFieldDidEndEditing() { renameEnd(); }

// ---- CMultiText ------------------------------------------------------------------

void CMultiText::setUp()
{
    setUpWithDefaultParams({{"Separator", "|"}});
    m_separator = Param("Separator", "|");
    // The list is rebuilt on each setUp; children that are not CText are skipped.
    m_textViews.clear();
    const auto kids = subCViews();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) // front to back: as listed
        if (auto* t = dynamic_cast<CText*>(*it))
            m_textViews.push_back(t);
}

void CMultiText::setText(const std::string& text)
{
    m_text = text;
    std::vector<std::string> parts;
    // An empty separator gives the whole text to the first view.
    if (m_separator.empty()) {
        parts.push_back(text);
    } else {
        size_t i = 0;
        while (true) {
            const size_t j = text.find(m_separator, i);
            // Example: "A||B" split on "|" gives "A", "" and "B"; a text without the separator
            // gives one part.
            parts.push_back(text.substr(i, j == std::string::npos ? std::string::npos : j - i));
            if (j == std::string::npos)
                break;
            i = j + m_separator.size();
        }
    }
    // Parts beyond the number of views are dropped, and views beyond the parts are cleared.
    for (size_t i = 0; i < m_textViews.size(); ++i)
        m_textViews[i]->setText(i < parts.size() ? parts[i] : std::string());
}

} // namespace lw
