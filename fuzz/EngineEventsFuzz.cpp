// Whatever a host sends through render calls: the bytes become calls of
// varying length, each with MIDI messages and parameter changes (any address,
// any float, NaN and infinities included), rendered by a loaded music-effect
// unit. The unit must not crash and must never hand the host a sample that is
// no number.

#include "plugin/CUnitController.h"
#include "plugin/LarkwellComponents.h"
#include "sys/au/AUOfflineHost.h"
#include "sys/foundation/CMainQueue.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Loaded {
    std::shared_ptr<lw::au::AUAudioUnit> unit = (lw::CMainQueue::Get().AttachToCurrentThread(), lw::LoadLarkwellUnit("aumf"));
    lw::au::AUOfflineHost host{unit};
    Loaded()
    {
        host.Prepare(48000, 1, 2, 512);
        unit->requestViewController([](lw::au::AUViewController* v) { static_cast<lw::CUnitController*>(v)->SetReady(); });
    }
};

// Reads the input front to back; zeros once it runs out.
struct Reader {
    const uint8_t* p;
    size_t n;
    uint8_t Byte() { return n ? (--n, *p++) : 0; }
    uint32_t Word()
    {
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i)
            w = w << 8 | Byte();
        return w;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Loaded loaded;
    Reader r{data, size};
    static float in[512], left[512], right[512];
    for (int call = 0; call < 4 && r.n > 0; ++call) {
        const uint32_t frames = 1 + r.Byte() * 2; // 1 ... 511
        const int events = r.Byte() % 24;
        const auto start = static_cast<int64_t>(loaded.host.Position());
        for (int e = 0; e < events; ++e) {
            const uint8_t kind = r.Byte();
            const int64_t at = start + r.Byte() % frames;
            if (kind & 1) {
                const uint8_t bytes[3] = {r.Byte(), r.Byte(), r.Byte()};
                loaded.host.AddMIDI(at, bytes, static_cast<uint16_t>(1 + kind / 2 % 3));
            } else {
                const uint32_t address = r.Word();
                const uint32_t bits = r.Word();
                float value;
                std::memcpy(&value, &bits, sizeof value);
                loaded.host.AddParameter(at, address, value);
            }
        }
        for (uint32_t i = 0; i < frames; ++i)
            in[i] = 0.3f * std::sin(0.05f * static_cast<float>(start + i));
        const float* input[1] = {in};
        float* output[2] = {left, right};
        loaded.host.Render(input, frames, output);
        for (uint32_t i = 0; i < frames; ++i)
            if (!std::isfinite(left[i]) || !std::isfinite(right[i]))
                std::abort();
        lw::CMainQueue::Get().Pump();
    }
    return 0;
}
