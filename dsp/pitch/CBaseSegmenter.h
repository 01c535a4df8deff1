#pragma once
// Cuts a recording into pitch periods as it is recorded: the same low
// band-pass as the pitch shifter's leaves mainly the fundamental, and a mark
// goes on the detector's maximum once a new minimum has followed it. Samples
// are handed out with a delay, once the next mark is known, each carrying in
// the lowest bit of its float pattern whether a period starts there (one
// unit in the last place; inaudible, and it survives in the sample file).
// Data runs on the render thread; no allocation.

#include <cstdint>

namespace lw {

class CBaseSegmenter {
public:
    static constexpr int kRing = 4096;
    static constexpr int kMaxPeriod = 800; // a mark is forced this far after the last
    static constexpr int kMinPeriod = 88;  // marks closer than this are not taken

    // Starts a new recording; version 1 smooths the detector output.
    void Init(int version);
    // Takes n samples and writes count (0 or more, delayed) to dst, which
    // must have room for n + 800.
    void Data(const float* src, int n, float* dst, int& count);
    // Hands out every sample still held, the last one marked; dst must have
    // room for 800.
    void Exit(float* dst, int& count);

    // Whether a sample handed out by Data or Exit starts a period, and the
    // same value with the mark cleared or set.
    static bool IsMarked(float v);
    static float WithMark(float v, bool mark);

    float m_buf[kRing] = {};
    int32_t m_is = 0;
    int32_t m_ie = 0;
    float y0 = 0;
    float x0 = 0, x1 = 0, x2 = 0;
    float y1p1 = 0, y2p1 = 0, y1p2 = 0, y2p2 = 0;
    float vmax = 1, vmin = -1;
    int32_t pi_seg = -1600;
    int32_t i_seg = 0;
    int32_t trig = 0;
    int32_t m_version = 0;
    float m_v = 0;

private:
    void HandOut(int32_t mark, float* dst, int& count);
};

} // namespace lw
