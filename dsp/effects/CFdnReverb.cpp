#include "dsp/effects/CFdnReverb.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace lw {

namespace {

// Line lengths spread over this range: mean free paths of a mid-sized hall.
// The sum of the 16 lengths (~0.8 s) keeps the modal density high enough for
// decays up to the 20 s the parameter allows.
constexpr double kShortestLine = 0.025;
constexpr double kLongestLine = 0.085;
// Diffusion steps, longest first: together ~42 ms, so the echo density is
// already high when the first network outputs arrive.
constexpr double kDiffusionSpan[CFdnReverb::kDiffusionSteps] = {0.0195, 0.0115, 0.0071, 0.0043};

// Output sign patterns: two rows of the 16x16 Sylvester-Hadamard matrix,
// orthogonal to each other and to the all-ones row.
constexpr int kRowLeft = 5, kRowRight = 10;

// The wet level is held constant at this frequency (see the header).
constexpr double kReferenceHz = 1000;

// Decaying loop state steps from 1e-20 straight to zero instead of crawling
// through the subnormal range, which costs ~100x per operation on x86. (A
// rounding trick such as (x + c) - c would not do: rounding inside a loop
// with gain near 1 sustains a small limit cycle forever.)
inline float Snap(float x) { return std::fabs(x) < 1e-20f ? 0.0f : x; }

// Unnormalised Walsh-Hadamard transform across rows (rows a power of two) of
// a row-major block, applied to each of the first n columns; the inner loops
// run along the columns, so they vectorise.
void HadamardRows(float* x, int rows, int stride, int n)
{
    for (int h = 1; h < rows; h <<= 1)
        for (int i = 0; i < rows; i += 2 * h)
            for (int j = i; j < i + h; ++j) {
                float* __restrict u = x + j * stride;
                float* __restrict v = x + (j + h) * stride;
                for (int t = 0; t < n; ++t) {
                    const float a = u[t], b = v[t];
                    u[t] = a + b;
                    v[t] = a - b;
                }
            }
}

inline float HadamardSign(int row, int column) { return (__builtin_popcount(row & column) & 1) ? -1.0f : 1.0f; }

bool IsPrime(int n)
{
    if (n < 2)
        return false;
    if (n % 2 == 0)
        return n == 2;
    for (int d = 3; d * d <= n; d += 2)
        if (n % d == 0)
            return false;
    return true;
}

// A fixed xorshift stream: the same randomisation always builds the same
// room, so renders are reproducible.
struct Xorshift {
    uint32_t s = 0x9E3779B9u;
    float Uniform()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return static_cast<float>(s >> 8) * (1.0f / 16777216.0f);
    }
    int Below(int n) { return std::min(static_cast<int>(Uniform() * static_cast<float>(n)), n - 1); }
};

} // namespace

CFdnReverb::CFdnReverb() = default;

int CFdnReverb::Initialize(double fs)
{
    if (!(fs > 0))
        return kErrInvalidParameter;
    m_fs = fs;
    int total = 0;
    for (Line& line : m_lines) {
        line.offset = total;
        line.capacity = static_cast<int>(std::ceil(kLongestLine * fs)) + 256;
        total += line.capacity;
    }
    for (int s = 0; s < kDiffusionSteps; ++s)
        for (Diffuser& d : m_diffusers[s]) {
            int size = 1;
            while (size < static_cast<int>(std::ceil(kDiffusionSpan[s] * fs)) + 1 + kChunk)
                size <<= 1;
            d.offset = total;
            d.mask = size - 1;
            total += size;
        }
    m_memory.assign(static_cast<size_t>(total), 0.0f);
    Reset();
    return kNoErr;
}

int CFdnReverb::SetParameter(int id, float value)
{
    if (!std::isfinite(value))
        return kErrInvalidParameter;
    switch (id) {
    case kDryWetMix:
        m_mix = std::clamp(value, 0.0f, 100.0f);
        return kNoErr;
    case kDecayTimeAt0Hz:
        m_t0 = std::clamp(value, 0.001f, 20.0f);
        break;
    case kDecayTimeAtNyquist:
        m_tn = std::clamp(value, 0.001f, 20.0f);
        break;
    case kRandomizeReflections:
        m_random = std::clamp(value, 1.0f, 1000.0f);
        return kNoErr;
    default:
        return kErrInvalidParameter;
    }
    if (IsInitialized())
        UpdateAbsorption();
    return kNoErr;
}

float CFdnReverb::GetParameter(int id) const
{
    switch (id) {
    case kDryWetMix: return m_mix;
    case kDecayTimeAt0Hz: return m_t0;
    case kDecayTimeAtNyquist: return m_tn;
    case kRandomizeReflections: return m_random;
    default: return 0;
    }
}

void CFdnReverb::SetInputCallback(InputProc proc, void* context)
{
    m_input = proc;
    m_context = context;
}

void CFdnReverb::Reset()
{
    std::fill(m_memory.begin(), m_memory.end(), 0.0f);
    for (Line& line : m_lines) {
        line.state = 0;
        line.pos = 0;
    }
    for (auto& step : m_diffusers)
        for (Diffuser& d : step)
            d.pos = 0;
    m_mixNow = m_mix * 0.01f;
    if (IsInitialized()) {
        ChooseLengths();
        UpdateAbsorption();
    }
}

