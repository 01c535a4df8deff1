#include "dsp/pitch/CPitchShifter.h"

#include "dsp/pitch/CAutoTune.h"
#include "dsp/pitch/RingReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace lw {

static_assert(CPitchShifter::kGuard >= RingReader::kGuard);

namespace {

// The first five stages of the synthesizer's octave chain: third-order
// low-passes at 1/4, 1/8, 1/16, 1/32 and 1/64 of the rate, each fed by the
// one before. Float state, double arithmetic, as there.
struct LowPass3 {
    double b0, b1, a1, a2, a3;
};
constexpr LowPass3 kStages[5] = {
    {0.1666667, 0.5, 0, 0.3333333, 0},
    {0.03168934, 0.09506803, -1.459029, 0.910369, -0.1978252},
    {0.0053004, 0.015901, -2.2192, 1.7151, -0.45355},
    {0.00078484, 0.0023545, -2.6079, 2.289, -0.6748},
    {0.00010747, 0.00032242, -2.8037, 2.6262, -0.82166},
};

// Runs one stage on x (with its input history h1..h3, which is the previous
// stage's output history) and shifts its own output history y1..y3.
inline float Stage(const LowPass3& c, float x, float h1, float h2, float h3, float& y1, float& y2, float& y3)
{
    const double y = c.b0 * (static_cast<double>(x) + h3) + c.b1 * (static_cast<double>(h1) + h2)
        - c.a1 * y1 - c.a2 * y2 - c.a3 * y3;
    y3 = y2;
    y2 = y1;
    y1 = static_cast<float>(y);
    return y1;
}

// Resonators decaying in silence would otherwise crawl through denormals
// (slow on x86), and a non-finite input must not poison them for good.
inline void SettleValue(float& v)
{
    if (!(std::fabs(v) >= 1e-20f) || !std::isfinite(v))
        v = 0;
}

constexpr uint16_t kForcedMark = 734; // a mark is forced 735 samples after the last
constexpr uint16_t kMinPeriod = 150;  // shortest period a detector mark may close
constexpr uint16_t kCrossWindow = 100; // a boundary counts as crossed this far past it
constexpr uint16_t kNear = 815;       // closer to the writer than this: repeat once more
constexpr uint16_t kFar = 1630;       // farther (near ratio 1): jump to the newest period
// The tracked pitch that a ratio is derived from describes the voice about
// this far before the end of the block it was measured on (the tracker's
// band pass and its smoothing lag the waveform).
constexpr uint16_t kTrackerLag = 384;
// A period that would be skipped and peaks this much higher than the one being
// read holds a transient.
constexpr float kTransientRatio = 2.0f;
constexpr float kSharpFade = 8.0f; // read samples of the cross-fade into a transient

} // namespace

CPitchShifter::CPitchShifter()
{
    // Zero everything once, so nothing a voice could ever reach is
    // indeterminate; Clean only needs to zero what a fresh voice reads.
    std::memset(m_buf, 0, sizeof m_buf);
    std::memset(m_buf2, 0, sizeof m_buf2);
    std::memset(m_buf3, 0, sizeof m_buf3);
    std::memset(m_buf4, 0, sizeof m_buf4);
    std::memset(m_buf5, 0, sizeof m_buf5);
    std::memset(m_buf6, 0, sizeof m_buf6);
    std::memset(seg_pointer, 0, sizeof seg_pointer);
    std::memset(seg_peak, 0, sizeof seg_peak);
    std::memset(seg_frac, 0, sizeof seg_frac);
    std::memset(i_seg, 0, sizeof i_seg);
    std::memset(n_played, 0, sizeof n_played);
    std::memset(i_play, 0, sizeof i_play);
    std::memset(i_delta, 0, sizeof i_delta);
    std::memset(w_delta, 0, sizeof w_delta);
    std::memset(f_sharp, 0, sizeof f_sharp);
    std::memset(m_pieceStart, 0, sizeof m_pieceStart);
    std::memset(m_pieceLength, 0, sizeof m_pieceLength);
    std::memset(m_pieceRatio, 0, sizeof m_pieceRatio);
    seg_tmp = 0;
    Clean();
}

