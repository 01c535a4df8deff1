/*
 * Drives recording and playback of one voice sample from a main thread and a render thread that
 * share one recursive lock. SetMode switches between idle, recording and playing: recording passes
 * input through the segmenter to the writer and, every row of samples, measures band levels with
 * the equalizer; playing reads through the cache, moving a main reader sample by sample. Only at
 * marked period starts does the main reader jump, leaving a fading reader behind for the
 * crossfade. Marker changes reach the cache through PublishAnchors, and each PlayData reports
 * where the reader now is so the cache can stream ahead of it.
 */
#include "dsp/sampler/CFluentSampler.h"

#include "dsp/sampler/LevelRows.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace lw {

CFluentSampler::CFluentSampler() = default;

CFluentSampler::~CFluentSampler()
{
    SetMode(kModeNone);
}

void CFluentSampler::Init(float sampleRate, const std::string& wavPath, const std::string& volPath,
                          const float* bank, int blockSize, int imageWidth)
{
    SetMode(kModeNone);
    std::error_code ec;
    // The file size is read before the lock is taken, so a render block never waits on the file
    // system; a missing file counts as an empty sample.
    const auto bytes = wavPath.empty() ? 0 : std::filesystem::file_size(wavPath, ec);
    std::lock_guard lock(m_lock);
    m_FS = sampleRate;
    m_path_wav = wavPath;
    m_path_vol = volPath;
    m_eq_bank = bank;
    m_blocksize = std::clamp(blockSize, 1, kMaxRowSamples);
    m_image_xsize = imageWidth;
    m_size.store(ec ? 0 : static_cast<int64_t>(bytes / sizeof(float)));
    m_last = m_size.load() - 1;
    // The bank's first element is the band count, rounded and clamped to 0 ... kMaxBands.
    m_nf = bank ? std::clamp(static_cast<int>(std::lround(bank[0])), 0, CEqualizer::kMaxBands) : 0;
    ResetMarkers();
}

int32_t CFluentSampler::Mode() const
{
    std::lock_guard lock(m_lock);
    return m_mode;
}

void CFluentSampler::ResetMarkers()
{
    m_start = 0;
    m_end = m_last;
    m_loop = false;
    m_loop_start = 0;
    m_loop_end = m_last;
}

void CFluentSampler::PublishAnchors()
{
    // Order is loop start, loop end, start, end; -1 marks an anchor that does not apply (no loop,
    // or no sample). The cache is told outside the lock.
    int64_t at[CSampleCache::kAnchors];
    {
        std::lock_guard lock(m_lock);
        const bool any = m_size.load() > 0;
        at[0] = any && m_loop ? m_loop_start : -1;
        at[1] = any && m_loop ? m_loop_end : -1;
        at[2] = any ? m_start : -1;
        at[3] = any ? m_end : -1;
    }
    m_cache.SetAnchors(at);
}

void CFluentSampler::SetMode(int32_t mode)
{
    // The render thread is kept out only while the state changes; finishing
    // the files and starting the streamer happen with the lock released and
    // the sampler idle, so no render block ever waits for the disk.
    int32_t old;
    {
        std::lock_guard lock(m_lock);
        // Setting the present mode again does nothing; Clean depends on this and goes through
        // kModeNone to reopen playback.
        if (mode == m_mode)
            return;
        old = m_mode;
        if (old == kModeRec) {
            int count = 0;
            // The segmenter still holds recent samples; Exit releases them so the file ends with
            // every recorded sample.
            m_seg.Exit(m_fbuf, count);
            m_writer.PutSamples(m_fbuf, count);
        }
        m_mode = kModeNone;
        m_ps.playing = m_ps.looping = false;
    }
    if (old == kModeRec) {
        // Finish stops the writer thread and completes the level file, so it runs with the lock
        // released.
        const int64_t size = m_writer.Finish();
        std::lock_guard lock(m_lock);
        m_size.store(size);
        m_last = size - 1;
        ResetMarkers();
    }
    if (old == kModePlay)
        m_cache.Close();
    if (mode == kModePlay && !m_path_wav.empty()) {
        m_cache.SetPlayPosition(0, 1);
        PublishAnchors();
        m_cache.Open(m_path_wav, Size());
    }
    if (mode == kModeRec) {
        {
            std::lock_guard lock(m_lock);
            m_size.store(0);
            m_last = -1;
            m_irec = m_irecvol = 0;
            m_eq.Clean();
            m_seg.Init(0);
        }
        // Started outside the lock because it opens files and starts a thread; m_mode is still
        // kModeNone, so RecData records nothing until the last line.
        m_writer.Start(m_path_wav, m_path_vol, m_nf, m_blocksize);
    }
    std::lock_guard lock(m_lock);
    m_mode = mode;
}

void CFluentSampler::Clean()
{
    SetMode(kModeNone);
    SetMode(kModePlay);
}

// Recording

bool CFluentSampler::RecData(const float* in, int n)
{
    std::lock_guard lock(m_lock);
    if (m_mode != kModeRec)
        return true;
    bool ok = true;
    // Pieces of at most kRecPiece keep the segmenter's output within m_fbuf. Example: n = 2500
    // gives pieces of 1024, 1024 and 452.
    for (int done = 0; done < n; done += kRecPiece)
        RecPiece(in + done, std::min(kRecPiece, n - done), ok);
    return ok && !m_writer.Failed();
}

