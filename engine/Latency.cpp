#include "engine/Latency.h"

#include "dsp/effects/CPeakLimiter.h"
#include "dsp/filters/CSampleRateConverter.h"
#include "sys/foundation/FourCC.h"

#include <cmath>

namespace lw {

namespace {

constexpr double kEngineRate = 44100.0;
// NATURAL at the voice's own pitch: the shifter's read position stands still
// (sung onsets come out 32.5 ms late, 30.5 to 35 ms).
constexpr int32_t kShifterUnisonLag = 1433;
// NATURAL shifted (to keys, to a scale, to other registers): the median of
// sung onsets over all those settings, 25.5 ms; half of them 21 to 32 ms.
constexpr int32_t kShifterLag = 1125;
// ROBOT's band envelopes behind sung onsets (median 4.9 ms, 2.5 to 8 ms).
constexpr int32_t kRobotLag = 218;
// BREATH's and DESIGNER's band envelopes behind sung onsets (median 6.4 ms,
// 2 to 11 ms).
constexpr int32_t kVocoderLag = 281;

// The voice played at its own pitch and nowhere else: tracking without a
// scale or any shift, on the middle register alone. The keys played are not
// looked at: a report that moved with every note would have a CLAP host
// restart the plug-in, and an LV2 host realign the track, while it plays.
bool AtUnison(const CSettings& s)
{
    if (!s.Pitch_Tracking || s.Enable_Scale || s.Pitch_Exponent != 1.0f || s.Pitch_Shift != 0.0f)
        return false;
    for (size_t r = 0; r < s.Register.size(); ++r)
        if (s.Register[r] != (r == 24))
            return false;
    return true;
}

} // namespace

int32_t VoiceLagFrames(const CSettings& settings)
{
    const float mix = settings.VoiceVocoderMix;
    if (!(mix >= 0.5f))
        return 0;
    const int32_t mode = settings.Voice_Mode;
    if (mode == FourCC("natu"))
        return AtUnison(settings) ? kShifterUnisonLag : kShifterLag;
    if (mode == FourCC("robo"))
        return kRobotLag;
    if (mode == FourCC("brea") || mode == FourCC("desi"))
        return kVocoderLag;
    return 0;
}

int32_t UnitLatencyFrames(const CSettings& settings, double hostRate)
{
    // The output's peak limiter looks ahead the same host frames for every
    // voice.
    const int32_t limiter = CPeakLimiter::kLatency;
    const double lag = VoiceLagFrames(settings);
    if (!(hostRate > 0) || !std::isfinite(hostRate))
        return static_cast<int32_t>(lag) + limiter;
    // The engine converts only when the rates differ by more than 1 %.
    if (std::fabs(hostRate - kEngineRate) <= 0.01 * kEngineRate)
        return static_cast<int32_t>(std::lround(lag * hostRate / kEngineRate)) + limiter;
    const double converter = CSampleRateConverter::kLatency;
    return static_cast<int32_t>(std::lround(converter + (lag + converter) * hostRate / kEngineRate)) + limiter;
}

} // namespace lw
