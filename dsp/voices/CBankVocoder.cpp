#include "dsp/voices/CBankVocoder.h"

#include "dsp/filters/ButterWorth.h"
#include "dsp/base/CMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace lw {

namespace {

// Half of the symmetric 23-tap low pass ahead of the 4:1 decimation: the
// centre tap, then the taps at distance 1..11. Unit gain at 0 Hz, half at
// 4 kHz, nothing from 8 kHz; what it removes is the residue.
constexpr double kTap[12] = {0.18164,    0.16791,     0.13155,    0.084615,   0.040836,    0.0098175,
                             -0.0057836, -0.0093124, -0.0067026, -0.0030162, -0.00072683, -0.0000047389};

inline float Flush(float v) { return std::fabs(v) < 1e-20f ? 0.0f : v; }

// The narrowest a band's filter gets (its coefficient per decimated sample,
// about 40 Hz wide): a quarter octave below 260 Hz would be narrower and ring
// up for 40 to 70 ms, so the low bands would speak well after the high ones.
constexpr float kMinBandWidth = 0.0045f;
// The fast attack reads a band's level near the tops of its beating
// harmonics, some 2 dB above the slow one: -2 dB keeps ROBOT at the voice's
// level.
constexpr float kBandLevel = 0.79f;

// Rounds halves up, so that o + Nearest(shift) == Nearest(o + shift) for
// every band o: the fraction left over has the same sign for all bands.
inline int Nearest(float x) { return static_cast<int>(std::floor(x + 0.5f)); }

} // namespace

CBankVocoder::CBankVocoder()
    : m_nf(0), m_nlp(22), m_hnlp(11), m_pause(false), m_phase(0), m_pvoc_out1(0), m_pvoc_out2(0), m_bof{},
      m_voc_in{}, m_voc_out{}, m_fricvolume(1), m_v{}, m_c{}, m_s{}, m_r{}, m_rp{}, m_Rstart{}, m_Rend{}, m_dc{},
      m_ds{}, m_w{}, m_f{}, m_c2{}, m_s2{}, m_zz{}, m_ec{}, m_es{}, m_ec2{}, m_es2{}, m_r_upd{}, m_rp_upd{},
      m_Rstart_upd{}, m_Rend_upd{}, m_nKeys(0), m_tstrobo(0), m_ntstrobo(1), m_mahp(0), m_bank{},
      m_slewfactor(1), m_formantshift(0), m_noise{}, m_nnoise(0), m_zzbuf{}
{
    // The paused residue's noise: a band between 0.1 and 0.2 of the engine
    // rate, where sibilants live.
    double a[kMaxDesignRoots], b[kMaxDesignRoots];
    int count = 0;
    ButterWorth(count, a, b, kFilterBand, 3, 0.1, 0.2);
    m_noisefilter.Set(kFilterHigh, count, a, b);
    Clean();
}

void CBankVocoder::Init(int bands, float bandsPerOctave)
{
    m_nf = std::clamp(bands, 0, kMaxBands);
    const double perOctave = bandsPerOctave > 0.0f ? bandsPerOctave : 1.0;
    const double q = std::pow(2.0, -1.0 / perOctave);
    const double a = (0.5 * q + 0.5) * 0.5;
    const double b = 0.5 - 0.5 * q;
    for (int i = 0; i < m_nf; ++i) {
        const double c = std::pow(q, m_nf - 1 - i);
        m_f[i] = static_cast<float>(c * a);
        // The envelope speed grows with the band frequency: one bandwidth.
        m_w[i] = static_cast<float>(c * b);
        m_dc[i] = static_cast<float>(std::cos(2 * std::numbers::pi * c * a));
        m_ds[i] = static_cast<float>(std::sin(2 * std::numbers::pi * c * a));
    }
    Clean();
}