void CFluentSampler::RecPiece(const float* in, int n, bool& ok)
{
    int count = 0;
    m_seg.Data(in, n, m_fbuf, count);
    // The write is tried first and the earlier result kept, so one failure is never cleared by a
    // later success.
    ok = m_writer.PutSamples(m_fbuf, count) && ok;
    // Size counts input samples, not what the segmenter has released so far.
    m_size.fetch_add(n, std::memory_order_relaxed);
    for (int i = 0; i < n; ++i)
        m_buf[(m_irec + i) % kRing] = in[i];
    m_irec += n;
    // One level row per m_blocksize samples; without a bank the samples are still consumed but no
    // row is written.
    while (m_irec - m_irecvol >= m_blocksize) {
        for (int i = 0; i < m_blocksize; ++i)
            m_rowbuf[i] = m_buf[(m_irecvol + i) % kRing];
        m_irecvol += m_blocksize;
        if (!m_eq_bank)
            continue;
        m_eq.Act(m_rowbuf, nullptr, m_blocksize, m_eq_bank, nullptr, 0.0f, 1.0f, 1, 0.001f);
        for (int i = 0; i < m_nf; ++i)
            m_volbuf[i] = LevelByte(m_eq.m_R[i]);
        ok = m_writer.PutRow(m_volbuf) && ok;
    }
}

double CFluentSampler::RecTime() const
{
    std::lock_guard lock(m_lock);
    return m_mode == kModeRec ? static_cast<double>(Size()) / m_FS : -1.0;
}

// Playback

void CFluentSampler::PlaySetPointersLoop(float start, float end, float loopStart, float loopEnd, bool loop)
{
    {
        std::lock_guard lock(m_lock);
        const int64_t last = std::max<int64_t>(m_last, 0);
        auto at = [last](float f) {
            // Truncates toward zero: with m_last = 999 a fraction 0.5 gives sample 499.
            return std::clamp(static_cast<int64_t>(static_cast<double>(last) * f), int64_t{0}, last);
        };
        // The engine hands the markers over before every block: the cache
        // hears only of a change.
        const int64_t s = at(start), e = at(end), ls = at(loopStart), le = at(loopEnd);
        if (s == m_start && e == m_end && ls == m_loop_start && le == m_loop_end && loop == m_loop)
            return;
        m_start = s;
        m_end = e;
        m_loop_start = ls;
        m_loop_end = le;
        m_loop = loop;
    }
    PublishAnchors();
}

void CFluentSampler::PlayStart(double speed, bool atLoop)
{
    int64_t from;
    int dir;
    {
        std::lock_guard lock(m_lock);
        m_ps = PlayState{};
        m_ps.speed = speed;
        m_ps.ispeed = speed >= 0 ? 1 : -1;
        if (speed >= 0)
            from = atLoop ? m_loop_start : m_start;
        else
            from = (atLoop ? m_loop_end : m_end) - 1;
        m_ps.iplay = from;
        m_ps.fplay = static_cast<double>(from);
        // An empty sample never starts playing.
        m_ps.playing = Size() != 0;
        dir = m_ps.ispeed;
    }
    m_cache.SetPlayPosition(from, dir);
}

bool CFluentSampler::Playing() const
{
    std::lock_guard lock(m_lock);
    return m_mode == kModePlay && m_ps.playing;
}

bool CFluentSampler::Fetch(int64_t pos, float& value)
{
    if (m_cache.Read(pos, value))
        return true;
    m_miss = true;
    value = 0;
    return false;
}

void CFluentSampler::PlayData(float* out, int n, double speed)
{
    std::lock_guard lock(m_lock);
    m_didloop = false;
    if (m_mode != kModePlay || !m_ps.playing) {
        std::fill(out, out + n, 0.0f);
        return;
    }
    // Kept so that a block with a miss can be replayed whole from the same state.
    const PlayState before = m_ps;
    m_miss = false;
    for (int i = 0; i < n; ++i)
        out[i] = m_ps.playing ? PlaySample(speed) : 0.0f;
    if (m_miss) {
        // Part of the way was not in memory: this block is silent and the
        // next one starts again from here.
        m_ps = before;
        m_didloop = false;
        std::fill(out, out + n, 0.0f);
        m_late.fetch_add(1, std::memory_order_relaxed);
    }
    m_cache.SetPlayPosition(m_ps.iplay, m_ps.ispeed);
}

float CFluentSampler::PlaySample(double speed)
{
    PlayState& s = m_ps;
    const int64_t size = Size();
    float main = 0;
    bool boundary = true;
    if (s.iplay >= 0 && s.iplay < size && Fetch(s.iplay, main))
        boundary = CBaseSegmenter::IsMarked(main) || s.iplay == 0 || s.iplay == m_last;
    float o = main;
    if (s.wplay > 0) {
        float faded = 0;
        if (s.iplayw >= 0 && s.iplayw < size)
            Fetch(s.iplayw, faded);
        o = s.wplay * faded + (1 - s.wplay) * main;
        // The weight falls by 1/50 a sample, so the crossfade lasts about kFadeSamples samples.
        s.wplay -= 1.0f / kFadeSamples;
    }
    if (boundary)
        AtBoundary(speed);
    s.fplay += s.speed;
    s.iplay += s.ispeed;
    s.iplayw += s.ispeedw;
    return o;
}