void CFdnReverb::ChooseLengths()
{
    // Randomisation 1 ... 1000 moves each length within its share of the
    // range by up to +-1/2 share; a little jitter always stays so that the
    // diffusion delays never form an even (flutter-prone) grid.
    const float spread = (m_random - 1.0f) / 999.0f;
    Xorshift rng;

    int order[kLines];
    for (int j = 0; j < kLines; ++j)
        order[j] = j;
    for (int j = kLines - 1; j > 0; --j)
        std::swap(order[j], order[rng.Below(j + 1)]);

    int previous = 0;
    for (int k = 0; k < kLines; ++k) {
        const double x = (k + 0.5 + (rng.Uniform() - 0.5) * spread) / kLines;
        const double seconds = kShortestLine * std::pow(kLongestLine / kShortestLine, x);
        int length = std::max(static_cast<int>(std::lround(seconds * m_fs)), previous + 1);
        // Prime lengths share no common period, so no echo pattern repeats
        // until all lines have gone round together.
        while (!IsPrime(length))
            ++length;
        Line& line = m_lines[order[k]];
        line.length = std::clamp(length, 1, line.capacity);
        previous = length;
    }
    m_chunk = kChunk;
    for (const Line& line : m_lines)
        m_chunk = std::min(m_chunk, line.length);

    const float jitter = 0.4f + 0.6f * spread;
    for (int s = 0; s < kDiffusionSteps; ++s) {
        int slot[kDiffusionChannels];
        for (int k = 0; k < kDiffusionChannels; ++k)
            slot[k] = k;
        for (int k = kDiffusionChannels - 1; k > 0; --k)
            std::swap(slot[k], slot[rng.Below(k + 1)]);
        for (int k = 0; k < kDiffusionChannels; ++k) {
            const double x = (slot[k] + 0.5 + (rng.Uniform() - 0.5) * jitter) / kDiffusionChannels;
            Diffuser& d = m_diffusers[s][k];
            d.delay = std::clamp(static_cast<int>(std::lround(x * kDiffusionSpan[s] * m_fs)), 1, d.mask + 1 - kChunk);
            d.pos = 0;
            m_diffusionSign[s][k] = rng.Uniform() < 0.5f ? -1.0f : 1.0f;
        }
    }
    for (Line& line : m_lines)
        line.pos = 0;
}

void CFdnReverb::UpdateAbsorption()
{
    // Per line of length L: gain at 0 Hz g0 = 10^(-3 L / (fs T0)) and at
    // Nyquist gN = 10^(-3 L / (fs TN)), from H(z) = b / (1 - a z^-1) with
    // b / (1 - a) = g0 and b / (1 + a) = gN. The feedback matrix is
    // orthogonal, so these gains alone set the decay at both ends.
    // Sustained input at the reference frequency w builds up, per line, to
    // |H(w)|^2 / (1 - |H(w)|^2) times what is fed in (the output is taken after
    // the absorption filter).
    const double w = 2 * std::numbers::pi * kReferenceHz / m_fs;
    double power = 0;
    for (Line& line : m_lines) {
        const double seconds = line.length / m_fs;
        const double g0 = std::pow(10.0, -3.0 * seconds / m_t0);
        const double log10r = std::clamp(-3.0 * seconds * (1.0 / m_tn - 1.0 / m_t0), -5.0, 5.0);
        const double r = std::pow(10.0, log10r);
        const double a = (1 - r) / (1 + r);
        const double b = g0 < 1e-12 ? 0.0 : g0 * (1 - a);
        line.a = static_cast<float>(a);
        line.b = static_cast<float>(b);
        const double h2 = b * b / (1 - 2 * a * std::cos(w) + a * a);
        power += h2 / (1 - h2);
    }
    power /= kLines;
    // Each diffused channel carries a quarter of the input power; the output
    // taps (16 lines at 1/4) pass one line's power: hence the factor 2. Rooms
    // too short to hold sound get at most +20 dB rather than an unbounded boost.
    m_inGain = static_cast<float>(std::min(2.0 / std::sqrt(std::max(power, 1e-30)), 10.0));
}

int CFdnReverb::Render(int frames, float* left, float* right)
{
    if (!IsInitialized())
        return kErrUninitialized;
    if (frames < 0 || frames > kMaxFrames)
        return kErrTooManyFrames;
    if (frames == 0)
        return kNoErr;
    if (!m_input)
        return kErrNoConnection;
    const int status = m_input(m_context, frames, m_inL, m_inR);
    if (status != kNoErr)
        return status;
    for (int w = 0; w < frames; w += m_chunk) {
        const int n = std::min(m_chunk, frames - w);
        ProcessChunk(m_inL + w, m_inR + w, left + w, right + w, n);
    }
    return kNoErr;
}

