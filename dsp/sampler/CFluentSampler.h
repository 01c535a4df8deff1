#pragma once
// Records a voice sample to disk and plays it back at any speed, either way,
// without changing its pitch. Recording passes the voice through the period
// segmenter, which marks the first sample of every pitch period in the
// sample file. Playback reads consecutive file samples at their own rate
// and, at each marked period start, carries on, skips ahead to the period
// at the ideal (time-scaled) position when faster than 1, or repeats the
// period just played when slower - at speed 0 it sustains one period for
// ever. Every jump crossfades over 50 samples. A start and an end marker
// bound playback, and a loop between two more markers repeats.
//
// Beside the samples a level file is written: 24 band levels per 256
// samples (the equalizer's analysis of the filter bank given to Init) and
// coarser levels for the editor's zoomed-out views (see LevelRows.h).
//
// The render thread never touches the disk: recorded samples and level rows
// go through rings to a writer thread (CFluentWriter), and playback reads
// from pages a streaming thread keeps around the play position and the
// markers (CSampleCache). A read that is not in memory makes that block
// silent and is counted in LateReads; playback then resumes where it was.
//
// RecData and PlayData are [audio thread]; the rest [main thread] unless it
// says otherwise. One lock keeps main-thread changes out of a render block; it is
// never held across file I/O, thread start or join, so the render thread
// only ever waits for a few assignments.

#include "dsp/pitch/CBaseSegmenter.h"
#include "dsp/filters/CEqualizer.h"
#include "dsp/sampler/CFluentWriter.h"
#include "dsp/sampler/CSampleCache.h"
#include "sys/foundation/FourCC.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace lw {

class CFluentSampler {
public:
    static constexpr int32_t kModeNone = 0;
    static constexpr int32_t kModeRec = FourCC("rec");
    static constexpr int32_t kModePlay = FourCC("play");
    static constexpr int32_t kModeOff = FourCC("off");
    static constexpr int kRecPiece = 1024;  // RecData handles longer blocks in pieces
    static constexpr int kRing = 4096;      // recent input awaiting its level row
    static constexpr int kMaxRowSamples = 1024;
    static constexpr int kFadeSamples = 50;
    // A walk to the next period start gives up after this many samples; the
    // segmenter marks at least every 800.
    static constexpr int kMaxWalk = 1056;

    CFluentSampler();
    ~CFluentSampler();
    CFluentSampler(const CFluentSampler&) = delete;
    CFluentSampler& operator=(const CFluentSampler&) = delete;

    // [main thread]. Ends any recording or playback, then attaches the sample
    // file and its level file (empty paths: no sample). bank: the filter-bank
    // description the levels are measured with (its first element is the
    // band count); blockSize: samples per level row (256); imageWidth: the
    // editor's image width (kept for the editor's drawing).
    void Init(float sampleRate, const std::string& wavPath, const std::string& volPath, const float* bank,
              int blockSize, int imageWidth);
    // [main thread]. kModeNone/kModeOff: idle; kModePlay: the sample file is
    // streamed for playback; kModeRec: both files are created anew and
    // recorded into. Leaving kModeRec completes the files and resets the
    // markers to the whole sample.
    void SetMode(int32_t mode);
    int32_t Mode() const;
    // [main thread] Idle, then ready to play again.
    void Clean();
    // [any thread] Samples in the sample file (while recording: so far).
    int64_t Size() const { return m_size.load(std::memory_order_relaxed); }

    // [audio thread]. Records n samples in mode kModeRec (nothing otherwise).
    // False when the recording has failed: a file write failed or the disk
    // fell so far behind that the rings filled.
    bool RecData(const float* in, int n);
    // [any thread] Recorded samples still on their way to the disk. Whoever
    // records faster than real time (rebuilding a sample's files) waits for
    // this to fall before feeding more.
    size_t RecPending() const { return m_writer.PendingSamples(); }
    // [any thread] Seconds recorded in mode kModeRec, else -1.
    double RecTime() const;

    // Main or render thread (the engine hands them over before every
    // block). Markers as fractions 0 ... 1 of the sample.
    void PlaySetPointersLoop(float start, float end, float loopStart, float loopEnd, bool loop);
    // [main thread]. Starts at the start marker (the loop start with
    // atLoop), or backwards from the end marker (loop end) for speed < 0.
    void PlayStart(double speed, bool atLoop);
    // [audio thread] N samples of playback at this speed (negative:
    // backwards); silence when not playing or in another mode.
    void PlayData(float* out, int n, double speed);
    // [main thread] The ideal play position as a fraction of the sample, or
    // -1 when not playing a sample.
    double PlayProgress() const;
    // [audio thread] The last PlayData wrapped around the loop.
    bool DidLoop() const { return m_didloop; }
    bool Playing() const;

    // [any thread] The next `frames` frames at the present speed, and the
    // places a jump may land, are in memory - an offline host waits for this
    // before each block, as a real-time one cannot.
    bool ReadyFor(int frames) const;
    // [any thread] Render blocks made silent because a read was not in memory.
    int64_t LateReads() const { return m_late.load(std::memory_order_relaxed); }

    // [main thread], not while recording: `count` rows from row `first` of
    // pyramid level `level` of the level file, `Bands()` bytes per row.
    std::vector<uint8_t> LevelRows(int level, int64_t first, int64_t count) const;
    int Bands() const { return m_nf; }

private:
    struct PlayState {
        double fplay = 0;     // ideal position
        int64_t iplay = 0;    // main reader
        int64_t iplayw = 0;   // fading reader, left behind by the last jump
        float wplay = 0;      // fading reader's weight, 1 -> 0
        double speed = 0;
        int ispeed = 1, ispeedw = 1;
        bool playing = false;
        bool looping = false; // has entered the loop
    };

    void RecPiece(const float* in, int n, bool& ok);
    float PlaySample(double speed);
    void AtBoundary(double speed);
    void GotoSegment(int64_t pos, int dir, bool setIdeal);
    bool Fetch(int64_t pos, float& value);
    void ResetMarkers();
    void PublishAnchors();

    mutable std::recursive_mutex m_lock;
    std::string m_path_wav, m_path_vol;
    int m_blocksize = 256;
    int m_image_xsize = 1024;
    int32_t m_mode = kModeNone;
    std::atomic<int64_t> m_size{0};
    int64_t m_last = -1;
    const float* m_eq_bank = nullptr;
    int m_nf = 0;
    float m_FS = 44100;

    // Recording
    CBaseSegmenter m_seg;
    CEqualizer m_eq;
    CFluentWriter m_writer;
    float m_buf[kRing] = {};
    float m_fbuf[kRecPiece + CBaseSegmenter::kMaxPeriod] = {};
    float m_rowbuf[kMaxRowSamples] = {};
    uint8_t m_volbuf[CEqualizer::kMaxBands] = {};
    int64_t m_irec = 0, m_irecvol = 0;

    // Playback
    CSampleCache m_cache;
    PlayState m_ps;
    int64_t m_start = 0, m_end = -1, m_loop_start = 0, m_loop_end = -1;
    bool m_loop = false;
    bool m_didloop = false;
    bool m_miss = false;
    std::atomic<int64_t> m_late{0};
};

} // namespace lw