void CFluentSampler::AtBoundary(double speed)
{
    PlayState& s = m_ps;
    // Speed changes take effect only at period starts, so a period is never cut short.
    s.speed = speed;
    s.ispeed = speed >= 0 ? 1 : -1;
    const bool slow = std::fabs(speed) <= 1;
    // The ideal position, rounded as a single-precision value.
    const auto ideal = static_cast<int64_t>(std::lround(static_cast<float>(s.fplay)));
    if (s.ispeed > 0) {
        if (s.iplay < m_start) {
            GotoSegment(m_start, -1, true);
            return;
        }
        if (m_loop) {
            if (s.iplay >= m_loop_end) {
                m_didloop = true;
                GotoSegment(m_loop_start, -1, true);
                s.looping = true;
                return;
            }
            if (s.looping && s.iplay < m_loop_start) {
                GotoSegment(m_loop_start, -1, true);
                return;
            }
        }
        // Speed 0.5 with a 100-sample period: iplay has moved 100 while fplay moved 50, so fplay
        // is behind and the period is played again; at speed 1 they stay level and playback just
        // carries on.
        if (s.iplay >= m_end)
            s.playing = false;
        else if (!slow)
            GotoSegment(ideal, +1, false); // skip ahead to the period at the ideal place
        else if (s.fplay < static_cast<double>(s.iplay))
            GotoSegment(s.iplay - 1, -1, false); // play the period just heard again
        return;
    }
    // Mirrors the forward case with start and end, and loop start and loop end, swapped.
    if (m_end < s.iplay) {
        GotoSegment(m_end, +1, true);
        return;
    }
    if (m_loop) {
        if (m_loop_start >= s.iplay) {
            m_didloop = true;
            GotoSegment(m_loop_end, +1, true);
            s.looping = true;
            return;
        }
        if (s.looping && m_loop_end < s.iplay) {
            GotoSegment(m_loop_end, +1, true);
            return;
        }
    }
    if (m_start >= s.iplay)
        s.playing = false;
    else if (!slow)
        GotoSegment(ideal, -1, false);
    else if (s.fplay > static_cast<double>(s.iplay))
        GotoSegment(s.iplay + 1, +1, false);
}

void CFluentSampler::GotoSegment(int64_t pos, int dir, bool setIdeal)
{
    int64_t c = pos;
    for (int k = 0;; ++k, c += dir) {
        // Gives up after kMaxWalk + 1 samples without a mark; the reader then keeps its course.
        if (k > kMaxWalk)
            return; // no period start near: stay where we are
        // The file's edges count as period starts, so a walk never leaves the sample.
        if (c <= 0 || c >= m_last) {
            c = std::clamp<int64_t>(c, 0, std::max<int64_t>(m_last, 0));
            break;
        }
        float v;
        if (!Fetch(c, v))
            return;
        if (CBaseSegmenter::IsMarked(v))
            break;
    }
    PlayState& s = m_ps;
    s.iplayw = s.iplay;
    s.ispeedw = s.ispeed;
    s.wplay = 1;
    s.iplay = c;
    // Jumps to a marker move the ideal position with them; time-scaling jumps leave the ideal on
    // its course, which they follow.
    if (setIdeal)
        s.fplay = static_cast<double>(c);
}

double CFluentSampler::PlayProgress() const
{
    std::lock_guard lock(m_lock);
    if (m_mode != kModePlay || m_ps.iplay < 0 || Size() == 0 || m_last <= 0)
        return -1;
    double f = m_ps.fplay;
    if (m_loop && m_ps.looping)
        f = std::clamp(f, static_cast<double>(m_loop_start), static_cast<double>(m_loop_end));
    // Example: m_last = 999 and fplay = 499.5 give 0.5.
    return f / static_cast<double>(m_last);
}

bool CFluentSampler::ReadyFor(int frames) const
{
    std::lock_guard lock(m_lock);
    if (m_mode != kModePlay || !m_ps.playing)
        return true;
    // A block moves the reader |speed| x frames on, plus at most one walk to
    // a period start either side.
    const auto span = static_cast<int64_t>(std::ceil(std::fabs(m_ps.speed) * frames)) + 2 * kMaxWalk;
    return m_cache.ReadyFor(m_ps.iplay, m_ps.ispeed, span);
}

std::vector<uint8_t> CFluentSampler::LevelRows(int level, int64_t first, int64_t count) const
{
    std::lock_guard lock(m_lock);
    if (m_mode == kModeRec || m_nf == 0)
        return {};
    // Each row covers m_blocksize samples, so the base level has Size() / m_blocksize whole rows.
    return ReadLevelRows(m_path_vol, m_nf, Size() / m_blocksize, level, first, count);
}

} // namespace lw