void CBankVocoder::Clean()
{
    for (float* p : {m_c, m_s, m_c2, m_s2, m_r, m_rp, m_Rstart, m_Rend, m_zz, m_ec, m_es, m_ec2, m_es2})
        std::fill(p, p + kMaxBands, 0.0f);
    std::fill(m_v, m_v + kMaxBands, 1.0f);
    std::fill(m_bof, m_bof + m_nlp, 0.0f);
    m_fricvolume = 1;
    m_slewfactor = 1;
    m_formantshift = 0;
    m_nKeys = 0;
    m_tstrobo = 0;
    m_ntstrobo = 1;
    m_mahp = 0;
    m_phase = 0;
    m_pvoc_out1 = m_pvoc_out2 = 0;
    m_pause = false;
    m_nnoise = 0;
    m_noisefilter.Clean();
    m_random = CMath::XorShift{};
}

void CBankVocoder::Act(const float* in, float* out, int n, bool commit, float threshold)
{
    if (!in || !out || n <= 0)
        return;
    if (!commit) {
        // A trial cannot be split: its second part would not see the first.
        const int m = std::min(n, kMaxBlock);
        ActBlock(in, out, m, false, threshold);
        std::fill(out + m, out + n, 0.0f);
        return;
    }
    float* const whole = out;
    const int length = n;
    while (n > 0) {
        const int m = std::min(n, kMaxBlock);
        ActBlock(in, out, m, true, threshold);
        in += m;
        out += m;
        n -= m;
    }
    // One invalid input sample would leave the band filters invalid for good
    // while the gated output stays finite (so nothing downstream notices):
    // start afresh instead, losing only this block's sound.
    if (!StateIsFinite()) {
        Clean();
        std::fill(whole, whole + length, 0.0f);
    }
}

bool CBankVocoder::StateIsFinite() const
{
    float sum = m_pvoc_out1 + m_pvoc_out2 + m_fricvolume + m_mahp;
    for (int b = 0; b < m_nf; ++b)
        sum += m_c[b] + m_s[b] + m_c2[b] + m_s2[b] + m_r[b] + m_rp[b] + m_Rstart[b] + m_Rend[b] + m_zz[b];
    for (int h = 0; h < m_nlp; ++h)
        sum += m_bof[h];
    return std::isfinite(sum);
}

// The noise of sample j while paused: a trial's noise is kept, and the next
// run (trial or not) plays it again before it draws new noise.
float CBankVocoder::NoiseSample(int j, bool commit)
{
    const float w = j < m_nnoise ? m_noise[j] : m_noisefilter.Act(m_random.Next() - 0.5f);
    if (!commit)
        m_noise[j] = w;
    return w;
}

void CBankVocoder::ActBlock(const float* in, float* out, int n, bool commit, float t)
{
    const int H = m_nlp;
    std::memcpy(m_bof + H, in, sizeof(float) * static_cast<size_t>(n));

    // Decimation and the residue above the decimated band.
    int phase = m_phase;
    float e = m_mahp;
    int nd = 0;
    for (int j = 0; j < n; ++j) {
        const float* p = m_bof + m_hnlp + j;
        double acc = kTap[0] * p[0];
        for (int d = 1; d <= 11; ++d)
            acc += kTap[d] * (static_cast<double>(p[d]) + static_cast<double>(p[-d]));
        const float L = static_cast<float>(acc);
        if (phase == 0)
            m_voc_in[nd++] = L;
        float h;
        if (m_pause) {
            h = e * e * NoiseSample(j, commit) * 25.0f;
        } else {
            const float r = p[0] - L;
            const float d = std::fabs(r) - e;
            e += d * (d > 0 ? 0.001f : 0.1f);
            h = r * e;
        }
        const float den = e + t;
        out[j] = den > 0 ? h / den : 0.0f;
        phase = (phase + 1) & 3;
    }
    m_nnoise = !commit && m_pause ? n : 0;

    Act_Bank(m_voc_in, m_voc_out, nd, commit, t);

    // Back to the engine rate by linear interpolation, one decimated sample
    // late so the value being approached is always known.
    phase = m_phase;
    float hv = m_pvoc_out1, lv = m_pvoc_out2;
    int k2 = 0;
    const float residue = m_fricvolume * 0.5f * static_cast<float>(m_nKeys);
    const float bands = static_cast<float>(m_nf);
    for (int k = 0; k < n; ++k) {
        float v;
        switch (phase) {
        case 0:
            hv = lv;
            lv = m_voc_out[k2++];
            v = hv;
            break;
        case 1: v = 0.75f * hv + 0.25f * lv; break;
        case 2: v = 0.5f * hv + 0.5f * lv; break;
        default: v = 0.25f * hv + 0.75f * lv; break;
        }
        out[k] = residue * out[k] + v * bands;
        phase = (phase + 1) & 3;
    }

    if (commit) {
        std::memmove(m_bof, m_bof + n, sizeof(float) * static_cast<size_t>(H));
        m_phase = phase;
        m_pvoc_out1 = hv;
        m_pvoc_out2 = lv;
        m_mahp = Flush(e);
    }
}

