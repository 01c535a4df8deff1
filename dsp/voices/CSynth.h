#pragma once
// A loop of recorded voiced noise played at up to 100 speeds at once: the
// BREATH carrier and the designer synthesizer's voiced-noise source. Init
// keeps seven copies of the loop, each low-passed an octave further, so that
// every playback ratio reads a copy whose content stays below the output's
// Nyquist frequency. Init allocates (set-up time only); Act allocates nothing.
// The copies never change once made, so every player of the same loop (one
// per unit in a host) can share them: Share takes another player's loop.

#include <cstdint>
#include <memory>

namespace lw {

class CSynth {
public:
    static constexpr int kMaxVoices = 100;
    static constexpr int kCopies = 7;
    // Positions are 22.10 fixed point in 32 bits; longer loops are cut so
    // that a position plus the largest step (32 samples) never overflows.
    static constexpr int kMaxLoop = (1 << 22) - 32;

    CSynth() = default;
    CSynth(const CSynth&) = delete;
    CSynth& operator=(const CSynth&) = delete;

    // 16-bit samples (scaled by 2^-15).
    void Init(const short* samples, int n);
    // sixteenBit false: the samples are floats. n <= 0 (or no samples) leaves
    // the player empty: it then plays silence.
    void Init(const void* samples, int n, bool sixteenBit);
    // The same loop as `other`, without a copy; the voices start afresh.
    void Share(const CSynth& other);
    // Forgets the voices (the next ones start at the loop's beginning); the
    // loop stays.
    void Clean();

    // n samples, the sum of k voices (k <= 100); voice i plays at speed
    // ratios[i] (1 = the loop's own pitch). A voice that was not playing in
    // the previous call starts at the loop's beginning.
    void Act(float* out, int n, const float* ratios, int k);

    // One voice at one ratio from an outside position (1/1024 sample), which
    // advances; the player's own voices are untouched, so another renderer
    // (the designer synthesizer, on either thread) can share the loop.
    void ActVoice(float* out, int n, float ratio, uint32_t& position) const;

    int Length() const { return m_n; }

private:
    // The speed actually played, and the copy that suits it.
    static float FoldRatio(float ratio);
    static int CopyForSpeed(float speed);
    void Play(float* out, int n, float ratio, uint32_t& position, bool add) const;

    struct Copies {
        std::unique_ptr<float[]> buf[kCopies];
    };

    int32_t m_n = 0;
    int32_t m_npf = 0;
    uint32_t m_iplay[kMaxVoices] = {};
    std::shared_ptr<const Copies> m_loop;
};

} // namespace lw
