#pragma once
// A Larkwell unit loaded once per fuzz process, sounding at once, with a host
// to render through; and the check every harness makes: no sample that is no
// number ever reaches the host.

#include "plugin/CUnitController.h"
#include "plugin/LarkwellComponents.h"
#include "sys/au/AUOfflineHost.h"
#include "sys/foundation/CMainQueue.h"

#include <cmath>
#include <cstdlib>
#include <memory>

namespace lwfuzz {

struct FuzzUnit {
    std::shared_ptr<lw::au::AUAudioUnit> unit;
    std::unique_ptr<lw::au::AUOfflineHost> host;

    FuzzUnit(const char* kind, double rate, uint32_t maxFrames)
    {
        lw::CMainQueue::Get().AttachToCurrentThread();
        unit = lw::LoadLarkwellUnit(kind);
        host = std::make_unique<lw::au::AUOfflineHost>(unit);
        host->Prepare(rate, 1, 2, maxFrames);
        // Sound at once: a fuzzer has no time to wait for the start-up.
        unit->requestViewController([](lw::au::AUViewController* v) { static_cast<lw::CUnitController*>(v)->SetReady(); });
    }

    // Renders n frames (at most maxFrames) of a soft tone at the current
    // position, frame badAt of it replaced by badValue (none when badAt >= n);
    // stops the process if any output sample is no number.
    void RenderAndCheck(uint32_t n, uint32_t badAt = ~0u, float badValue = 0.0f)
    {
        static float in[4096], left[4096], right[4096];
        const auto start = static_cast<float>(host->Position());
        for (uint32_t i = 0; i < n; ++i)
            in[i] = 0.3f * std::sin(0.05f * (start + static_cast<float>(i)));
        if (badAt < n)
            in[badAt] = badValue;
        const float* input[1] = {in};
        float* output[2] = {left, right};
        host->Render(input, n, output);
        lw::CMainQueue::Get().Pump();
        for (uint32_t i = 0; i < n; ++i)
            if (!std::isfinite(left[i]) || !std::isfinite(right[i]))
                std::abort();
    }
};

} // namespace lwfuzz
