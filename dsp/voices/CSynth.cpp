/*
 * Plays a looped recording at many speeds by linear interpolation between 22.10 fixed-point
 * positions. Init reads 16-bit or float samples, runs them through a chain of six low-pass stages,
 * and stores the input plus each stage's output as seven copies in one shared block; Share hands
 * that block to another player. Play folds the speed into 1/32 ... 32, picks the copy for it and
 * advances a position the caller holds. Act sums up to kMaxVoices such voices on the player's own
 * positions and resets any voice beyond the previous call's count.
 */
#include "dsp/voices/CSynth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lw {

namespace {

// Third-order low passes at 1/4, 1/8, ..., 1/128 of the rate, each fed by the
// one before: b0 (x0 + x3) + b1 (x1 + x2) - a1 y1 - a2 y2 - a3 y3.
struct Stage {
    double b0, b1, a1, a2, a3;
};
constexpr Stage kStages[CSynth::kCopies - 1] = {
    {0.1666667, 0.5, 0, 0.3333333, 0},
    {0.03168934, 0.09506803, -1.459029, 0.910369, -0.1978252},
    {0.0053004, 0.015901, -2.2192, 1.7151, -0.45355},
    {0.00078484, 0.0023545, -2.6079, 2.289, -0.6748},
    {0.00010747, 0.00032242, -2.8037, 2.6262, -0.82166},
    {0.000014085, 0.000042255, -2.9018, 2.8084, -0.90648},
};

struct StageState {
    float x[3] = {}; // x[0] the most recent input
    float y[3] = {};

    float Run(const Stage& s, float in)
    {
        const double out = s.b0 * (static_cast<double>(in) + x[2]) + s.b1 * (static_cast<double>(x[0]) + x[1]) -
                           s.a1 * y[0] - s.a2 * y[1] - s.a3 * y[2];
        x[2] = x[1];
        x[1] = x[0];
        x[0] = in;
        y[2] = y[1];
        y[1] = y[0];
        y[0] = static_cast<float>(out);
        return y[0];
    }
};

} // namespace

void CSynth::Init(const short* samples, int n) { Init(samples, n, true); }

void CSynth::Init(const void* samples, int n, bool sixteenBit)
{
    if (!samples)
        n = 0;
    n = std::clamp(n, 0, kMaxLoop);
    // The old loop is dropped first, so an empty Init leaves m_loop null and m_n 0, and Play then
    // writes silence.
    m_loop.reset();
    m_n = n;
    Clean();
    if (n == 0)
        return;
    auto loop = std::make_shared<Copies>();
    for (auto& b : loop->buf)
        b = std::make_unique_for_overwrite<float[]>(static_cast<size_t>(n));

    auto sample = [&](int i) {
        return sixteenBit ? static_cast<float>(static_cast<const short*>(samples)[i]) * (1.0f / 32768.0f)
                          : static_cast<const float*>(samples)[i];
    };
    // The warm-up over the loop's end lets its start continue smoothly from
    // its end, as it does when the loop wraps during playback.
    StageState st[kCopies - 1];
    auto run = [&](int i, bool store) {
        float v = sample(i);
        if (store)
            loop->buf[0][i] = v;
        for (int s = 0; s < kCopies - 1; ++s) {
            v = st[s].Run(kStages[s], v);
            if (store)
                loop->buf[s + 1][i] = v;
        }
    };
    // A loop shorter than 100 samples primes the stages with all of itself before the stored pass.
    for (int i = std::max(0, n - 100); i < n; ++i)
        run(i, false);
    for (int i = 0; i < n; ++i)
        run(i, true);
    m_loop = std::move(loop);
}

void CSynth::Share(const CSynth& other)
{
    m_loop = other.m_loop;
    // Sharing from an empty player leaves this one empty too, with m_n 0 and silence.
    m_n = m_loop ? other.m_n : 0;
    Clean();
}

void CSynth::Clean()
{
    m_npf = 0;
    std::fill(std::begin(m_iplay), std::end(m_iplay), 0u);
}

float CSynth::FoldRatio(float a)
{
    // Non-positive and undefined ratios play at the slowest speed.
    if (!(a > 0))
        return 1.0f / 32;
    // Folding moves by octaves: 40 halves to 20; 150 is not folded and clamps to 32; 0.02 doubles
    // to 0.04; 0.005 clamps to 1/32.
    while (a > 32 && a < 100)
        a *= 0.5f;
    while (a > 0.01f && a < 1.0f / 32)
        a *= 2;
    return std::clamp(a, 1.0f / 32, 32.0f);
}

int CSynth::CopyForSpeed(float c)
{
    // Copy k is the input after k stages. For example, speed 5 reads copy 3, and speeds up to 1
    // read the unfiltered loop.
    if (c <= 1)
        return 0;
    if (c < 1.5f)
        return 1;
    if (c < 3)
        return 2;
    if (c < 6)
        return 3;
    if (c < 12)
        return 4;
    if (c < 24)
        return 5;
    return 6;
}

void CSynth::Play(float* out, int n, float ratio, uint32_t& position, bool add) const
{
    if (m_n <= 0) {
        if (!add)
            std::memset(out, 0, sizeof(float) * static_cast<size_t>(std::max(n, 0)));
        return;
    }
    const float c = FoldRatio(ratio);
    const float* buf = m_loop->buf[CopyForSpeed(c)].get();
    // For example, speed 1.5 steps 1536 units, and a 1000-sample loop spans 1,024,000 units.
    const uint32_t total = static_cast<uint32_t>(m_n) * 1024u;
    const auto step = static_cast<uint32_t>(std::lround(c * 1024.0f));
    // A position beyond this loop, as from an earlier, longer loop, restarts at the beginning.
    uint32_t p = position < total ? position : 0;
    for (int j = 0; j < n; ++j) {
        const uint32_t index = p >> 10;
        // Interpolating past the last sample reads the first one, so the wrap is seamless.
        const uint32_t next = index + 1 == static_cast<uint32_t>(m_n) ? 0 : index + 1;
        const float v = buf[index] + static_cast<float>(p & 1023u) * (1.0f / 1024.0f) * (buf[next] - buf[index]);
        out[j] = add ? out[j] + v : v;
        p += step;
        if (p >= total) {
            p -= total;
            // A loop shorter than one step wraps more than once.
            if (p >= total)
                p %= total;
        }
    }
    position = p;
}

void CSynth::ActVoice(float* out, int n, float ratio, uint32_t& position) const
{
    Play(out, n, ratio, position, false);
}

void CSynth::Act(float* out, int n, const float* ratios, int k)
{
    k = std::clamp(k, 0, kMaxVoices);
    // Voice slots not used in the last call start at 0; the slots still in use keep their
    // positions.
    for (int i = m_npf; i < k; ++i)
        m_iplay[i] = 0;
    m_npf = k;
    if (k == 0) {
        std::memset(out, 0, sizeof(float) * static_cast<size_t>(std::max(n, 0)));
        return;
    }
    for (int i = 0; i < k; ++i)
        Play(out, n, ratios[i], m_iplay[i], i > 0);
}

} // namespace lw
