/*
 * Routes the lens texts and the panel and overlay requests into the controller's state. setText
 * takes a value and title pair only when the current text has expired or the new priority is at
 * least the current one. It then records the level, time and duration in the state and bumps a
 * serial that the display tick watches. The dismiss calls all go through Shorten, which can only
 * bring a deadline forward. Panel requests only rewrite Panel_Top and Panel_Bottom, while
 * setModalState writes into the overlay views directly. Queued callbacks hold a weak_ptr to
 * m_alive, so they do nothing once the object is destroyed.
 */
#include "screen/CScreenTexts.h"

#include "plugin/CUnitController.h"
#include "screen/CLW_Gfx.h"
#include "screen/ScreenFieldTexts.h"
#include "sys/foundation/CHostClock.h"
#include "sys/foundation/CMainQueue.h"
#include "sys/foundation/CPerform.h"
#include "sys/foundation/FourCC.h"
#include "view/CAnimator.h"
#include "view/controls/CText.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace lw {

namespace {

std::string Upper(std::string s)
{
    // The lambda takes unsigned char because std::toupper is undefined for negative values, which
    // bytes above 127 would give as plain char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

} // namespace

CScreenTexts::CScreenTexts(CUnitController& controller) : m_controller(controller) {}

CScreenTexts::~CScreenTexts()
{
    // The slides' steps write into the views through these floats.
    CAnimator::Get().Forget(&m_topSlide);
    CAnimator::Get().Forget(&m_bottomSlide);
    CAnimator::Get().Forget(&m_overlayAlpha);
}

// A clock handed in through SetClock wins; otherwise the host clock is read.
double CScreenTexts::Now() const { return m_clock ? m_clock() : CHostClock::Seconds(); }

void CScreenTexts::initText()
{
    CState& state = m_controller.State;
    state.text_level = 0;
    // With the lowest time and a zero duration, any later now counts as expired, so the first text
    // is taken at any priority.
    state.text_time = std::numeric_limits<double>::lowest();
    state.text_duration = 0;
}

void CScreenTexts::setText(const char* value, const char* title, int level, double seconds)
{
    if (!CMainQueue::Get().IsMainThread()) {
        // The texts are copied: the caller's buffers may be gone by then.
        const bool hasValue = value != nullptr, hasTitle = title != nullptr;
        // Null and empty are kept apart by the two flags, because a null part leaves its line
        // alone while an empty one clears it.
        CPerform::OnMainThread([this, alive = std::weak_ptr<int>(m_alive), v = std::string(value ? value : ""),
                                   t = std::string(title ? title : ""), hasValue, hasTitle, level, seconds] {
            if (!alive.expired())
                setText(hasValue ? v.c_str() : nullptr, hasTitle ? t.c_str() : nullptr, level, seconds);
        });
        return;
    }
    // Before the screen is built a text is dropped without touching the state, so it is not queued
    // for later.
    if (!m_gfx || !m_gfx->Screen)
        return;
    CState& state = m_controller.State;
    const double now = Now();
    m_controller.m_hosttime = now;
    // Example: level 2003 gives priority 3 and spoken digit 2. If a priority 3 text was set at 10
    // s for 1 s, a priority 2 text is refused at 10.5 s and taken at 11.2 s. An equal priority
    // always replaces it.
    const int priority = level % 1000;
    const bool expired = now > state.text_time + state.text_duration;
    if (!expired && priority < state.text_level)
        return;
    if (value)
        m_value = value;
    if (title)
        m_title = title;
    const int spoken = level / 1000;
    // The separator is added only when both parts are non-null: title "SCALE" and value "C ON"
    // give "SCALE , C ON".
    if (spoken != 1) {
        const std::string t2 = title ? title : "", t1 = value ? value : "";
        state.VoiceOverText = t2 + (title && value ? " , " : "") + t1;
    }
    state.text_level = priority;
    state.text_time = now;
    state.text_duration = seconds;
    ++m_serial;
}

void CScreenTexts::Shorten(double seconds)
{
    CState& state = m_controller.State;
    const double now = Now();
    // Example: a text set at 10 s for 5 s ends at 15. At 12 s, Shorten(1) moves the end to 13, but
    // Shorten(4) leaves it at 15, since 16 is not earlier.
    if (now + seconds < state.text_time + state.text_duration) {
        state.text_time = now;
        state.text_duration = seconds;
    }
}

void CScreenTexts::dismissTextAfterDuration(double seconds) { Shorten(seconds); }

void CScreenTexts::dismissTextLevel(int level)
{
    // The stored level is the priority (level % 1000), so callers must pass the priority and not
    // the full level with its thousands digit.
    if (m_controller.State.text_level == level)
        Shorten(0);
}

void CScreenTexts::dismissText(const std::string& value, double afterSeconds)
{
    // m_value is the last non-null value, which may still be the line even if later texts passed
    // null for it.
    if (m_value == value)
        Shorten(afterSeconds);
}

void CScreenTexts::dismissText2(const std::string& title, double afterSeconds)
{
    if (m_title == title)
        Shorten(afterSeconds);
}

void CScreenTexts::displayText(const void* field)
{
    std::string value, title;
    // Every field echo goes in at priority 2 for one second.
    if (FieldText(m_controller, field, value, title))
        setText(value.c_str(), title.c_str(), 2, 1);
}

void CScreenTexts::displayTextModified(const void* field)
{
    m_controller.cursetSetModified();
    displayText(field);
}

void CScreenTexts::displayTextSpecial(int32_t code)
{
    // Only the zoom code has an echo; any other code shows nothing.
    if (code != FourCC("zoom"))
        return;
    const CSettings& s = m_controller.Settings;
    // The length assumes 44100 samples a second. Example: 88200 samples is 2 s, so zoom 0.25 to
    // 0.5 shows "0.50-1.00 s".
    const double seconds = static_cast<double>(m_controller.Engine.FluentSampler.Size()) / 44100.0;
    char text[64];
    std::snprintf(text, sizeof text, "%4.2f-%4.2f s", seconds * s.Sample_ZoomStart, seconds * s.Sample_ZoomEnd);
    setText(text, "SAMPLE ZOOM", 2, 1);
}

void CScreenTexts::displayTextSpecialModified(int32_t code)
{
    m_controller.cursetSetModified();
    displayTextSpecial(code);
}

void CScreenTexts::setTopPanel(int32_t code) { setTopPanel(code, m_gfx ? m_gfx->AutoDismiss : false); }

void CScreenTexts::setTopPanel(int32_t code, bool autoDismiss)
{
    CSettings& s = m_controller.Settings;
    // Closing falls back to the screen's DefaultTopPanel when it is non-zero, and otherwise to the
    // controller's default.
    if (autoDismiss && s.Panel_Top == code)
        s.Panel_Top = m_gfx && m_gfx->DefaultTopPanel ? m_gfx->DefaultTopPanel : m_controller.m_defaultTopPanel;
    else
        s.Panel_Top = code;
}

void CScreenTexts::setBottomPanel(int32_t code, bool autoDismiss)
{
    CSettings& s = m_controller.Settings;
    if (autoDismiss && s.Panel_Bottom == code)
        s.Panel_Bottom = FourCC("keys");
    else
        s.Panel_Bottom = code;
}

void CScreenTexts::dismissTopPanel(int32_t code)
{
    // Passing autoDismiss true makes the open panel fall back to the default; a request for a
    // panel that is not open does nothing.
    if (m_controller.Settings.Panel_Top == code)
        setTopPanel(code, true);
}

void CScreenTexts::dismissBottomPanel(int32_t code)
{
    if (m_controller.Settings.Panel_Bottom == code)
        setBottomPanel(code, true);
}

void CScreenTexts::setModalState(int32_t code, const std::string& title, bool flashTitle, const std::string& url)
{
    // A repeat request for the modal already shown returns here, so the title is not flashed again
    // and the URL is not reopened.
    if (!m_gfx || !m_gfx->Screen || m_controller.State.Modal == code)
        return;
    m_controller.State.Modal = code;
    // dynamic_cast skips the title when the overlay view is not a text view.
    if (auto* t = dynamic_cast<CText*>(m_gfx->Overlay_Title.get())) {
        t->setText(Upper(title));
        t->SetAlpha(1);
    }
    if (auto* m = dynamic_cast<CText*>(m_gfx->Overlay_Message.get()))
        m->setText("");
    // The online manual opens in the user's browser; the overlay keeps its title.
    if (!url.empty())
        m_controller.Screen().OpenURL(url, title);
    if (flashTitle)
        FlashTitle();
}

void CScreenTexts::FlashTitle()
{
    // Hidden after a second, then shown, hidden and shown an eighth apart.
    const double at[] = {1.0, 1.125, 1.25, 1.375};
    // Even indices hide and odd ones show, so the title ends up shown. Each delay counts from this
    // call.
    for (int i = 0; i < 4; ++i)
        CPerform::AfterDelayOnMainThread(at[i], [this, alive = std::weak_ptr<int>(m_alive), show = i % 2 == 1] {
            if (!alive.expired() && m_gfx && m_gfx->Overlay_Title)
                m_gfx->Overlay_Title->SetHidden(!show);
        });
}

} // namespace lw
