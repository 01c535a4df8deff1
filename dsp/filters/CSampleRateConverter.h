#pragma once
// Streaming polyphase resampler between two integer sample rates: a 51-tap
// Kaiser-windowed sinc per phase, cutoff at 90 % of the lower Nyquist
// frequency, 25 input samples of latency. Integer phase arithmetic, so long
// runs never drift. Render thread only; Init (which builds the table) runs
// under the audio lock.

#include <cstdint>

namespace lw {

class CSampleRateConverter {
public:
    CSampleRateConverter() = default;
    ~CSampleRateConverter();
    CSampleRateConverter(const CSampleRateConverter&) = delete;
    CSampleRateConverter& operator=(const CSampleRateConverter&) = delete;

    // Input rate, output rate. Equal (or invalid) rates leave the converter copying.
    void Init(int fin, int fout);
    void Clean();
    // Outputs that n further inputs will yield.
    int Nout(int n) const;
    // Further inputs needed for k outputs (0 when the carried surplus covers them).
    int Nin(int k) const;
    // count in/out: 0 = produce what n inputs yield and report it; k > 0 =
    // deliver exactly k outputs (zero-padding the input after its end if it
    // is short); outputs beyond k are kept and delivered first next time.
    void Act(const float* in, int inStride, int n, float* out, int outStride, int& count);

    int Phases() const { return m_nPhase; }      // L
    int Step() const { return m_dt_out; }        // M
    int Latency() const { return m_N / 2; }      // input samples

    static constexpr int kTaps = 51;
    static constexpr int kLatency = kTaps / 2; // input samples
    static constexpr int kRing = 256;
    static constexpr int kMaxSurplus = 1024;

private:
    // Rows are padded to 56 taps (zeros) so the dot product runs in groups of 8.
    static constexpr int kRowStride = 56;
    // The ring's first entries are mirrored past its end, so a row of taps is
    // always read from one contiguous stretch.
    static constexpr int kMirror = 64;

    void Push(float x);
    float Output() const;
    void Emit(float v, float* out, int outStride, int count, int& written);

    int m_fin = 0;
    int m_fout = 0;
    float* m_filter = nullptr; // m_nPhase rows of kRowStride taps; null when copying
    int m_N = kTaps;
    int m_nPhase = 0;
    float m_in[kRing + kMirror] = {};
    float m_exout[kMaxSurplus] = {};
    int m_nex_out = 0;
    int64_t m_i_in = 0;
    int64_t m_i_out = 0;
    int m_p_out = 0;
    int m_dt_out = 0;
    int m_di_out = 0;
    int m_dp_out = 0;
};

} // namespace lw