void CBankVocoder::Act_Bank(const float* in, float* out, int n, bool commit, float t)
{
    n = std::clamp(n, 0, kBuffer);
    const int nf = std::clamp(m_nf, 0, kMaxBands);
    const int period = std::max(1, m_ntstrobo / 4);
    const int window = std::min(44, period);
    // The counter is read here and written only by a committed run, so a
    // trial under another period leaves it as it was.
    const int tstrobo = CMath::imod(m_tstrobo, period);
    std::fill(out, out + n, 0.0f);

    const int V = std::clamp(m_nKeys, 0, kMaxVoices);
    int nt[kMaxVoices], pos0[kMaxVoices];
    for (int i = 0; i < V; ++i) {
        const CBank* bank = m_bank[i];
        nt[i] = bank && !bank->Empty() ? bank->m_nt : 0;
        pos0[i] = nt[i] > 0 ? CMath::imod(bank->m_t, nt[i]) : 0;
    }

    if (!commit) {
        std::copy(m_r, m_r + kMaxBands, m_r_upd);
        std::copy(m_rp, m_rp + kMaxBands, m_rp_upd);
        std::copy(m_Rstart, m_Rstart + kMaxBands, m_Rstart_upd);
        std::copy(m_Rend, m_Rend + kMaxBands, m_Rend_upd);
    }

    // A shift beyond the bank moves every envelope off it; the bound keeps
    // the integer conversion defined.
    const float shift = std::isfinite(m_formantshift) ? std::clamp(m_formantshift, -100.0f, 100.0f) : 0.0f;
    const int k = Nearest(shift);
    const float frac = shift - static_cast<float>(k);
    // The neighbour a band borrows from must already hold this block's
    // envelope: visit in the direction the fraction points away from.
    const bool ascending = frac >= 0.0f;
    const float v = 1.0f - std::fabs(frac);
    const float lp = static_cast<float>(std::min(3.0 / window, 1.0));

    float* const zzbuf = m_zzbuf;
    for (int idx = 0; idx < nf; ++idx) {
        const int o = ascending ? idx : nf - 1 - idx;
        const int prev = idx == 0 ? -1 : (ascending ? o - 1 : o + 1);
        // The envelope rises four times faster than the band's filter: the
        // complex filter's magnitude carries no rectifier ripple to smooth,
        // and an attack as slow as the filter would double its lag; an
        // instant one would let the beating of two harmonics in a wide low
        // band through as roughness.
        const float attack = m_pause ? 0.0f : std::min(1.0f, 4 * std::max(m_w[o], kMinBandWidth));
        const float release = m_pause ? 0.0f : m_w[o] * m_slewfactor;
        const int w = o + k;
        float nb = 0, nbStep = 0;
        if (prev >= 0 && n > 0) {
            nb = (1 - v) * m_Rstart[prev];
            nbStep = (1 - v) * (m_Rend[prev] - m_Rstart[prev]) / static_cast<float>(n);
        }
        const bool carrier = w >= 0 && w < nf && V > 0;

        float c = Flush(m_c[o]), s = Flush(m_s[o]), c2 = Flush(m_c2[o]), s2 = Flush(m_s2[o]);
        float r = Flush(m_r[o]), zz = Flush(m_zz[o]);
        const float U = 2 * std::max(m_w[o], kMinBandWidth);
        const float dc = m_dc[o], ds = m_ds[o];
        const float gain = kBandLevel * m_v[o] / 32768.0f;
        int counter = tstrobo;
        double S0 = 0, S1 = 0;
        for (int i = 0; i < n; ++i) {
            const float W = U * (in[i] - c) + c;
            const float Y = s - U * s;
            const float X = U * (W - c2) + c2;
            const float Z = U * (Y - s2) + s2;
            c2 = dc * X - ds * Z;
            s2 = dc * Z + ds * X;
            const float A = std::sqrt(c2 * c2 + s2 * s2);
            r += (A > r ? attack : release) * (A - r);
            if (++counter >= period)
                counter = 0;
            if (counter < window) {
                const float E = v * r + nb;
                const float den = E + t;
                zz += lp * ((den > 0 ? E * (gain * E) / den : 0.0f) - zz);
            }
            zzbuf[i] = zz;
            c = dc * W - ds * Y;
            s = dc * Y + ds * W;
            nb += nbStep;
            S0 += static_cast<double>(n - 1 - i) * r;
            S1 += static_cast<double>(i) * r;
        }

        // The carrier: row w of every voice's bank at the voice's position.
        if (carrier) {
            for (int vi = 0; vi < V; ++vi) {
                if (nt[vi] <= 0)
                    continue;
                const int16_t* row = m_bank[vi]->Row(w);
                if (!row)
                    continue;
                // In runs up to the loop's end, so the inner loop has no
                // wrap test and vectorises.
                int pos = pos0[vi];
                for (int i = 0; i < n;) {
                    const int len = std::min(n - i, nt[vi] - pos);
                    const int16_t* src = row + pos;
                    float* dst = out + i;
                    const float* g = zzbuf + i;
                    for (int j = 0; j < len; ++j)
                        dst[j] += g[j] * static_cast<float>(src[j]);
                    i += len;
                    pos += len;
                    if (pos >= nt[vi])
                        pos = 0;
                }
            }
        }

        // One value has no slope; a block without samples keeps the last
        // estimates rather than reporting silence.
        if (n >= 2) {
            const double z = 0.5 * n * (n - 1.0);
            m_Rstart[o] = static_cast<float>(S0 / z);
            m_Rend[o] = static_cast<float>(S1 / z);
        } else if (n == 1) {
            m_Rstart[o] = m_Rend[o] = r;
        }
        m_rp[o] = m_r[o];
        m_r[o] = r;
        if (commit) {
            m_zz[o] = zz;
            m_c[o] = c;
            m_s[o] = s;
            m_c2[o] = c2;
            m_s2[o] = s2;
        }
    }

    if (commit) {
        for (int i = 0; i < V; ++i)
            if (nt[i] > 0)
                m_bank[i]->m_t = static_cast<int32_t>((static_cast<int64_t>(pos0[i]) + n) % nt[i]);
        m_tstrobo = tstrobo + n;
    } else {
        std::copy(m_r_upd, m_r_upd + kMaxBands, m_r);
        std::copy(m_rp_upd, m_rp_upd + kMaxBands, m_rp);
        std::copy(m_Rstart_upd, m_Rstart_upd + kMaxBands, m_Rstart);
        std::copy(m_Rend_upd, m_Rend_upd + kMaxBands, m_Rend);
    }
}

} // namespace lw
