// Whatever a host sends through render calls: the bytes become calls of
// varying length, each with MIDI messages and parameter changes (any address,
// any float, NaN and infinities included) and one input sample of any value,
// rendered by a loaded music-effect unit. The unit must not crash and must
// never hand the host a sample that is no number.

#include "fuzz/FuzzUnit.h"

#include <cstdint>
#include <cstring>

namespace {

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
    static lwfuzz::FuzzUnit loaded("aumf", 48000, 512);
    Reader r{data, size};
    for (int call = 0; call < 4 && r.n > 0; ++call) {
        const uint32_t frames = 1 + r.Byte() * 2; // 1 ... 511
        const int events = r.Byte() % 24;
        const auto start = static_cast<int64_t>(loaded.host->Position());
        for (int e = 0; e < events; ++e) {
            const uint8_t kind = r.Byte();
            const int64_t at = start + r.Byte() % frames;
            if (kind & 1) {
                const uint8_t bytes[3] = {r.Byte(), r.Byte(), r.Byte()};
                loaded.host->AddMIDI(at, bytes, static_cast<uint16_t>(1 + kind / 2 % 3));
            } else {
                const uint32_t address = r.Word();
                const uint32_t bits = r.Word();
                float value;
                std::memcpy(&value, &bits, sizeof value);
                loaded.host->AddParameter(at, address, value);
            }
        }
        // Read after the events: an input that ends before it puts one silent
        // sample at the call's start.
        const uint32_t badAt = r.Byte() * 2u;
        const uint32_t bits = r.Word();
        float badValue;
        std::memcpy(&badValue, &bits, sizeof badValue);
        loaded.RenderAndCheck(frames, badAt, badValue);
    }
    return 0;
}
