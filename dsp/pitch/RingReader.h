#pragma once
// Reads a ring of samples between its samples: an 8-point windowed sinc
// (Kaiser, beta 6) whose taps are tabulated at 256 phases and interpolated
// between them. A two-point (linear) read leaves images of every component
// at fs - f and fs + f only about 25 dB under a tone at 8 kHz; these taps
// hold them more than 70 dB under a tone up to 11 kHz. On a whole sample the
// taps are that sample alone, so a read in step with the writer is exact.
// Any thread; no allocation (the table is built once, at start-up).

#include <cstdint>
#include <cstring>

namespace lw {

class RingReader {
public:
    static constexpr int kTaps = 8;
    // Samples a ring must repeat after its end (the first kGuard samples
    // again), so that a read near the end need not wrap.
    static constexpr int kGuard = kTaps;
    static constexpr int kPhases = 256;

    // The ring's value at the 16.16 position pos (positions wrap at 65536).
    static float Read(const float* ring, uint32_t pos)
    {
        const Taps c = TapsAt(pos);
        return Dot(ring, pos, c);
    }

    // (1 - t) x ring a + t x ring b at pos, with the taps worked out once.
    static float ReadBlend(const float* a, const float* b, float t, uint32_t pos)
    {
        const Taps c = TapsAt(pos);
        const float x = Dot(a, pos, c);
        return x + t * (Dot(b, pos, c) - x);
    }

private:
    typedef float V4 __attribute__((vector_size(16)));
    struct Taps {
        V4 lo, hi;
    };
    struct Table {
        alignas(16) float taps[kPhases + 1][kTaps];
        Table();
    };
    static const Table s_table;

    static V4 Load(const float* p)
    {
        V4 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    static Taps TapsAt(uint32_t pos)
    {
        const uint32_t f = pos & 0xFFFF;
        const int ph = static_cast<int>(f >> 8);
        const float g = static_cast<float>(f & 0xFF) * (1.0f / 256);
        const float* t0 = s_table.taps[ph];
        const float* t1 = s_table.taps[ph + 1];
        const V4 a0 = Load(t0), a1 = Load(t0 + 4), b0 = Load(t1), b1 = Load(t1 + 4);
        return {a0 + g * (b0 - a0), a1 + g * (b1 - a1)};
    }

    static float Dot(const float* ring, uint32_t pos, const Taps& c)
    {
        const uint16_t start = static_cast<uint16_t>((pos >> 16) - (kTaps / 2 - 1));
        const float* x = ring + start;
        const V4 s = Load(x) * c.lo + Load(x + 4) * c.hi;
        return (s[0] + s[2]) + (s[1] + s[3]);
    }
};

} // namespace lw
