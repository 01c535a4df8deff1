#include "engine/Latency.h"

#include "dsp/filters/CSampleRateConverter.h"
#include "sys/foundation/FourCC.h"

#include <cmath>

namespace lw {

namespace {

constexpr double kEngineRate = 44100.0;
// The middle of the span the shifter's read position keeps to (syllable
// onsets come out 24 to 29 ms late on speech and sung vowels).
constexpr int32_t kShifterLag = (815 + 1630) / 2;
// Band envelopes of the vocoders (10 to 12 ms, by voice and key).
constexpr int32_t kVocoderLag = 480;

} // namespace

int32_t VoiceLagFrames(const CSettings& settings)
{
    const float mix = settings.VoiceVocoderMix;
    if (!(mix >= 0.5f))
        return 0;
    const int32_t mode = settings.Voice_Mode;
    if (mode == FourCC("natu"))
        return kShifterLag;
    if (mode == FourCC("brea") || mode == FourCC("robo") || mode == FourCC("desi"))
        return kVocoderLag;
    return 0;
}

int32_t UnitLatencyFrames(const CSettings& settings, double hostRate)
{
    const double lag = VoiceLagFrames(settings);
    if (!(hostRate > 0) || !std::isfinite(hostRate))
        return static_cast<int32_t>(lag);
    // The engine converts only when the rates differ by more than 1 %.
    if (std::fabs(hostRate - kEngineRate) <= 0.01 * kEngineRate)
        return static_cast<int32_t>(std::lround(lag * hostRate / kEngineRate));
    const double converter = CSampleRateConverter::kLatency;
    return static_cast<int32_t>(std::lround(converter + (lag + converter) * hostRate / kEngineRate));
}

} // namespace lw