void CFdnReverb::ProcessChunk(const float* inL, const float* inR, float* outL, float* outR, int n)
{
    float* const mem = m_memory.data();

    // Stereo onto 8 channels, alternately left and right, at half amplitude
    // so that the 8 channels together carry the input's power.
    for (int t = 0; t < n; ++t) {
        m_d[0][t] = Snap(inL[t]) * 0.5f;
        m_d[1][t] = Snap(inR[t]) * 0.5f;
    }
    for (int c = 2; c < kDiffusionChannels; ++c)
        std::memcpy(m_d[c], m_d[c & 1], sizeof(float) * static_cast<size_t>(n));

    // Diffusion: delay, flip, mix; each step multiplies the arrivals by 8.
    const float diffusionNorm = 1.0f / std::sqrt(static_cast<float>(kDiffusionChannels));
    for (int s = 0; s < kDiffusionSteps; ++s) {
        for (int c = 0; c < kDiffusionChannels; ++c) {
            Diffuser& d = m_diffusers[s][c];
            float* const ring = mem + d.offset;
            float* const x = m_d[c];
            // The ring holds the delay plus a chunk, so writing the chunk
            // first never overwrites what the read below still needs.
            const int size = d.mask + 1;
            const int wfirst = std::min(n, size - d.pos);
            std::memcpy(ring + d.pos, x, sizeof(float) * static_cast<size_t>(wfirst));
            std::memcpy(ring, x + wfirst, sizeof(float) * static_cast<size_t>(n - wfirst));
            const int from = (d.pos - d.delay) & d.mask;
            const int rfirst = std::min(n, size - from);
            const float sign = m_diffusionSign[s][c] * diffusionNorm;
            for (int t = 0; t < rfirst; ++t)
                x[t] = sign * ring[from + t];
            for (int t = rfirst; t < n; ++t)
                x[t] = sign * ring[t - rfirst];
            d.pos = (d.pos + n) & d.mask;
        }
        HadamardRows(&m_d[0][0], kDiffusionChannels, kChunk, n);
    }

    // The network: every line is at least a chunk long, so a whole chunk of
    // line outputs is already written before this chunk's feedback is.
    const float outNorm = 1.0f / std::sqrt(static_cast<float>(kLines));
    for (int j = 0; j < kLines; ++j) {
        const Line& line = m_lines[j];
        const float* const ring = mem + line.offset;
        const int first = std::min(n, line.length - line.pos);
        std::memcpy(m_y[j], ring + line.pos, sizeof(float) * static_cast<size_t>(first));
        std::memcpy(m_y[j] + first, ring, sizeof(float) * static_cast<size_t>(n - first));
    }
    // Absorption, all 16 recursions side by side: one line's recursion alone
    // would wait on its own previous result every sample.
    float state[kLines], a[kLines], b[kLines], sl[kLines], sr[kLines];
    for (int j = 0; j < kLines; ++j) {
        state[j] = m_lines[j].state;
        a[j] = m_lines[j].a;
        b[j] = m_lines[j].b;
        sl[j] = HadamardSign(kRowLeft, j) * outNorm;
        sr[j] = HadamardSign(kRowRight, j) * outNorm;
    }
    for (int t = 0; t < n; ++t) {
        float wl = 0, wr = 0;
        for (int j = 0; j < kLines; ++j) {
            const float v = Snap(b[j] * m_y[j][t] + a[j] * state[j]);
            state[j] = v;
            m_y[j][t] = v;
            wl += sl[j] * v;
            wr += sr[j] * v;
        }
        m_wetL[t] = wl;
        m_wetR[t] = wr;
    }
    for (int j = 0; j < kLines; ++j)
        m_lines[j].state = state[j];

    HadamardRows(&m_y[0][0], kLines, kChunk, n);
    const float feedbackNorm = 1.0f / std::sqrt(static_cast<float>(kLines));
    for (int j = 0; j < kLines; ++j) {
        Line& line = m_lines[j];
        float* const ring = mem + line.offset;
        float* const y = m_y[j];
        // Lines j and j + 8 take the same diffused channel with opposite
        // signs; their different lengths decorrelate them at once.
        const float inject = (j < kDiffusionChannels ? 1.0f : -1.0f) * m_inGain;
        const float* const d = m_d[j & (kDiffusionChannels - 1)];
        for (int t = 0; t < n; ++t)
            y[t] = y[t] * feedbackNorm + inject * d[t];
        const int first = std::min(n, line.length - line.pos);
        std::memcpy(ring + line.pos, y, sizeof(float) * static_cast<size_t>(first));
        std::memcpy(ring, y + first, sizeof(float) * static_cast<size_t>(n - first));
        line.pos += n;
        if (line.pos >= line.length)
            line.pos -= line.length;
    }

    // The mix glides to its new value across each render call.
    const float mixEnd = m_mix * 0.01f;
    const float mixStep = (mixEnd - m_mixNow) / static_cast<float>(n);
    float mix = m_mixNow;
    for (int t = 0; t < n; ++t) {
        mix += mixStep;
        const float dryL = inL[t], dryR = inR[t];
        outL[t] = dryL + mix * (m_wetL[t] - dryL);
        outR[t] = dryR + mix * (m_wetR[t] - dryR);
    }
    m_mixNow = mixEnd;
}

} // namespace lw