void CPitchShifter::Clean()
{
    constexpr int kSilence = 800;
    // The reads' taps reach a few samples to either side of the silence.
    for (float* ring : {m_buf, m_buf2, m_buf3, m_buf4, m_buf5, m_buf6}) {
        std::fill(ring, ring + kSilence, 0.0f);
        std::fill(ring + kRing - kGuard, ring + kRing + kGuard, 0.0f);
    }
    i_buf = kSilence;
    seg_pointer[0] = 0;
    seg_pointer[1] = 400;
    seg_frac[0] = seg_frac[1] = 0;
    seg_tmpfrac = 0;
    m_markMargin = 0;
    seg_peak[0] = seg_peak[1] = 0;
    nseg = 2;
    pseg = 400;
    ppseg = 0;
    trig = 0;
    vmax = vmin = 0;
    x1 = x2 = x3 = 0;
    y1p1 = y2p1 = y1p2 = y2p2 = 0;
    y1v2 = y2v2 = y3v2 = 0;
    y1v3 = y2v3 = y3v3 = 0;
    y1v4 = y2v4 = y3v4 = 0;
    y1v5 = y2v5 = y3v5 = 0;
    y1v6 = y2v6 = y3v6 = 0;
    m_npf = 0;
    // Nothing remembered: every voice starts at the ratio it is given.
    std::fill(m_pieceLength, m_pieceLength + kRatioPieces, uint16_t{0});
    m_newestPiece = 0;
}

void CPitchShifter::RememberRatios(int n, const float* ratios, int k, int firstNew, bool pause)
{
    // A voice that (re)starts has no past of its own: its current ratio
    // stands for everything it can still read.
    for (int v = firstNew; v < k; ++v)
        for (auto& piece : m_pieceRatio)
            piece[v] = ratios[v];
    if (pause)
        return; // nothing was written
    m_newestPiece = (m_newestPiece + 1) % kRatioPieces;
    m_pieceStart[m_newestPiece] = static_cast<uint16_t>(i_buf - n);
    m_pieceLength[m_newestPiece] = static_cast<uint16_t>(n);
    std::copy(ratios, ratios + k, m_pieceRatio[m_newestPiece]);
}

float CPitchShifter::RatioAt(int v, uint16_t position, float current) const
{
    // Newest first; a position newer than every piece (the tracker's lag
    // reaching past the writer) takes the newest ratio, one older than every
    // piece remembered the oldest.
    if (static_cast<uint16_t>(i_buf - position) > kRing / 2)
        return current;
    int e = m_newestPiece;
    for (int i = 0; i < kRatioPieces; ++i) {
        if (m_pieceLength[e] == 0)
            break;
        if (static_cast<uint16_t>(position - m_pieceStart[e]) < m_pieceLength[e])
            return m_pieceRatio[e][v];
        const int older = (e + kRatioPieces - 1) % kRatioPieces;
        if (m_pieceLength[older] == 0)
            return m_pieceRatio[e][v];
        e = older;
    }
    return m_pieceLength[e] ? m_pieceRatio[e][v] : current;
}

void CPitchShifter::Act(const float* in, float* out, int n, const float* ratios, int k, bool pause)
{
    if (n <= 0)
        return;
    if (!ratios)
        k = 0;
    k = std::clamp(k, 0, kMaxVoices);
    // Pieces of at most 256 samples: the read rules compare against the
    // write position of the piece, so they stay close to the real one.
    while (n > 0) {
        const int m = std::min(n, kPiece);
        ActPiece(in, out, m, ratios, k, pause);
        in += m;
        out += m;
        n -= m;
    }
}

void CPitchShifter::Settle()
{
    for (float* v : {&x1, &x2, &x3, &y1p1, &y2p1, &y1p2, &y2p2, &y1v2, &y2v2, &y3v2, &y1v3, &y2v3, &y3v3, &y1v4,
                     &y2v4, &y3v4, &y1v5, &y2v5, &y3v5, &y1v6, &y2v6, &y3v6, &vmax, &vmin})
        SettleValue(*v);
}

