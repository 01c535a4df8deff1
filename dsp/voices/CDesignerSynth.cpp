/*
 * Renders the designer synthesizer's voices from a CDesignerWave's tables. The parameter entry
 * compares the incoming record with the wave's byte by byte and rebuilds the wave on any change.
 * For audio, it first runs the old wave on a copy of the state so that the first samples can
 * cross-fade from old to new. Render handles each voice slot in turn: it starts or ends the voice
 * with a linear ramp, reads interpolated tables of the sum, maximum and product mixes plus that
 * voice's noise, and accumulates the result. Audio accumulates at twice the rate, then decimates
 * through the state's low pass and passes a DC remover and limiter. Everything a voice carries
 * between calls lives in State.
 */
#include "dsp/voices/CDesignerSynth.h"

#include "dsp/base/CMath.h"
#include "dsp/filters/CircularDownsample.h"
#include "dsp/voices/ClipFlat.h"
#include "dsp/filters/FilterKinds.h"
#include "sys/foundation/FourCC.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace lw {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr int kMaxVoiceFade = 256;

// Linear interpolation between table[index] and table[next]; the caller passes next so that it can
// wrap to 0 at the period's end.
inline float Lerp(const float* table, int index, int next, float frac)
{
    return table[index] + frac * (table[next] - table[index]);
}

} // namespace

CDesignerSynth::CDesignerSynth() { Init(); }

void CDesignerSynth::Init()
{
    m_state.m_filter.Set(kFilterLow, CDesignerWave::filter_n, CDesignerWave::filter_a, CDesignerWave::filter_b);
    Clean();
}

// Only the running sound is reset, not the wave or its tables; m_volume restarts at 1, about where
// the limiter's gain leaves unity.
void CDesignerSynth::Clean()
{
    m_state.m_filter.Clean();
    std::fill(std::begin(m_state.m_frequency), std::end(m_state.m_frequency), 0.0f);
    m_state.m_dc = 0;
    m_state.m_limiterDc = 0;
    m_state.m_volume = 1;
}

void CDesignerSynth::Act(float* out, int n, int k, const float* freqs, const CDesignerParams& params, bool visual)
{
    if (n <= 0)
        return;
    std::fill(out, out + n, 0.0f);
    // A byte compare counts a NaN field as equal to itself and -0 as differing from 0, unlike ==.
    const bool changed = std::memcmp(&params, &m_Wave.m_params, sizeof(CDesignerParams)) != 0;
    if (visual || !changed) {
        if (changed)
            m_Wave.Set(params);
        Act(out, n, k, freqs, m_Wave, visual);
        return;
    }
    // The old wave plays on in a copy of every voice for the first samples
    // and fades into the new one, so a knob turn never clicks.
    const int m = std::min(n, kFadeLength);
    // The copy lets the old wave play m samples without moving the real voices; the weight of the
    // old wave falls from 1 at sample 0 by 1/kFadeLength per sample, so at sample 50 both count
    // half.
    m_fade = m_state;
    Render(m_fade, pSmooth, m, k, freqs, m_Wave, false);
    m_Wave.Set(params);
    Act(out, n, k, freqs, m_Wave, false);
    for (int i = 0; i < m; ++i)
        out[i] += (1.0f - static_cast<float>(i) / kFadeLength) * (pSmooth[i] - out[i]);
}

void CDesignerSynth::Act(float* out, int n, int k, const float* freqs, const CDesignerWave& wave, bool visual)
{
    // Visual writes n samples straight into out and draws n noise samples, audio draws 2n into
    // m_tmpout and m_tmpnoise; both fit the 2 * kMaxAudioBlock buffers.
    const int chunk = visual ? 2 * kMaxAudioBlock : kMaxAudioBlock;
    for (int done = 0; done < n;) {
        const int len = std::min(chunk, n - done);
        Render(m_state, out + done, len, k, freqs, wave, visual);
        done += len;
    }
}

void CDesignerSynth::RenderVoiceNoise(State& st, int i, int count, float step, const CDesignerWave& wave)
{
    const CDesignerParams& p = wave.m_params;
    float* g = m_tmpnoise;
    // The voice's step in cycles per rendered sample, times m_FS / m_F_C0, is the speed handed to
    // the loop player; with no player the voiced noise is silence.
    if (p.m_noise_type == static_cast<float>(FourCC("VC"))) {
        if (m_VoicedNoisePlayer)
            m_VoicedNoisePlayer->ActVoice(g, count, step * p.m_FS / p.m_F_C0, st.m_noise_pos[i]);
        else
            std::fill(g, g + count, 0.0f);
        for (int j = 0; j < count; ++j)
            g[j] *= 2;
    } else {
        for (int j = 0; j < count; ++j)
            g[j] = 2 * m_whiteNoise.Next() - 1;
    }

    // A one-coefficient filter is the identity (the knob's centre).
    if (wave.m_noise_filter_nab > 1)
        FilterVoiceNoise(st.m_noise_filter[i], g, count, wave);

    const ClipFlat shape = ClipFlat::Make(p.m_noise_clipflat, 0.98f);
    if (shape.shapes)
        for (int j = 0; j < count; ++j)
            g[j] = shape.Apply(g[j]);
}

