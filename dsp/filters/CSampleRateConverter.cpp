#include "dsp/filters/CSampleRateConverter.h"

#include "dsp/base/CMath.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace lw {

namespace {
// Floor division for a positive divisor.
inline int64_t FloorDiv(int64_t a, int64_t m)
{
    int64_t q = a / m;
    if ((a % m) != 0 && a < 0)
        --q;
    return q;
}
} // namespace

CSampleRateConverter::~CSampleRateConverter() { delete[] m_filter; }

void CSampleRateConverter::Init(int fin, int fout)
{
    delete[] m_filter;
    m_filter = nullptr;
    m_nPhase = 0;
    m_fin = fin;
    m_fout = fout;
    if (fin == fout || fin <= 0 || fout <= 0)
        return;

    const int g = CMath::gcd(fin, fout);
    const int L = fout / g;
    const int M = fin / g;
    m_nPhase = L;
    m_dt_out = M;
    m_di_out = M / L;
    m_dp_out = M % L;

    // Phase i is the sinc centred i/L of an input sample late, windowed over
    // +-25 input samples; each row is normalised to unit gain at DC so no
    // phase (and hence no output sample) is louder than another.
    const int half = m_N / 2;
    const double cutoff = 0.9 * std::min(fin, fout) / static_cast<double>(fin);
    m_filter = new float[static_cast<size_t>(L) * kRowStride]();
    double row[kRowStride];
    for (int i = 0; i < L; ++i) {
        double sum = 0;
        for (int j = 0; j < m_N; ++j) {
            const double t = j - half - static_cast<double>(i) / L;
            row[j] = CMath::sincPi(cutoff * t) * CMath::KB(t / half, 1);
            sum += row[j];
        }
        float* h = m_filter + static_cast<size_t>(i) * kRowStride;
        for (int j = 0; j < m_N; ++j)
            h[j] = static_cast<float>(row[j] / sum);
    }
    Clean();
}

void CSampleRateConverter::Clean()
{
    if (!m_filter)
        return;
    m_nex_out = 0;
    std::fill(std::begin(m_in), std::end(m_in), 0.0f);
    m_p_out = 0;
    m_i_in = 0;
    m_i_out = 0;
}

int CSampleRateConverter::Nout(int n) const
{
    if (!m_filter)
        return n;
    const int64_t L = m_nPhase, M = m_dt_out;
    const int64_t fresh = FloorDiv(L * (m_i_in + n - m_i_out) + M - 1 - m_p_out, M);
    return m_nex_out + static_cast<int>(std::max<int64_t>(0, fresh));
}

int CSampleRateConverter::Nin(int k) const
{
    if (!m_filter)
        return k;
    if (k <= m_nex_out)
        return 0;
    const int64_t L = m_nPhase, M = m_dt_out;
    const int64_t last = FloorDiv(m_i_out * L + m_p_out + M * (k - m_nex_out - 1), L);
    return static_cast<int>(std::max<int64_t>(0, last - m_i_in + 1));
}

inline void CSampleRateConverter::Push(float x)
{
    const int idx = static_cast<int>(m_i_in & (kRing - 1));
    m_in[idx] = x;
    if (idx < kMirror)
        m_in[kRing + idx] = x;
}

inline float CSampleRateConverter::Output() const
{
    const float* h = m_filter + static_cast<size_t>(m_p_out) * kRowStride;
    const float* x = m_in + static_cast<int>((m_i_out - (m_N - 1)) & (kRing - 1));
    // Eight running sums break the dependency chain; the padded taps are zero.
    float acc[8] = {};
    for (int j = 0; j < kRowStride; j += 8)
        for (int q = 0; q < 8; ++q)
            acc[q] += h[j + q] * x[j + q];
    return ((acc[0] + acc[4]) + (acc[1] + acc[5])) + ((acc[2] + acc[6]) + (acc[3] + acc[7]));
}

inline void CSampleRateConverter::Emit(float v, float* out, int outStride, int count, int& written)
{
    if (written < count)
        out[static_cast<size_t>(written++) * outStride] = v;
    else if (m_nex_out < kMaxSurplus)
        m_exout[m_nex_out++] = v;
}

void CSampleRateConverter::Act(const float* in, int inStride, int n, float* out, int outStride, int& count)
{
    n = std::max(n, 0);
    if (!m_filter) {
        for (int i = 0; i < n; ++i)
            out[static_cast<size_t>(i) * outStride] = in[static_cast<size_t>(i) * inStride];
        count = n;
        return;
    }

    // A short input is padded with silence after its end, so the samples
    // that did arrive are heard in order and the gap is a short dropout that
    // the following blocks continue from.
    int pad = 0;
    if (count > 0)
        pad = std::max(0, Nin(count) - n);
    else
        count = Nout(n);

    // Carried surplus first.
    int written = 0;
    const int carried = std::min(m_nex_out, count);
    for (; written < carried; ++written)
        out[static_cast<size_t>(written) * outStride] = m_exout[written];
    m_nex_out -= carried;
    if (m_nex_out > 0)
        std::memmove(m_exout, m_exout + carried, sizeof(float) * static_cast<size_t>(m_nex_out));

    const int L = m_nPhase;
    for (int i = 0; i < n + pad; ++i) {
        Push(i < n ? in[static_cast<size_t>(i) * inStride] : 0.0f);
        while (m_i_out <= m_i_in) {
            Emit(Output(), out, outStride, count, written);
            m_p_out += m_dp_out;
            m_i_out += m_di_out;
            if (m_p_out >= L) {
                m_p_out -= L;
                m_i_out += 1;
            }
        }
        ++m_i_in;
    }
    // Only reachable when the caller asked for more than its inputs can give
    // while the surplus was full; never leave stale samples in the output.
    for (; written < count; ++written)
        out[static_cast<size_t>(written) * outStride] = 0.0f;
}

} // namespace lw