void CPitchShifter::Analyse(const float* in, int n)
{
    for (int j = 0; j < n; ++j) {
        const float x = in[j];
        const uint16_t i = i_buf;
        m_buf[i] = x;
        // Each stage's input history is the previous stage's output history,
        // so it is passed before that stage shifts it.
        const float h1 = y1v2, h2 = y2v2, h3 = y3v2;
        m_buf2[i] = Stage(kStages[0], x, x1, x2, x3, y1v2, y2v2, y3v2);
        const float g1 = y1v3, g2 = y2v3, g3 = y3v3;
        m_buf3[i] = Stage(kStages[1], m_buf2[i], h1, h2, h3, y1v3, y2v3, y3v3);
        const float f1 = y1v4, f2 = y2v4, f3 = y3v4;
        m_buf4[i] = Stage(kStages[2], m_buf3[i], g1, g2, g3, y1v4, y2v4, y3v4);
        const float e1 = y1v5, e2 = y2v5, e3 = y3v5;
        m_buf5[i] = Stage(kStages[3], m_buf4[i], f1, f2, f3, y1v5, y2v5, y3v5);
        m_buf6[i] = Stage(kStages[4], m_buf5[i], e1, e2, e3, y1v6, y2v6, y3v6);
        if (i < RingReader::kGuard)
            for (float* ring : {m_buf, m_buf2, m_buf3, m_buf4, m_buf5, m_buf6})
                ring[kRing + i] = ring[i];

        // Band pass around the lowest voice fundamentals: one slow swing per
        // period.
        const float y = CAutoTune::ft_b * (x - x2) - (CAutoTune::ft_a1p1 * y1p1 + CAutoTune::ft_a2p1 * y2p1);
        const float z = CAutoTune::ft_b * (y - y2p1) - (CAutoTune::ft_a1p2 * y1p2 + CAutoTune::ft_a2p2 * y2p2);
        y2p1 = y1p1;
        y1p1 = y;
        y2p2 = y1p2;
        y1p2 = z;
        x3 = x2;
        x2 = x1;
        x1 = x;

        // The band pass lags the waveform; a mark a little before its
        // maximum lands at the same phase of every period.
        // The mark's place between samples: where the margin of the band
        // pass over its decaying maximum crosses zero after the last rise.
        const float margin = z - vmax;
        if (margin > 0) {
            vmax = z;
            trig = 1;
            seg_tmp = static_cast<uint16_t>(i - kMarkLead);
            seg_tmpfrac = 0;
            m_markMargin = margin;
        } else if (m_markMargin > 0) {
            const float span = m_markMargin - margin;
            const float f = span > 0 ? std::min(m_markMargin / span, 0.99998f) : 0.0f;
            seg_tmpfrac = static_cast<uint16_t>(f * 65536.0f);
            m_markMargin = 0;
        }
        bool mark = false;
        uint16_t c = 0;
        uint16_t cfrac = 0;
        if (z < vmin) {
            if (trig) {
                trig = 0;
                if (static_cast<uint16_t>(seg_tmp - pseg) >= kMinPeriod) {
                    c = seg_tmp;
                    cfrac = seg_tmpfrac;
                    mark = true;
                }
            }
            vmin = z;
        }
        if (static_cast<uint16_t>(i - kMarkLead - pseg) > kForcedMark) {
            c = static_cast<uint16_t>(i - kMarkLead);
            cfrac = 0;
            mark = true;
        }
        if (mark) {
            // The period pseg ... c is complete now (c lies behind i).
            float peak = 0;
            const uint16_t len = std::min<uint16_t>(static_cast<uint16_t>(c - pseg), 4096);
            for (uint16_t q = 0; q < len; ++q)
                peak = std::max(peak, std::fabs(m_buf[static_cast<uint16_t>(pseg + q)]));
            seg_peak[nseg] = peak;
            trig = 0;
            ppseg = pseg;
            pseg = c;
            seg_pointer[nseg] = c;
            seg_frac[nseg] = cfrac;
            nseg = static_cast<uint16_t>((nseg + 1) % kMarks);
        }
        vmin *= CAutoTune::ft_w;
        vmax *= CAutoTune::ft_w;
        i_buf = static_cast<uint16_t>(i + 1);
    }
    Settle();
}

uint16_t CPitchShifter::KeepTransient(uint16_t from, uint16_t to, bool& sharp) const
{
    // from: the slot being read; to: the slot a jump would go to, skipping
    // the periods from + 1 ... to - 1. The first of from + 1 ... to - 1 that
    // is clearly louder than both the period being read and the newest one
    // holds a transient (a click, a consonant's burst): the voice goes there
    // instead, so it is heard rather than skipped. The newest period is
    // reached again at later marks. An onset, where the newest period is as
    // loud, is not held back: the voice goes on to the newest at once.
    auto peak = [this](uint16_t slot) { return seg_peak[(slot + kMarks - 1) % kMarks]; };
    const float ref = kTransientRatio * std::max(peak(from), peak(to));
    sharp = false;
    for (uint16_t I = static_cast<uint16_t>((from + 1) % kMarks); from != to; I = static_cast<uint16_t>((I + 1) % kMarks)) {
        if (peak(I) > ref) {
            sharp = true;
            return I;
        }
        if (I == to)
            break;
    }
    return to;
}

