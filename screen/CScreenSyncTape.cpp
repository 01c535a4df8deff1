// The display tick's tape part: while recording or playing, the lens counts
// the elapsed time under "RECORDING TAPE" or "PLAYING TAPE", once a second;
// the tapes panel shows the tape's time, its duration and the position.

#include "screen/CScreenSync.h"

#include "plugin/CUnitController.h"
#include "screen/CLW_Gfx.h"
#include "screen/CScreenTexts.h"
#include "sys/foundation/CTime.h"
#include "sys/foundation/FourCC.h"
#include "view/CGfx.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lw {

namespace {

// "1:05" or "1:02:05"; "-0:03" before the start; "--:--" for no time.
std::string Clock(double seconds, bool hours, int32_t rounding)
{
    // Only a negative time with no rounding given becomes the placeholder. With a rounding mode a
    // negative time is shown with a minus sign.
    if (seconds < 0 && rounding == 0)
        return "--:--";
    int h = 0, m = 0, s = 0;
    // The split works on the magnitude, and rounding 0 falls back to rounding down.
    CTime::FtoHMS(std::fabs(seconds), h, m, s, rounding ? rounding : FourCC("down"));
    const char* sign = seconds < 0 ? "-" : "";
    char text[32];
    // The hours field appears when asked for or when the time reaches an hour.
    if (hours || h > 0)
        std::snprintf(text, sizeof text, "%s%d:%02d:%02d", sign, h, m, s);
    else
        std::snprintf(text, sizeof text, "%s%d:%02d", sign, m, s);
    return text;
}

} // namespace

void CScreenSync::Tape()
{
    const CState& st = m_controller.State;
    const bool recording = st.Tape == FourCC("rec"), playing = st.Tape == FourCC("play");
    double position = st.TapePosition, duration = st.TapeDuration;
    if (recording) {
        // While recording, position -1 makes the tape time read "--:--". The duration comes from
        // the samples recorded at 44100 per second, so 88200 samples give 2 s.
        position = -1;
        duration = st.tape_rec_cnt / 44100.0;
    } else if (playing) {
        position = std::max(0.0, position);
    }
    SetState(m_gfx.Tape_Play.get(), playing ? TimeFlash(position, FourCC("On"), FourCC("Off")) : FourCC("Off"));
    if (recording || playing) {
        const double elapsed = recording ? duration : position;
        const int whole = static_cast<int>(std::floor(elapsed));
        // The lens is rewritten only when the whole second changes. The sentinel set when the tape
        // stops makes the next start show at once.
        if (whole != m_tapeShown) {
            m_tapeShown = whole;
            const std::string text = Clock(elapsed, false, FourCC("down"));
            m_texts.setText(text.c_str(), recording ? "RECORDING TAPE" : "PLAYING TAPE", 1001, 1);
        }
    } else {
        m_tapeShown = -1000000;
    }
    // Both texts use the hours format once the duration reaches an hour, so they line up.
    const bool hours = duration >= 3600;
    if (m_gfx.Panel_Tapes && m_gfx.Panel_Tapes->Superview()) {
        SetText(m_gfx.Tape_Duration.get(), duration < 0 ? "--:--" : Clock(duration, hours, recording ? FourCC("down") : FourCC("up")));
        CView* slider = m_gfx.Tape_Position.get();
        double shown = position;
        // While touched, the time follows the finger: slider value times duration. Otherwise the
        // slider follows position / duration, with the 0.001 floor keeping a zero duration from
        // dividing by zero.
        if (slider && slider->m_isTouched)
            shown = slider->m_value * std::max(duration, 0.0);
        else if (slider)
            SetValue(slider, static_cast<float>(std::clamp(position / std::max(duration, 0.001), 0.0, 1.0)), 0);
        SetText(m_gfx.Tape_Time.get(), shown < 0 ? "--:--" : Clock(shown, hours, FourCC("down")));
    }
}

} // namespace lw
