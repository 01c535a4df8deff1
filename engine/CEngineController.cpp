#include "engine/CEngineController.h"

namespace lw {

int32_t CEngineController::effectivePlayModeIncludingRepeat(bool includeRepeat) const
{
    int32_t mode = Settings.Play_Mode;
    if (includeRepeat && mode == FourCC("live") && !State.IsFeedbackProof && !State.AllowLiveWhenNotFeedbackProof)
        mode = FourCC("repe");
    if (State.Tape == FourCC("play"))
        return FourCC("tape");
    if (Settings.Voice_Mode == FourCC("test"))
        return FourCC("test");
    return mode;
}

} // namespace lw