void CDesignerSynth::FilterVoiceNoise(CFilter& nf, float* g, int count, const CDesignerWave& wave)
{
    // Setting a CFilter clears its history, so the coefficients are only set
    // when the wave brought new ones.
    bool same = nf.Mode() == kFilterBand && nf.Count() == wave.m_noise_filter_nab;
    for (int c = 0; same && c < wave.m_noise_filter_nab; ++c)
        same = nf.A(c) == static_cast<float>(wave.m_noise_filter_a[c]) &&
               nf.B(c) == static_cast<float>(wave.m_noise_filter_b[c]);
    if (!same)
        nf.Set(kFilterBand, wave.m_noise_filter_nab, wave.m_noise_filter_a, wave.m_noise_filter_b);
    nf.Act(g, g, count);
}

void CDesignerSynth::Render(State& st, float* out, int n, int k, const float* freqs, const CDesignerWave& wave,
                            bool visual)
{
    const CDesignerParams& p = wave.m_params;
    const int L = wave.Length();
    // Audio renders twice the engine rate into m_tmpout; visual renders n samples directly into
    // out.
    const int count = visual ? n : 2 * n;
    float* target = visual ? out : m_tmpout;
    std::fill(target, target + count, 0.0f);
    if (L == 0) {
        // A wave never built has no tables to read.
        std::fill(out, out + n, 0.0f);
        return;
    }

    const float Pplus = p.m_mix_plus;
    const float Pmax = p.m_mix_max;
    const float Pprod = p.m_mix_prod;
    const float An = p.m_noise_amplitude;
    // The product mix is a product of powered magnitudes, not amplitude-weighted, so it is scaled
    // by the loudest component instead.
    const float Amax = std::max({p.m_sine_amplitude, p.m_trisaw_amplitude, p.m_square_amplitude, An});
    // M is the voice fade length in rendered samples: 256 at double rate is 128 engine samples; a
    // shorter block fades over its own length.
    const int M = std::min(count, kMaxVoiceFade);
    // The wave added a linear phase of R - T per period to close the product table; turning the
    // phasor by -2π·u0 per period takes it back out.
    const double u0 = static_cast<double>(wave.m_prod_totalphase_rounded) - wave.m_prod_totalphase;
    const bool sync = p.m_mix_prod_phasetype == static_cast<float>(FourCC("sync"));
    const bool noise = An != 0;

    k = std::clamp(k, 0, kMaxVoices);
    for (int i = 0; i < kMaxVoices; ++i) {
        // isnormal rules out 0, subnormals, infinities and NaN, so any such slot ends its voice.
        const bool active = i < k && std::isnormal(freqs[i]) && freqs[i] > 0;
        const float prev = st.m_frequency[i];
        if (!active && prev == 0)
            continue;
        const float f = active ? freqs[i] : prev;
        const bool starting = prev == 0;
        const bool ending = !active;
        if (starting) {
            st.m_phase[i] = 0;
            st.m_noise_filter[i].Clean();
            st.m_noise_pos[i] = 0;
            st.m_mix_prod_phase_cos[i] = 1;
            st.m_mix_prod_phase_sin[i] = 0;
        }

        // Visual reads the raw period; audio reads the mip-map level that has
        // fewer than four table samples per engine sample.
        const float *plus = wave.p_plus, *mx = wave.p_max, *prodc = wave.p_prodc, *prods = wave.p_prods;
        int size = L;
        const double s = visual ? f : 0.5 * f;
        if (!visual) {
            float* level = nullptr;
            CircularAccess(const_cast<float*>(wave.w_plus), L, f, level, size);
            // All four mip-map arrays share one layout, so the offset of the level found in w_plus
            // selects the same level in the others.
            const auto offset = level - wave.w_plus;
            plus = wave.w_plus + offset;
            mx = wave.w_max + offset;
            prodc = wave.w_prodc + offset;
            prods = wave.w_prods + offset;
        }
        const double lambda = size;

        // The product table's phase was bent to close on itself; the phasor
        // turns it back, plus the phase knob ('free') or restarts each
        // period at the knob's angle ('sync').
        double u = u0, B = 0, pc, ps;
        // Free mode renormalises the stored phasor against float drift; a magnitude at or below
        // 0.5, such as a zeroed one, restarts it at angle 0.
        if (!sync) {
            u += p.m_mix_prod_phasespeed;
            pc = st.m_mix_prod_phase_cos[i];
            ps = st.m_mix_prod_phase_sin[i];
            const double w = std::sqrt(pc * pc + ps * ps);
            if (w > 0.5) {
                pc /= w;
                ps /= w;
            } else {
                pc = 1;
                ps = 0;
            }
        } else {
            B = p.m_mix_prod_phasespeed;
            // Sync restarts the phasor at the knob angle B, pulled back by u times the fraction of
            // the period already played.
            const double angle = kTwoPi * (B - u * st.m_phase[i]);
            pc = std::cos(angle);
            ps = std::sin(angle);
        }
        const double theta = -kTwoPi * u * s;
        const double ct = std::cos(theta), stheta = std::sin(theta);

        if (noise)
            RenderVoiceNoise(st, i, count, static_cast<float>(s), wave);
        else
            st.m_noise_filter[i].Clean();

        // o is the position in table samples; for example f = 0.01 in audio gives s = 0.005 and,
        // at size 64, os = 0.32 table samples per rendered sample.
        double o = st.m_phase[i] * lambda;
        const double os = s * lambda;
        // An ending voice renders only its M-sample fade-out, after which its frequency is stored
        // as 0.
        const int end = ending ? M : count;
        for (int j = 0; j < end; ++j) {
            const float g = noise ? m_tmpnoise[j] : 0.0f;
            const int index = static_cast<int>(o);
            const int next = index + 1 == size ? 0 : index + 1;
            const float frac = static_cast<float>(o - index);
            float E = 0;
            if (Pplus != 0)
                E = Pplus * (An * g + Lerp(plus, index, next, frac));
            // The noise enters the maximum mix in the same A·x - (1 - A) form the wave uses for
            // each component.
            if (Pmax != 0)
                E += Pmax * std::max(An * g - (1 - An), Lerp(mx, index, next, frac));
            if (Pprod != 0) {
                float J = static_cast<float>(pc * Lerp(prodc, index, next, frac) - ps * Lerp(prods, index, next, frac));
                if (noise)
                    J *= std::pow(std::fabs(g), An);
                E += Pprod * Amax * J;
                // The phasor advances only while the product mix is on; otherwise pc and ps are
                // stored back unchanged.
                const double c2 = pc * ct - ps * stheta;
                ps = ps * ct + pc * stheta;
                pc = c2;
            }
            if (ending)
                E *= 1.0f - static_cast<float>(j) / M;
            else if (starting && j < M)
                E *= static_cast<float>(j) / M;
            target[j] += E;
            o += os;
            if (o >= lambda) {
                o -= lambda;
                // A step longer than a period (os above lambda) would still leave o past the end
                // after one subtraction.
                if (o >= lambda)
                    o = std::fmod(o, lambda);
                if (sync) {
                    const double angle = kTwoPi * (B - u * o / lambda);
                    pc = std::cos(angle);
                    ps = std::sin(angle);
                }
            }
        }

        st.m_frequency[i] = active ? f : 0.0f;
        st.m_phase[i] = static_cast<float>(o / lambda);
        st.m_mix_prod_phase_cos[i] = static_cast<float>(pc);
        st.m_mix_prod_phase_sin[i] = static_cast<float>(ps);
    }

    if (visual)
        return;

    // The low pass runs over all 2n samples and only every second one is kept below, the 2:1
    // decimation.
    st.m_filter.Act(m_tmpout, m_tmpout, count);
    double dc = st.m_dc, volume = st.m_volume, limiterDc = st.m_limiterDc;
    for (int j = 0; j < n; ++j) {
        const double x = m_tmpout[2 * j];
        dc += (x - dc) * 0.0001;
        const double a = std::fabs(x - dc);
        // The level follower rises fast (0.5 per sample) and falls slowly (0.0001) on the distance
        // from the DC estimate.
        volume += (a > volume ? 0.5 : 0.0001) * (a - volume);
        const double y = x - dc;
        // What the limiter takes away, less its DC: its gain jumps at each
        // period's peak and recovers over the period, so it weighs the two
        // half-waves of an asymmetric wave (a saw, a pulse) differently and
        // would shift the mean by a few thousandths. Quiet sound, which the
        // limiter leaves alone, passes untouched.
        const double change = y * (std::min(1 / (volume + 0.001), 1.0) - 1);
        limiterDc += (change - limiterDc) * 0.0005;
        out[j] = static_cast<float>(y + change - limiterDc);
    }
    // Stored back so that the next chunk resumes both followers and the limiter's DC where this
    // one stopped.
    st.m_dc = static_cast<float>(dc);
    st.m_volume = static_cast<float>(volume);
    st.m_limiterDc = static_cast<float>(limiterDc);
}

} // namespace lw