void CPitchShifter::ActPiece(const float* in, float* out, int n, const float* ratios, int k, bool pause)
{
    // Analysis first, so that out may alias in.
    if (!pause)
        Analyse(in, n);
    std::fill(out, out + n, 0.0f);

    if (k > m_npf) {
        for (int v = m_npf; v < k; ++v) {
            i_seg[v] = nseg;
            n_played[v] = 0;
            i_play[v] = static_cast<uint32_t>(ppseg) << 16;
            i_delta[v] = 0;
            w_delta[v] = 1;
            f_sharp[v] = false;
        }
    }
    RememberRatios(n, ratios, k, std::min(m_npf, k), pause);
    m_npf = k;

    for (int v = 0; v < k; ++v) {
        // Held (pause): the voice loops what it has, at the ratio of now.
        float r = pause ? ratios[v]
                        : RatioAt(v, static_cast<uint16_t>((i_play[v] >> 16) + kTrackerLag), ratios[v]);
        if (std::isnan(r))
            r = 1;
        if (r > 100)
            r = 32;
        if (r < 0.01f)
            r = 1.0f / 32;
        while (r > 32)
            r *= 0.5f;
        while (r < 1.0f / 32)
            r *= 2;

        const float* lo = m_buf;
        const float* hi = m_buf;
        float t = 0;
        if (r <= 1) {
        } else if (r < 2) {
            lo = m_buf, hi = m_buf2, t = r - 1;
        } else if (r < 4) {
            lo = m_buf2, hi = m_buf3, t = (r - 2) / 2;
        } else if (r < 8) {
            lo = m_buf3, hi = m_buf4, t = (r - 4) / 4;
        } else if (r < 16) {
            lo = m_buf4, hi = m_buf5, t = (r - 8) / 8;
        } else {
            lo = m_buf5, hi = m_buf6, t = (r - 16) / 16;
        }
        const bool blend = t != 0;
        auto read = [&](uint32_t pos) {
            return blend ? RingReader::ReadBlend(lo, hi, t, pos) : RingReader::Read(lo, pos);
        };

        const uint32_t S = static_cast<uint32_t>(std::lround(r * 65536.0f));
        const float fadeStep = r / kMarkLead;
        // Into a transient the cross-fade is short: the quieter old
        // continuation must not swallow a click at the start of the period,
        // and the transient masks what is left of the seam.
        const float sharpStep = r / kSharpFade;
        uint16_t A = i_seg[v];
        int32_t B = n_played[v];
        uint32_t u = i_play[v];
        uint32_t d = i_delta[v];
        float w = w_delta[v];
        uint16_t D = seg_pointer[(A + kMarks - 1) % kMarks];

        for (int j = 0; j < n; ++j) {
            float s = read(u);
            if (w > 0) {
                w = std::max(w - (f_sharp[v] ? sharpStep : fadeStep), 0.0f);
                if (d != 0)
                    s = s + w * (read(u - d) - s);
                else
                    s = (1 - w) * s;
            }
            out[j] += s;
            u += S;

            if (static_cast<uint16_t>((u >> 16) - D) < kCrossWindow) {
                uint16_t I;
                bool sharp = false;
                if (S < 65536) {
                    I = KeepTransient(A, nseg, sharp);
                } else if (nseg == A) {
                    I = A;
                } else {
                    const uint16_t wpos = static_cast<uint16_t>(i_buf - n + j);
                    const int near = static_cast<uint16_t>(wpos - (u >> 16)) < kNear ? 1 : 0;
                    if (static_cast<int>(r) + near > B + 1)
                        I = A;
                    else if (static_cast<uint16_t>(i_buf - seg_pointer[(A + kMarks - 1) % kMarks]) > kFar && r < 1.1f)
                        I = KeepTransient(A, nseg, sharp);
                    else
                        I = static_cast<uint16_t>((A + 1) % kMarks);
                }
                // Marks lie between samples: the jump keeps the waveform's
                // phase to a fraction of a sample.
                const uint32_t J = Mark((I + kMarks - 2) % kMarks) - Mark((A + kMarks - 1) % kMarks);
                u += J;
                d = J;
                if (J != 0) {
                    w = 1;
                    f_sharp[v] = sharp;
                }
                B = I == A ? B + 1 : 0;
                A = I;
                D = seg_pointer[(I + kMarks - 1) % kMarks];
            }
        }
        i_seg[v] = A;
        n_played[v] = B;
        i_play[v] = u;
        i_delta[v] = d;
        w_delta[v] = w;
    }
}

} // namespace lw
