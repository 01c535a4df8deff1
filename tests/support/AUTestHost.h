#pragma once
// A host for tests: loads a Larkwell unit by its description through the
// component registry, loads its view, negotiates formats and allocates, waits
// for the unit to start sounding, then renders signals in blocks of varying
// size with events, saves and restores full state and resets, all through
// the audio-unit interface.

#include "plugin/CUnitController.h"
#include "plugin/LarkwellComponents.h"
#include "support/Signals.h"
#include "sys/au/AUComponentRegistry.h"
#include "sys/au/AUOfflineHost.h"
#include "sys/foundation/CHostClock.h"
#include "sys/foundation/CMainQueue.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace lwtest {

struct AUTestHost {
    std::shared_ptr<lw::au::AUAudioUnit> unit;
    lw::CUnitController* controller = nullptr; // the unit's view controller, for looking inside
    std::unique_ptr<lw::au::AUOfflineHost> host;

    // plain: the unit starts from its built-in settings (as after a host
    // restored such a state) rather than on its factory start preset, so
    // tests begin from values they know.
    explicit AUTestHost(const char* kind = "aufx", bool loadView = true, bool plain = true)
    {
        lw::CMainQueue::Get().AttachToCurrentThread();
        if (loadView) {
            unit = lw::LoadLarkwellUnit(kind);
        } else {
            lw::RegisterLarkwellComponents();
            unit = lw::au::AUComponentRegistry::Shared().instantiate(lw::LarkwellDescription(kind));
        }
        if (!unit)
            return;
        unit->requestViewController([this](lw::au::AUViewController* v) { controller = dynamic_cast<lw::CUnitController*>(v); });
        if (plain && controller)
            controller->SetAdditionalState(lw::CUnitController::BuiltInState());
        host = std::make_unique<lw::au::AUOfflineHost>(unit);
    }

    lw::CEngine& engine() { return controller->Engine; }

    // Negotiates and allocates; on success waits until the unit sounds.
    lw::au::AUAudioUnitStatus Start(double rate = 44100.0, uint32_t inputChannels = 1, uint32_t outputChannels = 2,
        uint32_t maxFrames = 4096, std::optional<lw::au::AUOfflineHost::MusicalContext> context = std::nullopt)
    {
        const auto status = host->Prepare(rate, inputChannels, outputChannels, maxFrames, context);
        if (status == 0)
            WaitUntilReady();
        return status;
    }

    void WaitUntilReady() { lw::WaitUntilSounding(*unit); }

    // Renders a mono signal (the same on every input channel; ignored by the
    // instrument) in calls whose sizes cycle through blocks.
    Stereo Render(const std::vector<float>& in, const std::vector<uint32_t>& blocks = {256})
    {
        Stereo out;
        out.left.resize(in.size());
        out.right.resize(in.size());
        size_t pos = 0;
        for (size_t b = 0; pos < in.size(); ++b) {
            const auto n = static_cast<uint32_t>(std::min<size_t>(blocks[b % blocks.size()], in.size() - pos));
            const float* input[2] = {in.data() + pos, in.data() + pos};
            float* output[2] = {out.left.data() + pos, out.right.data() + pos};
            if (host->Render(input, n, output) != 0)
                break;
            pos += n;
            lw::CMainQueue::Get().Pump();
        }
        return out;
    }

    void AddMIDI(int64_t time, uint8_t status, uint8_t data1, uint8_t data2)
    {
        const uint8_t bytes[3] = {status, data1, data2};
        host->AddMIDI(time, bytes, 3);
    }
    void AddParameter(int64_t time, const char* address, float value)
    {
        host->AddParameter(time, static_cast<uint32_t>(lw::FourCC(address)), value);
    }
    lw::au::AUParameter* Parameter(const char* address)
    {
        return unit->parameterTree()->parameterWithAddress(static_cast<uint32_t>(lw::FourCC(address)));
    }
};

} // namespace lwtest
